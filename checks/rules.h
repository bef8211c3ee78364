// Every rule the checker verifies: a short stable id, what a module must do, and where the contract
// (abi/slewline/*.h) says it. A finding names its rule by id; docs/slewline-host.md lists them all.
#pragma once

#include <string_view>
#include <vector>

namespace checks {

struct Rule {
    const char* id;
    const char* says;    // what the module must do, in one sentence
    const char* header;  // the header of abi/slewline/ that says it
    const char* words;   // its words there, as they stand
};

const std::vector<Rule>& Rules();
// The rule with this id, or null.
const Rule* FindRule(std::string_view id);

}  // namespace checks
