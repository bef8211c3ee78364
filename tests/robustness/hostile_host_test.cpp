// Hostile host answers: each may not make the plug-in read or write outside what the host gave
// it, and each has a defined result.
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "checks/scenarios.h"
#include "checks/session.h"
#include "simhost/host_codes.h"
#include "slewline/resources.h"
#include "slewline/suites.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

// One hostile answer and what must come of it. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct Hostile {
    const char* name;
    std::function<void(simhost::Host&)> run;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const Hostile& hostile) { return out << hostile.name; }

// The ids are t0, t1 and so on. The default matrix is unrotated with an offset of 5, 6, so a
// turned text is easy to tell from an untouched one.
void AddTexts(simhost::Host& host, int count, TextMatrix matrix = {1, 0, 0, 1, 5, 6})
{
    for (int i = 0; i < count; ++i)
        host.document().Add({.id = "t" + std::to_string(i), .textPath = simhost::TextPathSpec{matrix, false}});
}

// The id must belong to an object added with a text path, since neither pointer is checked.
const TextMatrix& MatrixOf(simhost::Host& host, const std::string& id)
{
    return host.document().FindId(id)->textPath->matrix;
}

// Item 1 of the Error dialog is the message and item 2 the code. With no dialog the result is an
// empty string, which could equal an expected "", but the count above has then already failed the
// test.
std::string ShownItem(simhost::Host& host, std::size_t index)
{
    EXPECT_EQ(host.dialogs().Shown().size(), 1u);
    return host.dialogs().Shown().empty() ? "" : host.dialogs().Shown().back().items.at(index).text;
}

// Starts the plug-in on a document of one text, lets answer set how the host answers from then on,
// and makes the command fail with code so that the Error dialog shows; returns the command's result.
HostError FailTheCommand(simhost::Host& host, HostError code, const std::function<void()>& answer = [] {})
{
    host.document().Add({.id = "t", .textPath = simhost::TextPathSpec{}});
    EXPECT_EQ(host.Startup(), 0);
    // The answer changes only after Startup, so that the menu labels are read normally and
    // "Slewline 0" can be found below.
    answer();
    host.faults().FailNth("GetSelectedArt", 1, code);
    return host.Choose("Slewline 0");
}

