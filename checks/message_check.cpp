/*
 * Reads one message's share of the host's log to tell which suites the module holds and whether
 * their acquisition at the start failed. The constructor cuts the log to the calls from
 * sent.firstCall on; the queries scan that span, and SuiteHeld starts from what the snapshot says
 * was held before. Add puts each finding in the caller's vector, prefixed with the message's name.
 */
#include "checks/message_check.h"

#include <algorithm>
#include <map>

namespace checks {

// How each function's answer is used, from the contract's list.
Answer AnswerOf(const std::string& operation)
{
    static const std::map<std::string, Answer> answers = {
#define SLEWLINE_ANSWER(table, member, position, result) {#member, Answer::result},
        SLEWLINE_SUITE_FUNCTIONS(SLEWLINE_ANSWER)
#undef SLEWLINE_ANSWER
    };
    auto found = answers.find(operation);
    // A name the list lacks counts as Unused, so its failure is never expected as the message's
    // result.
    return found == answers.end() ? Answer::Unused : found->second;
}

MessageCheck::MessageCheck(simhost::Host& host, const SentMessage& sent, const Snapshot& before,
                           std::vector<Finding>& out)
    : host_(host), sent_(sent), before_(before), out_(out)
{
    const std::vector<simhost::Call>& calls = host.log().Calls();
    // The span borrows the log's storage, so it is good only while the log does not grow; min
    // turns a firstCall past the end into an empty span.
    calls_ = std::span<const simhost::Call>(calls).subspan(std::min(sent.firstCall, calls.size()));
}

void MessageCheck::Add(const char* rule, std::string text, std::string call, std::optional<HostError> code)
{
    out_.push_back({rule, sent_.name, std::move(call), code, sent_.name + " " + std::move(text)});
}

bool MessageCheck::HeldBefore(const char* suite) const
{
    return std::find(before_.held.begin(), before_.held.end(), suite) != before_.held.end();
}

bool MessageCheck::SuiteHeld(const char* suite) const
{
    bool held = HeldBefore(suite);
    for (const simhost::Call& call : calls_) {
        // Held only goes from false to true: a ReleaseSuite later in the message does not undo it.
        held = held || (call.operation == Function("AcquireSuite") && call.result == 0 && !call.nullTable &&
                        NamesSuite(call.detail, suite));
    }
    return held;
}

bool MessageCheck::DialogSuitesHeld() const
{
    return SuiteHeld(kADMBasicSuite) && SuiteHeld(kADMDialogSuite) && SuiteHeld(kADMItemSuite);
}

bool MessageCheck::AcquisitionFailed() const
{
    std::size_t seen = 0;
    for (const simhost::Call& call : calls_) {
        if (call.operation != Function("AcquireSuite")) continue;
        if (call.result != 0 || call.nullTable) return true;
        if (++seen == kSuiteCount) return false;
    }
    // Fewer acquisitions, none failing: the module left some out, which is acquire-order's finding,
    // and no failure of the host's.
    return false;
}

}  // namespace checks
