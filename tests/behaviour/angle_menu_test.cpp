// The "Slewline" submenu as start-up builds it, and start-up stopping at each failing menu call.
#include <cstring>

#include "simhost/suites.h"
#include "slewline/resources.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

// A code that start-up reports in a dialog, unlike the codes it returns silently.
constexpr HostError kOrdinaryFailure = -108;

// The settings each angle item must carry; the parent item must have none.
const simhost::AutoUpdate kAutomaticEnabling = {1, 0, 0, 0x10000, 0, 0, 0};

// The calls that build the menu, as "operation detail".
std::vector<std::string> MenuCalls(const simhost::CallLog& log)
{
    std::vector<std::string> out;
    for (const simhost::Call& call : log.Calls()) {
        // A failed start-up also reads the error list through GetIndexString, so only reads of the
        // angle label list count. The space after the number keeps out a list whose longer number
        // begins with the same digits.
        bool labelRead =
            call.operation == "GetIndexString" && call.detail.starts_with(std::to_string(kAngleLabelList) + " ");
        if (labelRead || call.operation == "AddMenuItem" || call.operation == "AddMenuGroupAsSubMenu" ||
            call.operation == "UpdateMenuItemAutomatically") {
            out.push_back(call.operation + " " + call.detail);
        }
    }
    return out;
}

// MenuFailureTest uses positions in this list as its step numbers, so the order here must be
// exactly the order in which the plug-in makes the calls.
std::vector<std::string> ExpectedMenuCalls()
{
    std::vector<std::string> calls = {"AddMenuItem Slewline", "AddMenuGroupAsSubMenu Slewline"};
    const std::vector<std::string>& labels = ModuleAngleLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Entry 0 of the string list is a header, so the first label, at i = 0, is read with index
        // 1.
        calls.push_back("GetIndexString " + std::to_string(kAngleLabelList) + " " + std::to_string(i + 1) + " max " +
                        std::to_string(kCountedStringMax));
        calls.push_back("AddMenuItem " + labels[i]);
        calls.push_back("UpdateMenuItemAutomatically " + labels[i]);
    }
    return calls;
}

// The globals block's slots, as the plug-in left them.
void* const* GlobalsSlots(simhost::Host& host)
{
    // Takes the ledger's first block, which is the globals block only while no other is allocated.
    // The ledger must not be empty, or there is no entry to read.
    return static_cast<void* const*>(host.ledger().Blocks().begin()->first);
}

class AngleMenuTest : public PluginHostTest {};

// Checks one start-up from three sides: the calls logged, the menu tree they produced and the
// handles kept in the globals block.
TEST_F(AngleMenuTest, StartupBuildsTheSubmenuWithAnAutomaticItemPerAngle)
{
    ASSERT_EQ(host.Startup(), 0);
    EXPECT_EQ(MenuCalls(host.log()), ExpectedMenuCalls());

    std::vector<simhost::MenuItem*> parents = host.menus().ItemsIn("Type Plugins2");
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0]->name, "Slewline");
    EXPECT_EQ(parents[0]->label, "Slewline");
    EXPECT_EQ(parents[0]->submenu, "Slewline");
    EXPECT_FALSE(parents[0]->autoUpdate.has_value());
    ASSERT_NE(host.menus().FindGroup("Slewline"), nullptr);
    EXPECT_EQ(host.menus().FindGroup("Slewline")->parent, parents[0]);

    std::vector<simhost::MenuItem*> items = host.menus().ItemsIn("Slewline");
    const std::vector<std::string>& labels = ModuleAngleLabels();
    ASSERT_EQ(items.size(), labels.size());
    EXPECT_EQ(items.size(), std::size_t{kAngleItemCount}) << "as many angle items as the contract names";
    void* const* slots = GlobalsSlots(host);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(items[i]->name, labels[i]);
        EXPECT_EQ(items[i]->label, labels[i]);
        EXPECT_EQ(items[i]->plugin, host.Self());
        EXPECT_EQ(items[i]->autoUpdate, kAutomaticEnabling);
        EXPECT_EQ(slots[i + 1], simhost::MenuBar::Handle(items[i])) << "slot " << i + 1;
    }
    // With nine angles the items take slots 1 to 9, and this is slot 10.
    EXPECT_EQ(slots[labels.size() + 1], simhost::BasicSuiteTable()) << "the last slot keeps the start-up basic suite";
}

TEST_F(AngleMenuTest, LabelsReadAsSuccessButUnwrittenGiveEmptyItems)
{
    // The host reports success but leaves the label buffer untouched. Empty names then show that
    // the plug-in passes no leftover bytes on to the menu, and that it still adds every item.
    host.behaviour().strings = simhost::StringAnswer::SuccessUnwritten;
    ASSERT_EQ(host.Startup(), 0);
    std::vector<simhost::MenuItem*> items = host.menus().ItemsIn("Slewline");
    ASSERT_EQ(items.size(), ModuleAngleLabels().size());
    for (simhost::MenuItem* item : items) {
        EXPECT_EQ(item->name, "");
        EXPECT_EQ(item->label, "");
    }
}

