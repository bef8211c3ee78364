// Nested acquisition of the contract's suites, and what a suite the host cannot supply does.
#include "slewline/suites.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

constexpr HostError kOrdinaryFailure = -108;

class SuiteTableTest : public PluginHostTest {};

TEST_F(SuiteTableTest, EachOutermostCallHoldsEverySuiteOnceInTableOrder)
{
    StartAndClearLog();
    // "AI Go" acquires again inside the outermost acquisition; the host sees one level only.
    ASSERT_EQ(host.Choose("Slewline 45"), 0);
    EXPECT_EQ(Details(host.log(), "AcquireSuite"), SuiteTableLines());
    // Release follows the same order as acquisition, not the reverse.
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), SuiteTableLines());
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);

    host.log().Clear();
    ASSERT_EQ(host.Update("Slewline 45"), 0);
    EXPECT_EQ(Details(host.log(), "AcquireSuite"), SuiteTableLines());
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), SuiteTableLines());
}

struct RowFailure {
    int row;  // from 1, in acquisition order
    HostError code;
    bool alerted;      // the "ADM Basic Suite" was held when the row failed and the code is not silent
    bool errorDialog;  // the dialog and item suites were held and the code is not silent
};

std::ostream& operator<<(std::ostream& out, const RowFailure& failure)
{
    return out << "row " << failure.row << " fails with " << failure.code;
}

class AcquisitionFailureTest : public PluginHostTest, public ::testing::WithParamInterface<RowFailure> {};

TEST_P(AcquisitionFailureTest, StopsAtTheRowAndGivesBackOnlyWhatWasAcquired)
{
    const RowFailure& failure = GetParam();
    const std::vector<std::string>& table = SuiteTableLines();
    const std::string& line = table[static_cast<std::size_t>(failure.row - 1)];
    // The name itself contains spaces, so the split is at the last one: "ADM Item Suite 4" gives
    // "ADM Item Suite" and "4".
    std::string name = line.substr(0, line.rfind(' '));
    std::string version = line.substr(line.rfind(' ') + 1);
    host.faults().Unavailable(name, failure.code);

    // The plug-in has not been started here, so this message makes the first acquisition and the
    // uncleared log holds its rows alone.
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), failure.code);

    std::vector<std::string> attempted(table.begin(), table.begin() + failure.row);
    // If row 3 fails, rows 1 to 3 were attempted but only 1 and 2 are given back; for row 1 the
    // list is empty.
    std::vector<std::string> released(table.begin(), table.begin() + failure.row - 1);
    EXPECT_EQ(Details(host.log(), "AcquireSuite"), attempted);
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), released) << "rows from the failing one on stay empty";
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
    EXPECT_TRUE(host.ledger().Violations().empty());

    std::vector<std::string> alerts;
    if (failure.alerted) {
        alerts.push_back("Error: " + std::to_string(failure.code) + ", suite: " + name + ", version: " + version + "!");
    }
    EXPECT_EQ(host.Alerts(), alerts);
    EXPECT_EQ(host.dialogs().Shown().size(), failure.errorDialog ? 1u : 0u);
}