// The test that runs these entries shuts the plug-in down afterwards, so an entry that makes
// suites or functions fail has to set that right before it returns.
const Hostile kHostile[] = {
    {"LabelsWithNoTerminator",
     [](simhost::Host& host) {
         // This is set before Startup because the labels are read there.
         host.behaviour().strings = simhost::StringAnswer::Unterminated;
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_NE(host.menus().FindLabel("Slewline -45"), nullptr) << "the cleared buffer ends the text";
     }},
    {"LabelsLongerThanTheMaximumLength",
     [](simhost::Host& host) {
         // The host copies 255 bytes of each 400-byte label and no terminator.
         host.ReplaceList(kAngleLabelList,
                          std::vector<std::string>(ModuleAngleLabels().size() + 1, std::string(400, 'L')));
         host.behaviour().strings = simhost::StringAnswer::Unterminated;
         ASSERT_EQ(host.Startup(), 0);
         // The count is checked first: with no items the loop below would pass without comparing
         // anything.
         ASSERT_EQ(host.menus().ItemsIn("Slewline").size(), ModuleAngleLabels().size());
         for (simhost::MenuItem* item : host.menus().ItemsIn("Slewline")) {
             EXPECT_EQ(item->name, std::string(255, 'L'));
             EXPECT_EQ(item->label, std::string(255, 'L'));
         }
     }},
    {"ErrorStringsWithNoTerminator",
     [](simhost::Host& host) {
         // After the empty first string the list goes in pairs, a key and its message, and the
         // message of "zzzz" serves when no key matches. Here the 300 k's do not match -108, so
         // the 400 n's are chosen and cut to 255 characters and a terminator.
         host.ReplaceList(kErrorMessageList,
                          {"", std::string(300, 'k'), std::string(300, 'm'), "zzzz", std::string(400, 'n')});
         EXPECT_EQ(FailTheCommand(host, -108, [&] { host.behaviour().strings = simhost::StringAnswer::Unterminated; }),
                   -108);
         EXPECT_EQ(ShownItem(host, 1), std::string(255, 'n')) << "the message ends within its 256 bytes";
     }},
    {"ShortErrorStringsWithNoTerminator",
     [](simhost::Host& host) {
         // The only pair is the fallback one, so its five characters are what the dialog must
         // show.
         host.ReplaceList(kErrorMessageList, {"", "zzzz", "short"});
         EXPECT_EQ(FailTheCommand(host, -108, [&] { host.behaviour().strings = simhost::StringAnswer::Unterminated; }),
                   -108);
         EXPECT_EQ(ShownItem(host, 1), "short") << "exactly the message, nothing of what the buffer held";
     }},
    {"ErrorStringsReportedButNotWritten",
     [](simhost::Host& host) {
         host.ReplaceList(kErrorMessageList, {"", "zzzz", "never written"});
         EXPECT_EQ(
             FailTheCommand(host, -108, [&] { host.behaviour().strings = simhost::StringAnswer::SuccessUnwritten; }),
             -108);
         // The message depends on the list and comes out empty; the code does not, so the user
         // still sees -108.
         EXPECT_EQ(ShownItem(host, 1), "");
         EXPECT_EQ(ShownItem(host, 2), "-108");
     }},
    {"NumberTextOf16Characters",
     [](simhost::Host& host) {
         // The host's text has nothing to do with the code 5, so what the dialog shows proves
         // where the text came from and where it was cut.
         host.behaviour().numberText = "1234567890123456";
         EXPECT_EQ(FailTheCommand(host, 5), 5);
         EXPECT_EQ(ShownItem(host, 2), "123456789012345") << "15 characters and the terminator";
     }},
    {"NumberConversionThatFails",
     [](simhost::Host& host) {
         // The command still returns 5: a failure while reporting does not replace the failure
         // being reported.
         EXPECT_EQ(FailTheCommand(host, 5, [&] { host.faults().FailNth("RealToString", 1, -108); }), 5);
         EXPECT_EQ(ShownItem(host, 2), "") << "nothing of what the stack held";
     }},
    {"NumberTextFollowedByLeftoverBytes",
     [](simhost::Host& host) {
         // For -108 the count is 4, and a copy that ran on to a terminator instead would take in
         // the leftovers.
         host.behaviour().numberTextLeftovers = true;
         EXPECT_EQ(FailTheCommand(host, -108), -108);
         EXPECT_EQ(ShownItem(host, 2), "-108") << "the counted text's length, nothing of what follows it";
     }},
    {"NumberTextOf255Characters",
     [](simhost::Host& host) {
         host.behaviour().numberText = std::string(255, '9');
         EXPECT_EQ(FailTheCommand(host, 5), 5);
         EXPECT_EQ(ShownItem(host, 2), std::string(15, '9')) << "the code text holds 15 characters";
     }},
    {"NegativeSelectionCount",
     [](simhost::Host& host) {
         // INT32_MIN is the worst negative count: read as unsigned it is 2147483648, and it has no
         // positive counterpart in 32 bits. The two texts are there so that any use of the array
         // would show as a SetArtUserAttr call.
         AddTexts(host, 2);
         host.behaviour().selectionCount = INT32_MIN;
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_EQ(host.Choose("Slewline 90"), 0) << "an empty selection";
         EXPECT_EQ(host.log().Count("SetArtUserAttr"), 0u);
         EXPECT_EQ(host.ledger().LiveHandles(), 0u);
     }},
    {"HugeSelectionCount",
     [](simhost::Host& host) {
         // A million entries behind the handle, all but the first two null: the host refuses the
         // first null object and the command ends with its code.
         AddTexts(host, 2);
         host.behaviour().selectionCount = 1 << 20;
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_EQ(host.Choose("Slewline 90"), simhost::kUnknownReference);
         // The second text was turned before the null entry was refused, and it stays turned: the
         // command does not undo earlier work when it fails.
         EXPECT_EQ(MatrixOf(host, "t1").b, -1.0f);
         EXPECT_EQ(host.log().Count("SetArtUserAttr"), 5u);
         EXPECT_EQ(host.ledger().LiveHandles(), 0u);
         EXPECT_EQ(host.dialogs().Shown().size(), 1u);
     }},
    {"NullArrayBehindAHandle",
     [](simhost::Host& host) {
         // The handle itself is valid and only the array behind it is null, so the handle must
         // still be disposed, exactly once.
         AddTexts(host, 3);
         host.behaviour().nullSelectionArray = true;
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_EQ(host.Choose("Slewline 90"), 0) << "an empty selection";
         EXPECT_EQ(host.log().Count("SetArtUserAttr"), 0u);
         EXPECT_EQ(host.log().Count("DisposeHandle"), 1u);
     }},
    {"ArtTypesOutsideTheKnownOnes",
     [](simhost::Host& host) {
         // The last two are the ends of int16_t, where a type used as an index would reach
         // furthest out of bounds.
         for (int16_t type : {int16_t{0}, int16_t{-1}, int16_t{99}, int16_t{32767}, int16_t{-32768}}) {
             host.document().Add({.id = "a" + std::to_string(type), .type = type});
         }
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_EQ(host.Choose("Slewline 45"), 0);
         // Five objects and five calls, one for each object.
         EXPECT_EQ(host.log().Count("SetArtUserAttr"), 5u) << "each is only deselected";
         EXPECT_EQ(host.log().Count("GetTextPath"), 0u);
         EXPECT_TRUE(host.document().Selected().empty());
     }},
    {"MatrixOfNaNsAndInfinities",
     [](simhost::Host& host) {
         // The two NaNs differ in the quiet bit. Arithmetic on the signalling one would set that
         // bit and turn 0x7F800001 into 0x7FC00001, so the test can tell a copied value from a
         // computed one.
         const float quiet = std::bit_cast<float>(0x7FC00123u);
         const float signalling = std::bit_cast<float>(0x7F800001u);
         AddTexts(host, 1, {NAN, INFINITY, -INFINITY, quiet, signalling, -INFINITY});
         ASSERT_EQ(host.Startup(), 0);
         EXPECT_EQ(host.Choose("Slewline -60"), 0);
         const TextMatrix& m = MatrixOf(host, "t0");
         // The first four fields are replaced, not multiplied, so no NaN survives in them. For -60
         // degrees a and d are the cosine, 0.5, b is minus the sine, 0.866, and c is the sine,
         // -0.866. The comparison is of bits, because a NaN never equals itself and because the
         // sine must be the three-decimal constant.
         EXPECT_EQ(std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(0.5f));
         EXPECT_EQ(std::bit_cast<uint32_t>(m.b), std::bit_cast<uint32_t>(0.866f));
         EXPECT_EQ(std::bit_cast<uint32_t>(m.c), std::bit_cast<uint32_t>(-0.866f));
         EXPECT_EQ(std::bit_cast<uint32_t>(m.d), std::bit_cast<uint32_t>(0.5f));
         EXPECT_EQ(std::bit_cast<uint32_t>(m.tx), 0x7F800001u) << "tx is written back bit for bit";
         EXPECT_EQ(std::bit_cast<uint32_t>(m.ty), std::bit_cast<uint32_t>(-INFINITY));
     }},
    {"SuccessWithANullTableBeforeTheAlertsSuite",
     [](simhost::Host& host) {
         // Given back at once, and the message fails before any handler runs: no block, no menu.
         host.behaviour().nullSuite = kAIMenuSuite;
         EXPECT_EQ(host.Startup(), kNullSuiteTable);
         // The test's closing Shutdown needs real tables again.
         host.behaviour().nullSuite.reset();
         EXPECT_EQ(host.log().Count("AllocateBlock"), 0u);
         EXPECT_TRUE(host.dialogs().Shown().empty()) << "no dialog suite is held yet";
     }},
    {"SuccessWithANullTableInShutdownsOwnAcquisition",
     [](simhost::Host& host) {
         // The message's own acquisition is answered as usual; Shutdown's second one gets null.
         ASSERT_EQ(host.Startup(), 0);
         host.behaviour().nullSuite = kSPBlocksSuite;
         // One acquisition of the blocks suite is let through, the message's own; the next one
         // gets the null table.
         host.behaviour().nullSuiteSkip = 1;
         EXPECT_EQ(host.Shutdown(), kNullSuiteTable);
         // With real tables again, the test's closing Shutdown is still expected to free the block
         // that stays here.
         host.behaviour().nullSuite.reset();
         EXPECT_EQ(host.log().Count("FreeBlock"), 0u) << "nothing is freed through a null table";
         EXPECT_EQ(host.ledger().Blocks().size(), 1u) << "the block stays, as after a failed acquisition";
         EXPECT_EQ(host.GlobalsWord(), nullptr);
         EXPECT_TRUE(host.Alerts().empty()) << "Shutdown's own acquisition shows no alert";
     }},
    {"NumberConversionThatFailsAfterWritingAValue",
     [](simhost::Host& host) {
         // The key "-108" would match if the value written before the failure were read.
         host.ReplaceList(kErrorMessageList, {"", "-108", "matched", "zzzz", "fallback"});
         // Read as 0, the key "-108" does not match the code -108, so the search passes "matched"
         // by and ends at the "zzzz" pair.
         EXPECT_EQ(FailTheCommand(host, -108, [&] { host.behaviour().numberFailureWrites = -108.0f; }), -108);
         EXPECT_EQ(ShownItem(host, 1), "fallback") << "a failed conversion reads as 0";
     }},
    {"SuccessWithANullTableAfterTheAlertsSuite",
     [](simhost::Host& host) {
         ASSERT_EQ(host.Startup(), 0);
         // Only the command's calls may be in the log, for the counts and the search below look at
         // all of it.
         host.log().Clear();
         host.behaviour().nullSuite = kADMIconSuite;
         EXPECT_EQ(host.Choose("Slewline 0"), kNullSuiteTable);
         host.behaviour().nullSuite.reset();
         EXPECT_EQ(host.log().Count("GetSelectedArt"), 0u);
         // Given back inside the acquisition, at once, before the alert shows the failure.
         std::vector<std::string> operations;
         // IsEqual calls are left out so that the acquisition, the release and the alert stand
         // next to each other and can be checked by position.
         for (const simhost::Call& call : host.log().Calls()) {
             if (call.operation != "IsEqual") operations.push_back(call.operation + " " + call.detail);
         }
         const auto acquired = std::find(operations.begin(), operations.end(), "AcquireSuite ADM Icon Suite 1");
         ASSERT_NE(acquired, operations.end());
         // Both entries after the acquisition are read below, so both must exist.
         ASSERT_LT(acquired + 2, operations.end());
         EXPECT_EQ(*(acquired + 1), "ReleaseSuite ADM Icon Suite 1");
         EXPECT_TRUE((acquired + 2)->starts_with("ErrorAlert")) << *(acquired + 2);
         ASSERT_EQ(host.Alerts().size(), 1u);
         EXPECT_NE(host.Alerts()[0].find("suite: ADM Icon Suite, version: 1"), std::string::npos) << host.Alerts()[0];
         EXPECT_EQ(host.dialogs().Shown().size(), 1u) << "the Error dialog for the failed message";
     }},
    {"HostFunctionThrowingInsideTheCommand",
     [](simhost::Host& host) {
         // The host's matrix read fails inside itself: the guard answers with a code, the command
         // ends with it and shows the Error dialog, and every suite goes back.
         AddTexts(host, 3);
         ASSERT_EQ(host.Startup(), 0);
         host.behaviour().throwIn = "GetTextMatrix";
         EXPECT_EQ(host.Choose("Slewline 30"), simhost::kHostFailure);
         // Nothing may throw any more when the test shuts the plug-in down.
         host.behaviour().throwIn.reset();
         // One read for three texts: the command stops at the first failure and does not go on to
         // the next text.
         EXPECT_EQ(host.log().Count("GetTextMatrix"), 1u);
         EXPECT_EQ(host.ledger().LiveHandles(), 0u);
         ASSERT_EQ(host.Problems().size(), 1u);
         EXPECT_NE(host.Problems()[0].find("GetTextMatrix ran out of memory"), std::string::npos);
         EXPECT_EQ(host.dialogs().Shown().size(), 1u);
     }},
    {"HostFunctionThrowingInsideTheErrorDialog",
     [](simhost::Host& host) {
         // Every string read of the error path throws: the command still ends with its own code.
         EXPECT_EQ(FailTheCommand(host, -108, [&] { host.behaviour().throwIn = "GetIndexString"; }), -108);
         host.behaviour().throwIn.reset();
         // This proves that the error path really met the throwing function; how many strings it
         // tries is left open.
         EXPECT_GE(host.log().Count("GetIndexString"), 1u);
         EXPECT_FALSE(host.Problems().empty());
     }},
};