TEST_F(AngleMenuTest, LabelsPassAsTheBytesReadWhateverTheirEncoding)
{
    std::vector<std::string> list = {"header"};
    // C3 A9 is a valid UTF-8 pair while the lone E9 is not valid UTF-8, so a conversion from
    // either encoding would alter the text. The number keeps the labels distinct.
    for (std::size_t i = 1; i <= kAngleItemCount; ++i) list.push_back("\xC3\xA9t\xE9 " + std::to_string(i));
    host.ReplaceList(kAngleLabelList, list);
    ASSERT_EQ(host.Startup(), 0);
    std::vector<simhost::MenuItem*> items = host.menus().ItemsIn("Slewline");
    ASSERT_EQ(items.size(), std::size_t{kAngleItemCount});
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->name, list[i + 1]);
        EXPECT_EQ(items[i]->label, list[i + 1]);
    }
}

class MenuFailureTest : public PluginHostTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MenuFailureTest, StopsAtTheFailingCallAndUndoesNothing)
{
    const std::size_t step = GetParam();
    const std::vector<std::string> expected = ExpectedMenuCalls();
    const std::string& failing = expected[step];
    const std::string operation = failing.substr(0, failing.find(' '));
    int nth = 0;
    // Faults are counted per operation, so the step's place in the whole sequence is turned into
    // its place among calls of the same name. Step 6 adds the second angle item; AddMenuItem also
    // stands at steps 0 and 3, so nth is 3.
    for (std::size_t i = 0; i <= step; ++i) nth += expected[i].starts_with(operation + " ") ? 1 : 0;
    host.faults().FailNth(operation, nth, kOrdinaryFailure);

    EXPECT_EQ(host.Startup(), kOrdinaryFailure);

    // The failing call is logged as well, so the expected calls run up to and including the step,
    // hence the + 1.
    std::vector<std::string> made(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(step) + 1);
    EXPECT_EQ(MenuCalls(host.log()), made);
    EXPECT_EQ(host.dialogs().Shown().size(), 1u) << "the failure is reported";
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);

    // Items added before the failure stay in their slots; the host fills every new block with 0xA5,
    // and the plug-in cleared it, so the slots of items never added are null, not the fill.
    std::size_t angleItems = host.menus().ItemsIn("Slewline").size();
    void* const* slots = GlobalsSlots(host);
    for (std::size_t slot = 1; slot <= ModuleAngleLabels().size(); ++slot) {
        // Items are added in slot order, so their number divides filled slots from cleared ones.
        // If step 4 fails, the first item's automatic update, that item is already in the menu:
        // slot 1 holds its handle and slots 2 to 9 are null.
        if (slot <= angleItems) {
            EXPECT_EQ(slots[slot], simhost::MenuBar::Handle(host.menus().ItemsIn("Slewline")[slot - 1]));
        } else {
            EXPECT_EQ(slots[slot], nullptr) << "slot " << slot << " cleared";
        }
    }
    // An item whose handle is the host's fill is no item of the plug-in's.
    unsigned char pattern[sizeof(MenuItemHandle)];
    std::memset(pattern, 0xA5, sizeof pattern);
    MenuItemHandle fill = nullptr;
    // Copying bytes gives a handle with A5 in every byte, whatever the pointer size.
    std::memcpy(static_cast<void*>(&fill), pattern, sizeof pattern);
    host.log().Clear();
    EXPECT_EQ(host.Send("AI Menu", "AI Go", fill), 0);
    // The angle command begins by querying the selection, so no such call means the handle matched
    // none of the slots, although the message itself succeeds.
    EXPECT_EQ(host.log().Count("GetSelectedArt"), 0u);
}

class FailedItemTest : public PluginHostTest, public ::testing::WithParamInterface<std::size_t> {};

// A host that leaves an item of its own in *item when AddMenuItem fails: start-up stops there and
// passes that item to no call, and the items added before it still work.
TEST_P(FailedItemTest, PassesOnNoItemAFailedAddMenuItemLeft)
{
    host.behaviour().markFailedItems = true;
    host.faults().FailNth("AddMenuItem", static_cast<int>(GetParam()), kOrdinaryFailure);

    EXPECT_EQ(host.Startup(), kOrdinaryFailure);

    EXPECT_EQ(host.ledger().Violations().size(), 0u);
    EXPECT_EQ(host.log().Count("AddMenuItem"), GetParam());
    // Each angle item added before the failing one is registered, the "Slewline" item never.
    EXPECT_EQ(host.log().Count("UpdateMenuItemAutomatically"), GetParam() > 1 ? GetParam() - 2 : 0u);
    // What the failed call left is kept in no slot: only the items added before it are the plug-in's.
    void* const* slots = GlobalsSlots(host);
    const std::vector<simhost::MenuItem*> added = host.menus().ItemsIn("Slewline");
    for (std::size_t slot = 1; slot <= ModuleAngleLabels().size(); ++slot) {
        if (slot + 1 < GetParam()) {
            EXPECT_EQ(slots[slot], simhost::MenuBar::Handle(added[slot - 1])) << "slot " << slot;
        } else {
            EXPECT_EQ(slots[slot], nullptr) << "slot " << slot;
        }
    }
}

// The "Slewline" item, then each angle item.
INSTANTIATE_TEST_SUITE_P(EveryItem, FailedItemTest, ::testing::Range<std::size_t>(1, ModuleAngleLabels().size() + 2));

// Every call of the menu's building: two for the submenu, three for each angle item.
INSTANTIATE_TEST_SUITE_P(EveryCall, MenuFailureTest, ::testing::Range<std::size_t>(0, ExpectedMenuCalls().size()));

}  // namespace
}  // namespace slewline_test