std::vector<RowFailure> RowFailures()
{
    std::vector<RowFailure> out;
    const int alerts = SuiteRow(kADMBasicSuite);
    const int items = SuiteRow(kADMItemSuite);
    for (int row = 1; row <= static_cast<int>(SuiteTableLines().size()); ++row) {
        for (HostError code : {kOrdinaryFailure, kSilentFailure, kStopFailure}) {
            const bool silent = code == kSilentFailure || code == kStopFailure;
            out.push_back({row, code, row > alerts && !silent, row > items && !silent});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, AcquisitionFailureTest, ::testing::ValuesIn(RowFailures()), [](const auto& info) {
    const HostError code = info.param.code;
    return "row" + std::to_string(info.param.row) +
           (code == kSilentFailure ? "_SFd"
            : code == kStopFailure ? "_STOP"
                                   : "_minus108");
});

TEST_F(SuiteTableTest, TheAlertPrintsTheCodeAsASignedNumber)
{
    constexpr HostError kFourCharacters = 0x50415241;  // 'PARA'
    host.faults().Unavailable("ADM Item Suite", kFourCharacters);
    EXPECT_EQ(host.Send("SP Interface", "Anything"), kFourCharacters);
    EXPECT_EQ(host.Alerts(), std::vector<std::string>{"Error: 1346458177, suite: ADM Item Suite, version: 4!"});
    host.ClearAlerts();
    host.faults().Clear();
    host.faults().Unavailable("ADM Item Suite", INT32_MIN);
    EXPECT_EQ(host.Send("SP Interface", "Anything"), INT32_MIN);
    EXPECT_EQ(host.Alerts(), std::vector<std::string>{"Error: -2147483648, suite: ADM Item Suite, version: 4!"});
}

TEST_F(SuiteTableTest, AFailingReleaseLeavesTheRestHeldAndTheNextCallStartsAfresh)
{
    StartAndClearLog();
    host.faults().FailNth("ReleaseSuite", 4, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), 0) << "the release's own result is not returned";
    // The failing fourth call is counted too, and no release is tried after it.
    EXPECT_EQ(host.log().Count("ReleaseSuite"), 4u);
    // Only rows 1 to 3 were really given back; of 13 suites, 10 would remain held.
    EXPECT_EQ(host.ledger().SuitesHeld(), static_cast<int>(SuiteTableLines().size()) - 3) << "rows 4 on stay held";

    // The count still dropped: the next outermost call talks to the host again.
    host.log().Clear();
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), 0);
    // Had the nesting count stayed up, this call would pass for a nested one and acquire nothing.
    EXPECT_EQ(host.log().Count("AcquireSuite"), SuiteTableLines().size());
}

TEST_F(SuiteTableTest, AHoldingKeptIsGivenBackOnlyByTheNextAcquisitionThatFailsBeforeIt)
{
    StartAndClearLog();
    const std::vector<std::string>& rows = SuiteTableLines();
    // The first release fails: every suite stays held, once.
    host.faults().FailNth("ReleaseSuite", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), 0);
    ASSERT_EQ(host.ledger().SuitesHeld(), static_cast<int>(rows.size()));

    // The next message's acquisition fails at the third row: it gives back the two it acquired,
    // then the kept holdings of the rows after the failing one, whose tables it still holds, in
    // the list's order.
    host.faults().Clear();
    host.log().Clear();
    host.faults().FailNth("AcquireSuite", 3, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), kOrdinaryFailure);
    std::vector<std::string> released(rows.begin(), rows.begin() + 2);
    released.insert(released.end(), rows.begin() + 3, rows.end());
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), released);
    ASSERT_EQ(host.ledger().SuitesHeld(), 3) << "the kept holdings of the rows up to the failing one stay";

    // Later messages give back what they acquire, and no more, failing or not.
    host.faults().Clear();
    host.log().Clear();
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), 0);
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), rows);
    host.log().Clear();
    host.faults().FailNth("AcquireSuite", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), kOrdinaryFailure);
    EXPECT_EQ(host.log().Count("ReleaseSuite"), 0u);
    EXPECT_EQ(host.ledger().SuitesHeld(), 3);
}

TEST_F(SuiteTableTest, KeptDialogSuitesShowTheNextMessagesFailedAcquisition)
{
    StartAndClearLog();
    host.faults().FailNth("ReleaseSuite", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), 0);
    host.faults().Clear();
    host.dialogs().ClearShown();
    // Its first acquisition fails, before the dialog suites: their kept tables show the failure,
    // the alert first, then the Error dialog.
    host.faults().FailNth("AcquireSuite", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Send("AI Menu", "AI Update"), kOrdinaryFailure);
    EXPECT_EQ(host.Alerts().size(), 1u);
    ASSERT_EQ(host.dialogs().Shown().size(), 1u);
    EXPECT_EQ(host.dialogs().Shown().front().name, "Error Dialog");
}

}  // namespace
}  // namespace slewline_test
