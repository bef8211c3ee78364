// One thing a check found wrong: the rule it breaks, where, and what happened, in words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "slewline/messages.h"

namespace checks {

struct Finding {
    std::string rule;               // a rule id of rules.h
    std::string message;            // the message that was running ("SP Interface/Startup"), if any
    std::string call;               // the host call it is about ("SetTextMatrix text/path"), if any
    std::optional<HostError> code;  // the failure code it is about, if any
    std::string text;               // one line for people, naming the message and the call
};

// A finding as one line of a child's report (fields separated by tabs, none holding a tab or a
// line end), and back; nullopt for a line that is no finding.
std::string EncodeFinding(const Finding& finding);
std::optional<Finding> DecodeFinding(const std::string& line);

// A failure code as people read it: the number, and its four characters when it has them.
std::string CodeText(HostError code);

// Each finding as "[rule] text": what a test prints when it expects none.
std::vector<std::string> Texts(const std::vector<Finding>& findings);

}  // namespace checks
