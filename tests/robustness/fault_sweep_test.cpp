// Every host call of every scenario of the checker made to fail once, with each of its codes; after
// each run the checker's discipline finds nothing, and the plug-in has given back what it holds and
// reported exactly what it must.
#include <functional>
#include <iostream>
#include <set>
#include <string_view>

#include "checks/scenarios.h"
#include "slewline/resources.h"
#include "slewline/suites.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

// The checker's scenarios its fault sweep runs over: not those that repeat the others' messages.
std::vector<const checks::Scenario*> SweptScenarios()
{
    // The list keeps addresses of the elements of checks::Scenarios() and is used after this
    // function returns, so those scenarios must stay in place for the whole sweep.
    std::vector<const checks::Scenario*> out;
    for (const checks::Scenario& scenario : checks::Scenarios()) {
        if (scenario.swept) out.push_back(&scenario);
    }
    return out;
}

// The host calls whose failing code travels back to the host as the message's result: the ones the
// contract marks Travels, but none made for the Error dialog (the only such one is reading its
// strings; a menu label's read travels).
bool TravelsBack(const simhost::Call& call)
{
    // The set is built once from the suite function table: the macro turns a row's result column
    // into text and keeps the member's name only if it reads "Travels". A row marked otherwise
    // adds nothing, so a failure in that call is expected to be swallowed.
    static const std::set<std::string> travels = [] {
        std::set<std::string> names;
#define TRAVELS(table, member, position, result) \
    if (std::string_view(#result) == "Travels") names.emplace(#member);
        SLEWLINE_SUITE_FUNCTIONS(TRAVELS)
#undef TRAVELS
        return names;
    }();
    // This is settled before the set is asked, because one function serves both kinds of string.
    // The space after the list's number keeps a longer number that begins with the same digits
    // from matching.
    if (call.operation == "GetIndexString")
        return call.detail.starts_with(std::to_string(kAngleLabelList) + " ");  // a menu label
    return travels.count(call.operation) == 1;
}

// Row (from 1) of the suite an outer acquisition asked for, or 0 for Shutdown's own acquisition.
int OuterRow(const simhost::CallLog& log, const simhost::Call& failing)
{
    // Counts the failing message's acquisitions up to and including the failing one. The
    // comparison is by address, since a suite may be acquired twice with the same detail; the
    // failing call must therefore be an element of this very log.
    int acquisitions = 0;
    for (const simhost::Call& call : log.Calls()) {
        if (call.message != failing.message || call.operation != "AcquireSuite") continue;
        ++acquisitions;
        if (&call == &failing) break;
    }
    // The message's own acquisition asks for at most one suite per table line, so a later one is
    // Shutdown's second acquisition and has no row, even though its detail matches a line.
    if (acquisitions > static_cast<int>(SuiteTableLines().size())) return 0;
    const std::vector<std::string>& table = SuiteTableLines();
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (table[row] == failing.detail) return static_cast<int>(row) + 1;
    }
    return 0;
}

// One instance is shared by reference among the checkers of the sweep, so the counts add up over
// all runs.
struct Totals {
    int scenarios = 0;
    int injected = 0;
    int invariants = 0;
};

// Judges one finished run from what the host recorded. It sends nothing itself, so the scenario
// must have ended before Run is called.
class Checker {
public:
    Checker(simhost::Host& host, HostError code, Totals& totals) : host_(host), code_(code), totals_(totals) {}

    // The expectation is not fatal, so one broken invariant does not hide the ones after it.
    void Check(bool holds, const std::string& what)
    {
        ++totals_.invariants;
        EXPECT_TRUE(holds) << what;
    }

    void Run()
    {
        const simhost::CallLog& log = host_.log();
        const simhost::Call* failing = nullptr;
        for (const simhost::Call& call : log.Calls()) {
            if (call.injected) failing = &call;
        }
        ASSERT_NE(failing, nullptr);
        SCOPED_TRACE("failing " + failing->operation + " " + failing->detail + " in message " +
                     std::to_string(failing->message));
        // Messages are numbered from 1 and Sent() is indexed from 0.
        const simhost::SentMessage& message = host_.Sent().at(failing->message - 1);
        const bool outerAcquisition = failing->operation == "AcquireSuite" && OuterRow(log, *failing) > 0;
        const int row = outerAcquisition ? OuterRow(log, *failing) : 0;

        Check(host_.ledger().Violations().empty(), "no call the ABI forbids");
        Check(host_.ledger().SuitesHeld() == 0 || failing->operation == "ReleaseSuite",
              "no suite held between host calls unless a release failed");
        Check(static_cast<int>(log.Count("DisposeHandle")) == host_.ledger().HandlesGiven(),
              "every selection handle the host supplied was disposed");
        // Without the blocks suite, or when the freeing itself fails, Shutdown has no way to give
        // the block back; only then may it stay.
        bool shutdownKeepsBlock = message.selector == "Shutdown" &&
                                  (failing->operation == "AcquireSuite" || failing->operation == "FreeBlock");
        Check(host_.ledger().Blocks().empty() || shutdownKeepsBlock, "the globals block was freed at Shutdown");
        HostError expected = TravelsBack(*failing) ? code_ : 0;
        Check(message.result == expected, message.caller + "/" + message.selector + " returned " +
                                              std::to_string(message.result) + ", expected " +
                                              std::to_string(expected));

        // The alert needs the ADM Basic suite, so only a later row can show one. The text is
        // rebuilt from the call's detail, split at the last space because suite names contain
        // spaces: "ADM Icon Suite 1" failing with -108 gives "Error: -108, suite: ADM Icon Suite,
        // version: 1!".
        std::vector<std::string> alerts;
        if (row > SuiteRow(kADMBasicSuite) && code_ != kSilentFailure && code_ != kStopFailure) {
            const std::string& line = failing->detail;
            alerts.push_back("Error: " + std::to_string(code_) + ", suite: " + line.substr(0, line.rfind(' ')) +
                             ", version: " + line.substr(line.rfind(' ') + 1) + "!");
        }
        Check(host_.Alerts() == alerts,
              "the acquisition alert appears exactly when an ADM row fails with a code that is not silent");

        // An outer acquisition that fails no later than the ADM Item row comes too early for a
        // dialog. The test of outerAcquisition matters: row is 0 for other calls and would
        // otherwise rule them all out.
        bool reported = expected != 0 && code_ != kSilentFailure && code_ != kStopFailure &&
                        !(outerAcquisition && row <= SuiteRow(kADMItemSuite));
        std::size_t errorDialogs = 0;
        std::size_t aboutDialogs = 0;
        for (const simhost::ShownDialog& dialog : host_.dialogs().Shown()) {
            errorDialogs += dialog.name == "Error Dialog" ? 1 : 0;
            aboutDialogs += dialog.name == "About Dialog" ? 1 : 0;
        }
        Check(errorDialogs == (reported ? 1u : 0u), "the Error dialog appears exactly when the failure is reported");
        bool aboutAsked = false;
        for (const simhost::SentMessage& sent : host_.Sent()) aboutAsked = aboutAsked || sent.selector == "About";
        bool aboutFailed = message.selector == "About" && (outerAcquisition || failing->operation == "Modal");
        Check(aboutDialogs == (aboutAsked && !aboutFailed ? 1u : 0u), "the About box appears unless its run failed");
    }

private:
    simhost::Host& host_;
    HostError code_;
    Totals& totals_;
};

TEST(FaultSweep, EveryCallOfEveryScenarioFailsOnceAndTheInvariantsHold)
{
    Totals totals;
    for (const checks::Scenario* scenario : SweptScenarios()) {
        SCOPED_TRACE(scenario->name);
        ++totals.scenarios;
        int calls = 0;
        {
            // A run without faults comes first: it must be free of findings and make at least one
            // call that can fail, or the sweep below would prove nothing.
            simhost::Host host(PluginModulePath());
            checks::Session session(host);
            scenario->run(session);
            calls = host.faults().Checked();
            ASSERT_EQ(checks::Texts(session.Findings()), std::vector<std::string>{});
        }
        ASSERT_GT(calls, 0);
        for (HostError code : checks::SweepCodes()) {
            // The loop has no bound of its own. With three calls that can fail, k = 1, 2 and 3
            // each inject a failure; k = 4 injects none and ends it, uncounted and unchecked.
            for (int k = 1;; ++k) {
                simhost::Host host(PluginModulePath());
                host.faults().FailCall(k, code);
                checks::Session session(host);
                scenario->run(session);
                if (host.faults().Injected() == 0) break;
                ++totals.injected;
                SCOPED_TRACE("call " + std::to_string(k) + " fails with " + std::to_string(code));
                EXPECT_EQ(checks::Texts(session.Findings()), std::vector<std::string>{});
                Checker(host, code, totals).Run();
                // A fatal assertion inside Run leaves only Run, so the test has to ask for it here
                // to stop.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
    std::cout << "Fault sweep: " << totals.scenarios << " scenarios, " << totals.injected << " injected failures, "
              << totals.invariants << " invariants checked\n";
    EXPECT_GT(totals.injected, 0);
}

}  // namespace
}  // namespace slewline_test
