// What the checker runs at each level, as groups of steps, and one group's steps run in this process.
//
// A group is one line of the report: the module's own checks, a scenario as it is, a scenario under
// the fault sweep with one code, under two faults in a row, or under one hostile answer. Its steps
// are the runs that make it up (a sweep has one per host call); each step runs in a fresh host. A
// group runs in a process of its own (see child_process.h), which writes what it finds as lines:
//
//   step K WHAT        the K-th step begins; WHAT says what it runs
//   message NAME       the step sends a message to the module (or loads it: kModuleLoad)
//   finding FIELDS     one thing the step found wrong (finding.h: rule, message, call, code, text)
//   done K             the step ended
//   end                the group ended
//
// so that a step that crashes or hangs is known by the last "step" line without its "done". The
// lines are sent at each "done" and "end"; to a checker, the "step" and "message" lines go to the
// record it reads when the process stopped, and no further (report_channel.h).
// Each line begins with kLineMark, so that in the foreground, where the lines go to standard
// output, what a module itself prints there is not read as one.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "checks/finding.h"
#include "slewline/messages.h"

namespace checks {

inline constexpr const char* kLineMark =
    "\x1f"
    "check ";

// The name a "message" line gives the module's load, in which its initialisers run: a crash or a
// hang there belongs to no message.
inline constexpr const char* kModuleLoad = "the module's load";

enum class GroupKind { Module, Plain, Sweep, TwoFaults, Hostile };

struct Group {
    GroupKind kind = GroupKind::Plain;
    std::size_t scenario = 0;  // index into Scenarios()
    std::size_t hostile = 0;   // index into HostileAnswers()
    HostError code = 0;        // the sweep's code

    // The report's name for it, and its stable id, which names it to a child process, to --only
    // and in the reports: "start", "start/fail-once:-108", "start/fail-twice",
    // "sequence/hostile:null-array".
    std::string Name() const;
    std::string Id() const;
    static std::optional<Group> FromId(const std::string& id);
};

// Level 1: the module's own checks and every scenario as it is. Level 2 adds the fault sweep with an
// ordinary code. Level 3 adds the sweep's other codes, two faults in a row and every hostile answer.
std::vector<Group> GroupsOf(int level);

// Runs the group's steps from step `from` on, writing the lines above to out. A message named in
// hung, which did not return in an earlier run, is not sent again: the step ends there with a
// finding, so that a module that hangs in a message costs one timeout, not one per run.
void RunGroup(const std::filesystem::path& module, const Group& group, int from, std::ostream& out,
              const std::set<std::string>& hung = {});

// The finding of a run that reached a message named in hung: the message was not sent again.
Finding NotSentAgainFinding(const std::string& message);

}  // namespace checks
