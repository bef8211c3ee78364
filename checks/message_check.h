// What every part of a message's check sees: the host, the message, what the host held before it,
// the message's calls in the host's log, and where findings go; and what the parts share of the
// contract's lists. The parts are the suites' acquisition and release (suite_rules.cpp), the menu
// Startup adds (menu_rules.cpp), the command an angle item carries out (command_rules.cpp), and the
// rest of what a message does (message_rules.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding.h"
#include "checks/message_rules.h"
#include "simhost/host.h"
#include "slewline/suites.h"

namespace checks {

enum class Answer { Travels, Unused, Value };

// How each function's answer is used, from the contract's list.
Answer AnswerOf(const std::string& operation);

constexpr const char* kSuiteNames[] = {
#define SLEWLINE_SUITE_NAME(row, name, version) name,
    SLEWLINE_SUITES(SLEWLINE_SUITE_NAME)
#undef SLEWLINE_SUITE_NAME
};
constexpr std::size_t kSuiteCount = std::size(kSuiteNames);

// The contract's functions by their members' names, the names the host's log gives its calls.
constexpr std::string_view kFunctionNames[] = {
#define SLEWLINE_FUNCTION_NAME(table, member, position, result) #member,
    SLEWLINE_SUITE_FUNCTIONS(SLEWLINE_FUNCTION_NAME)
#undef SLEWLINE_FUNCTION_NAME
};

// Whether a call's detail, "NAME VERSION" as the host logs an acquisition or a release, names suite.
inline bool NamesSuite(std::string_view detail, std::string_view suite)
{
    return detail.size() > suite.size() && detail.starts_with(suite) && detail[suite.size()] == ' ';
}

// Never defined: Function calls it, which stops the build, for a name the contract's list lacks.
const char* NotAFunctionOfTheContract(const char* member);

// A function of the contract by its member's name, as the checker's rules name the calls they read:
// a name SLEWLINE_SUITE_FUNCTIONS lacks does not build, and the compiler's message quotes it. A view,
// so that a call's name is told from another by its length first.
consteval std::string_view Function(const char* member)
{
    for (std::string_view known : kFunctionNames) {
        if (known == member) return known;
    }
    return NotAFunctionOfTheContract(member);
}

// The calls that show a failure: the alert and the Error dialog.
inline constexpr std::string_view kShowing[] = {
    Function("ErrorAlert"),   Function("GetIndexString"), Function("Modal"),         Function("GetUserData"),
    Function("GetItem"),      Function("SetText"),        Function("SetNotifyProc"), Function("DefaultNotify"),
    Function("RealToString"), Function("StringToReal")};

// Whether a call's name is among names.
inline bool OneOf(std::string_view operation, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), operation) != names.end();
}

class MessageCheck {
public:
    MessageCheck(simhost::Host& host, const SentMessage& sent, const Snapshot& before, std::vector<Finding>& out);

protected:
    void Add(const char* rule, std::string text, std::string call = {}, std::optional<HostError> code = {});

    static std::string CallText(const simhost::Call& call)
    {
        return call.detail.empty() ? call.operation : call.operation + " " + call.detail;
    }

    // Whether the message is an "SP Access" one, which holds no suite and shows no dialog.
    bool AccessMessage() const
    {
        return sent_.kind == MessageKind::Unload || sent_.kind == MessageKind::Reload ||
               sent_.kind == MessageKind::Access;
    }

    // Whether the module held the suite when the message began: kept after a release that failed.
    bool HeldBefore(const char* suite) const;

    // Whether the module holds the suite: acquired in the message, or kept from before.
    bool SuiteHeld(const char* suite) const;
    // Whether the module holds the three dialog suites.
    bool DialogSuitesHeld() const;

    // Whether the acquisition of the suites at the message's start failed: one of the first
    // acquisitions, one per suite of the list, failed or answered a null table (a module that
    // leaves some out has failed at nothing).
    bool AcquisitionFailed() const;

    simhost::Host& host_;
    const SentMessage& sent_;
    const Snapshot& before_;
    std::vector<Finding>& out_;
    std::span<const simhost::Call> calls_;  // the message's calls in the host's log
};

// The parts, each run for the message where it applies.
void CheckAcquisitions(const MessageCheck& check);
void CheckReleases(const MessageCheck& check);
void CheckShutdownBlocks(const MessageCheck& check);
void CheckMenu(const MessageCheck& check);
void CheckCommand(const MessageCheck& check);

}  // namespace checks
