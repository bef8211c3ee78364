// The scenarios any plug-in of this interface is run through, and the faults and hostile answers
// they are run under: the one list the checker (slewline-host check) and the robustness tests use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "checks/session.h"

namespace checks {

// A small document: two plain texts, a text whose path has a child, a text without a path, a
// path and a group, some selected and some not.
void AddSmallDocument(simhost::Host& host);

struct Scenario {
    std::string id;  // short and stable: what --only and the reports name it by
    std::string name;
    std::function<void(Session&)> run;
    bool swept = true;  // the fault sweep runs over it (not over those that repeat others' messages)
};

// The life cycle and the menu, each run in a fresh host: start and shut down; the About box; unload
// and reload with the globals kept; every command item chosen on the small document; the same with
// an error message list to look failures up in; messages the module does not know; one command
// chosen again and again while the heap is watched; and all of it in sequence, the last.
const std::vector<Scenario>& Scenarios();

// The codes the fault sweep fails each call with: an ordinary failure, then "S!Fd" and "STOP".
const std::vector<HostError>& SweepCodes();

// Hostile host answers: each sets how the host answers, for a whole scenario.
struct HostileAnswer {
    std::string id;
    std::string name;
    std::function<void(simhost::Host&)> set;
};
const std::vector<HostileAnswer>& HostileAnswers();

}  // namespace checks
