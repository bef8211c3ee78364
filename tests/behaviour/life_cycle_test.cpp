// Start-up, shut-down, and the globals block parked with the host across a real unload.
#include "simhost/host_codes.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

constexpr HostError kOrdinaryFailure = -108;

class LifeCycleTest : public PluginHostTest {};

TEST_F(LifeCycleTest, StartupAllocatesTheGlobalsBlockAndShutdownFreesIt)
{
    ASSERT_EQ(host.Startup(), 0);
    ASSERT_EQ(host.ledger().Blocks().size(), 1u);
    const simhost::Block& block = host.ledger().Blocks().begin()->second;
    EXPECT_EQ(block.name, "globals");
    // A slot per angle item, an unused one before them and the start-up basic suite after them.
    EXPECT_EQ(block.size, (ModuleAngleLabels().size() + 2) * sizeof(void*));

    ASSERT_EQ(host.Shutdown(), 0);
    EXPECT_TRUE(host.ledger().Blocks().empty());
    EXPECT_EQ(host.GlobalsWord(), nullptr);
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
    EXPECT_TRUE(host.ledger().Violations().empty());
}

TEST_F(LifeCycleTest, TheBlockSurvivesARealUnloadOnlyInTheGlobalsWord)
{
    ASSERT_EQ(host.Startup(), 0);
    void* block = host.ledger().Blocks().begin()->first;

    ASSERT_EQ(host.Unload(), 0);
    EXPECT_EQ(host.GlobalsWord(), block);
    EXPECT_FALSE(host.module().Resident()) << "the loader really let the module go";

    host.log().Clear();
    ASSERT_EQ(host.Reload(), 0);
    EXPECT_TRUE(OperationsBesidesIsEqual(host.log()).empty()) << "Reload holds no suites";

    // The same menu items work: the handles came back with the block.
    host.document().Add({.id = "t", .textPath = simhost::TextPathSpec{}});
    ASSERT_EQ(host.Choose("Slewline 90"), 0);
    EXPECT_EQ(Details(host.log(), "AcquireSuite"), SuiteTableLines()) << "after Reload every suite is acquired anew";
    EXPECT_EQ(host.document().FindId("t")->textPath->matrix.b, -1.0f);

    ASSERT_EQ(host.Shutdown(), 0);
    EXPECT_TRUE(host.ledger().Blocks().empty()) << "Shutdown frees the block that travelled in the word";
}

class FailingShutdownTest : public PluginHostTest, public ::testing::WithParamInterface<HostError> {};

TEST_P(FailingShutdownTest, KeepsTheBlockClearsTheWordAndReturnsTheCode)
{
    const HostError code = GetParam();
    ASSERT_EQ(host.Startup(), 0);
    ASSERT_EQ(host.Unload(), 0);
    ASSERT_EQ(host.Reload(), 0);
    // The outer acquisition is the first, Shutdown's own the second.
    host.faults().FailAcquire("SP Blocks Suite", 2, code);
    host.log().Clear();

    EXPECT_EQ(host.Shutdown(), code);
    EXPECT_EQ(host.ledger().Blocks().size(), 1u) << "the block stays allocated";
    EXPECT_EQ(host.GlobalsWord(), nullptr);
    EXPECT_EQ(host.log().Count("FreeBlock"), 0u);
    EXPECT_EQ(host.ledger().SuitesHeld(), 0) << "the outer acquisition's blocks suite is given back once";
    EXPECT_EQ(Details(host.log(), "ReleaseSuite"), SuiteTableLines());
    EXPECT_EQ(host.dialogs().Shown().size(), code == kSilentFailure ? 0u : 1u);
    EXPECT_TRUE(host.Alerts().empty()) << "Shutdown's own acquisition shows no alert";

    // After a failed Shutdown another may follow: it frees the block the first left.
    host.faults().Clear();
    EXPECT_EQ(host.Shutdown(), 0);
    EXPECT_TRUE(host.ledger().Blocks().empty());
    EXPECT_EQ(host.Shutdown(), 0) << "one with no block frees nothing";
    EXPECT_EQ(host.log().Count("FreeBlock"), 1u);
}

TEST_F(LifeCycleTest, AShutdownWhoseAcquisitionFailedKeepsTheWordAndTheNextFreesTheBlock)
{
    ASSERT_EQ(host.Startup(), 0);
    ASSERT_EQ(host.Unload(), 0);
    ASSERT_EQ(host.Reload(), 0);
    void* word = host.GlobalsWord();
    host.faults().FailAcquire("SP Blocks Suite", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Shutdown(), kOrdinaryFailure);
    EXPECT_EQ(host.GlobalsWord(), word) << "nothing ran: the word stays as it was";
    host.faults().Clear();
    EXPECT_EQ(host.Shutdown(), 0);
    EXPECT_TRUE(host.ledger().Blocks().empty());
    EXPECT_EQ(host.GlobalsWord(), nullptr);
}

