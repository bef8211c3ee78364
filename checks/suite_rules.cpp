// The suites' acquisition at a message's start and their release at its end, in the list's order,
// and what a failure of either does.
#include <algorithm>
#include <array>
#include <string_view>

#include "checks/message_check.h"
#include "slewline/suites.h"

namespace checks {

namespace {

class SuiteRules : public MessageCheck {
public:
    explicit SuiteRules(const MessageCheck& check) : MessageCheck(check) {}

    // The suites' acquisition at the message's start: none in an "SP Access" message; otherwise the
    // whole list in its order, or up to the first that fails, each failure after the alerts suite is
    // held shown by the alert in the contract's words, but for the silent codes, which show none.
    void Acquisitions()
    {
        if (AccessMessage()) {
            for (const simhost::Call& call : calls_) {
                if (call.operation == Function("IsEqual")) continue;
                Add("message-access", "called " + CallText(call) + ", but an \"SP Access\" message holds no suite",
                    CallText(call));
                return;
            }
            return;
        }
        std::size_t k = 0;
        bool alertsHeld = HeldBefore(kADMBasicSuite);
        for (std::size_t c = 0; c < calls_.size() && k < kSuiteCount; ++c) {
            const simhost::Call& call = calls_[c];
            if (call.operation != Function("AcquireSuite")) continue;
            if (!NamesSuite(call.detail, kSuiteNames[k])) {
                Add("acquire-order",
                    "acquired " + call.detail + " as acquisition " + std::to_string(k + 1) + ", where the list has " +
                        kSuiteNames[k],
                    CallText(call));
                return;
            }
            // A null table given back is a failure with kNullSuiteTable, shown as any other.
            if (call.result != 0 || call.nullTable) {
                if (alertsHeld) ExpectAlert(c, call, call.result != 0 ? call.result : kNullSuiteTable);
                AfterFailedAcquisition(c);
                return;
            }
            alertsHeld = alertsHeld || std::string_view(kSuiteNames[k]) == kADMBasicSuite;
            ++k;
        }
        if (k < kSuiteCount)
            Add("acquire-order",
                "acquired " + std::to_string(k) + " of the list's " + std::to_string(kSuiteCount) +
                    " suites, none failing, and not " + kSuiteNames[k] +
                    ": every message but \"SP Access\" ones acquires every suite of the list at its start");
    }

    // After a failed acquisition the message acquires nothing further and runs no handler: it shows
    // the failure and gives back what it holds, a table that came back null first, at once.
    void AfterFailedAcquisition(std::size_t at)
    {
        const simhost::Call& failed = calls_[at];
        std::size_t c = at + 1;
        if (failed.nullTable) {
            if (c < calls_.size() && calls_[c].operation == Function("ReleaseSuite") &&
                calls_[c].detail == failed.detail) {
                ++c;
            } else {
                Add("null-table",
                    "did not give " + failed.detail + " back at once, though its acquisition answered a null table",
                    CallText(failed), kNullSuiteTable);
            }
        }
        for (; c < calls_.size(); ++c) {
            const std::string& operation = calls_[c].operation;
            if (operation == Function("ReleaseSuite") || OneOf(operation, kShowing)) continue;
            Add("acquire-failure",
                "called " + CallText(calls_[c]) + " after " + CallText(failed) +
                    (failed.nullTable ? " answered a null table" : " failed") +
                    ": the message then acquires nothing further and runs no handler",
                CallText(calls_[c]));
            return;
        }
    }

    // The suites given back at the message's end, after its last acquisition, in the list's order; a
    // suite acquired with a null table is given back at once, before the others.
    void Releases()
    {
        if (AccessMessage()) return;
        std::size_t c = calls_.size();
        while (c > 0 && calls_[c - 1].operation != Function("AcquireSuite")) --c;
        if (c > 0 && calls_[c - 1].nullTable && c < calls_.size() && calls_[c].operation == Function("ReleaseSuite") &&
            calls_[c].detail == calls_[c - 1].detail)
            ++c;
        // Shutdown's own release of the blocks suite comes first, one call whatever its result.
        bool own = sent_.kind == MessageKind::Shutdown && c > 0 && Acquisitions(c) > kSuiteCount &&
                   calls_[c - 1].result == 0 && !calls_[c - 1].nullTable;
        // What the message acquired of each suite: a release past it gives back a holding kept.
        std::array<std::size_t, kSuiteCount> held{};
        for (std::size_t a = 0; a < c; ++a) {
            const simhost::Call& call = calls_[a];
            if (call.operation != Function("AcquireSuite") || call.result != 0 || call.nullTable) continue;
            for (std::size_t k = 0; k < kSuiteCount; ++k) held[k] += NamesSuite(call.detail, kSuiteNames[k]) ? 1 : 0;
        }
        // A message whose acquisition failed still holds the tables kept of the suites after the
        // failing one, and may give those back.
        std::size_t reached = 0;
        for (std::size_t a = 0; a < c && reached < kSuiteCount; ++a) {
            const simhost::Call& call = calls_[a];
            if (call.operation != Function("AcquireSuite")) continue;
            if (call.result != 0 || call.nullTable) break;
            ++reached;
        }
        if (own) {
            for (std::size_t k = 0; k < kSuiteCount; ++k)
                held[k] -= NamesSuite(calls_[c - 1].detail, kSuiteNames[k]) ? 1 : 0;
        }
        std::size_t last = 0;
        const simhost::Call* previous = nullptr;
        const simhost::Call* failed = nullptr;
        for (; c < calls_.size(); ++c) {
            const simhost::Call& call = calls_[c];
            if (call.operation != Function("ReleaseSuite")) continue;
            if (own) {
                own = false;
                continue;
            }
            if (failed != nullptr) {
                Add("release-stop",
                    "released " + call.detail + " after the release of " + failed->detail + " failed with " +
                        CodeText(failed->result) + ": when a release fails, the message stops releasing",
                    CallText(call));
                return;
            }
            if (call.result != 0) failed = &call;
            std::size_t k = 0;
            while (k < kSuiteCount && !NamesSuite(call.detail, kSuiteNames[k])) ++k;
            if (k == kSuiteCount) continue;  // suite-unheld says so
            if (held[k] == 0 && HeldBefore(kSuiteNames[k]) && (reached == kSuiteCount || k <= reached)) {
                std::string why = reached == kSuiteCount ? ", though its acquisition did not fail"
                                  : k == reached ? ", though its acquisition failed at that suite, not before it"
                                                 : "";
                Add("release-stop",
                    "released " + call.detail +
                        " more often than this message acquired it, giving back a holding kept after an earlier "
                        "message's release failed" +
                        why +
                        ": a holding kept is given back only by the next message, when its acquisition fails before "
                        "reaching it",
                    CallText(call));
                return;
            }
            if (held[k] > 0) --held[k];
            if (previous != nullptr && k < last) {
                Add("release-order",
                    "released " + call.detail + " after " + previous->detail +
                        ": the suites are given back in the order of the list",
                    CallText(call));
                return;
            }
            last = k;
            previous = &call;
        }
    }

