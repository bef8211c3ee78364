// A session log's host side read against what the contract says a host must do: the messages and
// their order, the plug-in reference and the globals word, and the shape of every answer. Each rule
// quotes the contract's words for it; a rule is a breach (the host did what the contract forbids)
// or a note (something unusual that the contract allows, worth knowing when a session goes wrong).
// The log is read through ReadSessionLog or ParseSessionLog, so what they refuse is refused here.
#pragma once

#include <string>
#include <vector>

#include "replay/session_log.h"

namespace replay {

struct ContractRule {
    const char* id;      // a short stable name
    bool note;           // true: the contract allows it, and a finding of it is only a note
    const char* says;    // what the rule reads, in one sentence
    const char* header;  // the header of abi/slewline/ that says it
    const char* words;   // its words there, as they stand
};

const std::vector<ContractRule>& ContractRules();

struct ContractFinding {
    std::size_t line = 0;
    const ContractRule* rule = nullptr;
    std::string text;
};

// Every finding and note, in the order of the log's lines.
std::vector<ContractFinding> CompareWithContract(const SessionLog& log);

}  // namespace replay