class HostileHostTest : public PluginHostTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileHostTest, DefinedResultAndNothingOutOfBounds)
{
    // A fatal assertion in an entry leaves only that entry's function, so the checks below still
    // run and the plug-in is still shut down.
    GetParam().run(host);
    EXPECT_TRUE(host.ledger().Violations().empty());
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
    // A fault that was set but never reached must not strike during this Shutdown, which has to
    // succeed.
    host.faults().Clear();
    EXPECT_EQ(host.Shutdown(), 0);
    EXPECT_TRUE(host.ledger().Blocks().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileHostTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// The checker's hostile answers, each for the whole of its longest scenario: its discipline finds
// nothing, and the module ends as it began.
class CheckerHostileAnswerTest : public ::testing::TestWithParam<std::size_t> {};

// The parameter is an index into the checker's list, so an answer added there is covered without a
// change here.
TEST_P(CheckerHostileAnswerTest, TheCheckersDisciplineFindsNothing)
{
    const checks::HostileAnswer& answer = checks::HostileAnswers().at(GetParam());
    simhost::Host host(PluginModulePath());
    // The answer is set before the session sends anything, so it holds from the first message on.
    answer.set(host);
    checks::Session session(host);
    // The scenario is picked by its place: one added at the end of the list becomes the one that
    // runs here.
    checks::Scenarios().back().run(session);
    EXPECT_EQ(checks::Texts(session.Findings()), std::vector<std::string>{}) << answer.name;
    // Nothing here sends Shutdown, so the scenario must have done so itself for the block to be
    // gone.
    EXPECT_TRUE(host.ledger().Blocks().empty()) << answer.name;
}

INSTANTIATE_TEST_SUITE_P(Answers, CheckerHostileAnswerTest,
                         ::testing::Range<std::size_t>(0, checks::HostileAnswers().size()));

// The checker's scenarios send every message of the contract, so that its discipline, the fault
// sweep and every hostile answer reach each handler.
TEST(CheckerScenarios, SendEveryMessageOfTheContract)
{
    // The pairs are gathered over all scenarios, so it is enough that one of them sends a given
    // message.
    std::set<std::pair<std::string, std::string>> sent;
    for (const checks::Scenario& scenario : checks::Scenarios()) {
        simhost::Host host(PluginModulePath());
        checks::Session session(host);
        scenario.run(session);
        for (const simhost::SentMessage& message : host.Sent()) sent.emplace(message.caller, message.selector);
    }
// Caller and selector must be string literals, as they are joined into the failure text. The
// expectation is not fatal, so one run names every message that is not sent.
#define SENT(caller, selector) \
    EXPECT_EQ(sent.count({caller, selector}), 1u) << "no scenario of checks/scenarios.cpp sends " caller "/" selector;
    SLEWLINE_MESSAGES(SENT)
#undef SENT
}

}  // namespace
}  // namespace slewline_test