TEST_F(LifeCycleTest, ANewStartupAfterAFailedShutdownAllocatesABlockOfItsOwn)
{
    ASSERT_EQ(host.Startup(), 0);
    // Shutdown's own acquisition of the blocks suite, its second, fails: the block stays.
    host.faults().FailAcquire("SP Blocks Suite", 2, kOrdinaryFailure);
    EXPECT_EQ(host.Shutdown(), kOrdinaryFailure);
    host.faults().Clear();
    ASSERT_EQ(host.ledger().Blocks().size(), 1u);
    const void* left = host.ledger().Blocks().begin()->first;
    // This host keeps the first Startup's items, so adding them again fails; the block comes first.
    EXPECT_EQ(host.Startup(), simhost::kBadParameter);
    EXPECT_EQ(host.ledger().Blocks().size(), 2u);
    EXPECT_EQ(host.Shutdown(), 0);
    ASSERT_EQ(host.ledger().Blocks().size(), 1u) << "the block the failed Shutdown left is the host's to free";
    EXPECT_EQ(host.ledger().Blocks().begin()->first, left);
}

INSTANTIATE_TEST_SUITE_P(Codes, FailingShutdownTest, ::testing::Values(kOrdinaryFailure, kSilentFailure));

TEST_F(LifeCycleTest, StartupThatCannotAllocateBuildsNoMenuAndReportsTheCode)
{
    struct Case {
        HostError code;
        std::size_t dialogs;
    };
    for (Case c : {Case{kOrdinaryFailure, 1}, Case{kSilentFailure, 0}, Case{kStopFailure, 0}}) {
        SCOPED_TRACE(c.code);
        host.faults().Clear();
        host.dialogs().ClearShown();
        host.faults().FailNth("AllocateBlock", 1, c.code);
        EXPECT_EQ(host.Startup(), c.code);
        EXPECT_EQ(host.log().Count("AddMenuItem"), 0u);
        EXPECT_EQ(host.dialogs().Shown().size(), c.dialogs);
        EXPECT_EQ(host.ledger().SuitesHeld(), 0);
    }
    // Nothing was allocated, so shutting down frees nothing.
    host.faults().Clear();
    EXPECT_EQ(host.Shutdown(), 0);
    EXPECT_EQ(host.log().Count("FreeBlock"), 0u);
}

TEST_F(LifeCycleTest, AnUnloadBeforeStartupParksNothingAndALostWordLeavesNoBlock)
{
    // Before any start-up there is no block: the word Unload leaves is null, and Reload takes it.
    ASSERT_EQ(host.Unload(), 0);
    EXPECT_EQ(host.GlobalsWord(), nullptr);
    ASSERT_EQ(host.Reload(), 0);
    ASSERT_EQ(host.Startup(), 0);
    host.document().Add({.id = "t", .textPath = simhost::TextPathSpec{}});

    // A Reload with a null word: no block, so no item is the plug-in's and Shutdown frees nothing.
    ASSERT_EQ(host.Unload(), 0);
    host.SetGlobalsWord(nullptr);
    ASSERT_EQ(host.Reload(), 0);
    host.log().Clear();
    EXPECT_EQ(host.Choose("Slewline 90"), 0);
    EXPECT_EQ(host.log().Count("GetSelectedArt"), 0u);
    EXPECT_EQ(host.Shutdown(), 0);
    EXPECT_EQ(host.log().Count("FreeBlock"), 0u);
    EXPECT_EQ(host.ledger().Blocks().size(), 1u) << "the lost block is the host's to free";
    EXPECT_TRUE(host.dialogs().Shown().empty());
}

TEST_F(LifeCycleTest, AMessageWithoutARecordIsRefused)
{
    constexpr HostError kNoRecord = 0x4D53473F;  // "MSG?"
    EXPECT_EQ(host.module().Entry()("SP Interface", "Startup", nullptr), kNoRecord);
    HostMessage empty{};
    EXPECT_EQ(host.module().Entry()("SP Interface", "Startup", &empty), kNoRecord);
    EXPECT_TRUE(host.log().Calls().empty());
}

}  // namespace
}  // namespace slewline_test