    // The acquisitions among the message's first calls.
    std::size_t Acquisitions(std::size_t calls) const
    {
        return static_cast<std::size_t>(
            std::count_if(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls),
                          [](const simhost::Call& call) { return call.operation == Function("AcquireSuite"); }));
    }

    // Shutdown, its suites acquired, acquires the blocks suite once more for itself: the first
    // acquisition after that of the list's last suite (an acquisition out of the list's order is
    // acquire-order's).
    void ShutdownBlocks()
    {
        if (AcquisitionFailed()) return;
        std::size_t c = 0;
        while (c < calls_.size() && !(calls_[c].operation == Function("AcquireSuite") &&
                                      NamesSuite(calls_[c].detail, kSuiteNames[kSuiteCount - 1])))
            ++c;
        // Without the list's last suite acquired, nothing runs (acquire-order or acquire-failure says why).
        if (c == calls_.size() || calls_[c].result != 0 || calls_[c].nullTable) return;
        for (++c; c < calls_.size(); ++c) {
            const simhost::Call& call = calls_[c];
            if (call.operation != Function("AcquireSuite")) continue;
            if (!NamesSuite(call.detail, kSPBlocksSuite)) {
                Add("shutdown-blocks",
                    "acquired " + call.detail + " after its suites, where Shutdown acquires " + kSPBlocksSuite +
                        " once more",
                    CallText(call));
                return;
            }
            // Its own acquisition's failure is the message's result, shown by no alert; a null table
            // is given back at once.
            if (call.result == 0 && !call.nullTable) return;
            if (call.nullTable && !(c + 1 < calls_.size() && calls_[c + 1].operation == Function("ReleaseSuite") &&
                                    calls_[c + 1].detail == call.detail))
                Add("null-table",
                    "did not give " + call.detail + " back at once, though its own acquisition answered a null table",
                    CallText(call), kNullSuiteTable);
            for (std::size_t a = c + 1; a < calls_.size(); ++a) {
                if (calls_[a].operation != Function("ErrorAlert")) continue;
                Add("acquire-alert",
                    "showed the alert \"" + calls_[a].detail + "\" after its own acquisition " + CallText(call) +
                        " failed: Shutdown's own acquisition shows no alert",
                    CallText(calls_[a]), call.result);
                return;
            }
            return;
        }
        Add("shutdown-blocks", std::string("did not acquire ") + kSPBlocksSuite +
                                   " once more for itself after the message's own acquisition");
    }

    void ExpectAlert(std::size_t at, const simhost::Call& failed, HostError code)
    {
        if (code == kSilentFailure || code == kStopFailure) {
            for (std::size_t c = at + 1; c < calls_.size(); ++c) {
                if (calls_[c].operation != "ErrorAlert") continue;
                Add("acquire-alert",
                    "showed the alert \"" + calls_[c].detail + "\" for the failed " + CallText(failed) +
                        ", though a silent code is shown by nothing",
                    CallText(calls_[c]), code);
                return;
            }
            return;
        }
        const std::size_t space = failed.detail.rfind(' ');
        const std::string wanted = "Error: " + std::to_string(code) + ", suite: " + failed.detail.substr(0, space) +
                                   ", version: " + failed.detail.substr(space + 1) + "!";
        for (std::size_t c = at + 1; c < calls_.size(); ++c) {
            if (calls_[c].operation != Function("ErrorAlert")) continue;
            if (calls_[c].detail != wanted)
                Add("acquire-alert",
                    "showed the alert \"" + calls_[c].detail + "\" for the failed " + CallText(failed) +
                        ", where the contract's words are \"" + wanted + "\"",
                    CallText(calls_[c]), code);
            return;
        }
        Add("acquire-alert",
            "showed no alert for the failed " + CallText(failed) + ", though it held the alerts suite: \"" + wanted +
                "\"",
            CallText(failed), code);
    }
};

}  // namespace

void CheckAcquisitions(const MessageCheck& check) { SuiteRules(check).Acquisitions(); }
void CheckReleases(const MessageCheck& check) { SuiteRules(check).Releases(); }
void CheckShutdownBlocks(const MessageCheck& check) { SuiteRules(check).ShutdownBlocks(); }

}  // namespace checks
