// The angle command on documents: matrices bit for bit, the selection it leaves, its host calls,
// and what happens when a host call fails at each step.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

using simhost::ArtSpec;
using simhost::TextPathSpec;

// The plug-in reports this code in its Error dialog, unlike its silent codes, so a test that makes
// one command fail with it can expect exactly one dialog.
constexpr HostError kOrdinaryFailure = -108;
// Six different values, exact as 32-bit reals. No expected row has a coefficient beyond 1 in size,
// so a leftover 2 or 3 shows at once, and the nonzero position would reveal a command that reset
// tx or ty.
const TextMatrix kOldMatrix{2.0f, 0.25f, -0.5f, 3.0f, 12.5f, -7.25f};

// Comparing words instead of reals tells 0.0 from -0.0, which == would call equal.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// A row holds only the four coefficients the command writes; tx and ty are left out because they
// must stay as they were.
struct Orientation {
    const char* label;
    uint32_t a, b, c, d;  // bit patterns of the 32-bit reals
};

// The bit patterns are those of the decimals 0.866 and 0.7071, not of the nearest reals to
// sqrt(3)/2 and sqrt(1/2), so coefficients computed with cos and sin would fail the bit
// comparison. kSign is the top bit, and OR-ing it in negates: kHalf | kSign is 0xBF000000, which
// is -0.5.
constexpr uint32_t kZero = 0x00000000, kOne = 0x3F800000, kHalf = 0x3F000000;
constexpr uint32_t k0866 = 0x3F5DB22D, k07071 = 0x3F350481, kSign = 0x80000000;

// In each row d equals a and c is b with the opposite sign, but a zero is always the positive one:
// "Slewline 0" has kZero for both b and c, so a module that wrote -0.0 there would fail. The rows
// must stand in the order of the module's angle items.
const Orientation kOrientations[] = {
    {"Slewline 90", kZero, kOne | kSign, kOne, kZero},
    {"Slewline 60", kHalf, k0866 | kSign, k0866, kHalf},
    {"Slewline 45", k07071, k07071 | kSign, k07071, k07071},
    {"Slewline 30", k0866, kHalf | kSign, kHalf, k0866},
    {"Slewline 0", kOne, kZero, kZero, kOne},
    {"Slewline -30", k0866, kHalf, kHalf | kSign, k0866},
    {"Slewline -45", k07071, k07071, k07071 | kSign, k07071},
    {"Slewline -60", kHalf, k0866, k0866 | kSign, kHalf},
    {"Slewline -90", kZero, kOne, kOne | kSign, kZero},
};

std::ostream& operator<<(std::ostream& out, const Orientation& orientation) { return out << orientation.label; }

// The expected orientation of a label.
const Orientation& Expected(const std::string& label)
{
    for (const Orientation& orientation : kOrientations) {
        if (label == orientation.label) return orientation;
    }
    // A mistyped label ends the test here with its name, instead of comparing against some other
    // angle's row.
    throw std::invalid_argument("no expected orientation for " + label);
}

// The expected orientations are looked up by label: one row for each item the module lists, in its
// order, so that a new angle fails here until its expected matrix is written down.
TEST(Orientations, OneRowPerAngleItemOfTheModule)
{
    std::vector<std::string> rows;
    for (const Orientation& orientation : kOrientations) rows.push_back(orientation.label);
    EXPECT_EQ(rows, ModuleAngleLabels());
}

// A text's baseline (1, 0) maps to (a, b) under x' = a*x + c*y + tx, y' = b*x + d*y + ty: to
// (cos t, -sin t) for the label's angle t, so a positive angle turns text clockwise when y points up.
TEST(Orientations, TurnTheBaselineClockwiseForAPositiveAngleWithYUp)
{
    for (const Orientation& orientation : kOrientations) {
        SCOPED_TRACE(orientation.label);
        // The angle is whatever follows the last space: "Slewline -60" gives "-60", so t is about
        // -1.047, cos t is 0.5 and -sin t about 0.866, which are that row's a and b.
        const std::string label = orientation.label;
        const double t = std::stod(label.substr(label.rfind(' ') + 1)) * std::numbers::pi / 180;
        // The tolerance has to cover the rounded decimals: 0.866 is about 0.000025 below the true
        // cosine of 30 degrees.
        EXPECT_NEAR(std::bit_cast<float>(orientation.a), std::cos(t), 1e-4);
        EXPECT_NEAR(std::bit_cast<float>(orientation.b), -std::sin(t), 1e-4);
        if (t > 0) EXPECT_LT(std::bit_cast<float>(orientation.b), 0.0f) << "the baseline points down the page";
    }
}

// Makes a text the command should rewrite: it has a text path, and the false says that this path
// has no child.
ArtSpec Text(const std::string& id, bool selected = true)
{
    return {.id = id, .type = simhost::kTextArt, .selected = selected, .textPath = TextPathSpec{kOldMatrix, false}};
}

class RotateTextTest : public PluginHostTest {
protected:
    // The id must belong to an object added with a text path. Each call looks it up again, so a
    // call made after the command sees what the command wrote.
    const TextMatrix& MatrixOf(const std::string& id) { return host.document().FindId(id)->textPath->matrix; }
    bool Selected(const std::string& id) { return host.document().FindId(id)->selected; }
    // Bit for bit: the six reals as the host holds them.
    bool Unchanged(const std::string& id)
    {
        using Words = std::array<uint32_t, 6>;
        // bit_cast compiles only while TextMatrix is exactly as large as six 32-bit words, so a
        // changed layout is caught at build time.
        return std::bit_cast<Words>(MatrixOf(id)) == std::bit_cast<Words>(kOldMatrix);
    }
    bool Rotated(const std::string& id, const Orientation& o)
    {
        // The position is compared with kOldMatrix, so this can hold only for a text that started
        // out with that tx and ty.
        const TextMatrix& m = MatrixOf(id);
        return Bits(m.a) == o.a && Bits(m.b) == o.b && Bits(m.c) == o.c && Bits(m.d) == o.d &&
               Bits(m.tx) == Bits(kOldMatrix.tx) && Bits(m.ty) == Bits(kOldMatrix.ty);
    }
    // Every operation but string comparison and suite acquisition: what the command itself did.
    std::vector<std::string> CommandCalls()
    {
        std::vector<std::string> out;
        for (const simhost::Call& call : host.log().Calls()) {
            if (call.operation == "IsEqual" || call.operation == "AcquireSuite" || call.operation == "ReleaseSuite")
                continue;
            // The detail follows the operation after a space, as in "SetArtUserAttr t 1 0"; a call
            // without detail, such as "GetSelectedArt", stands alone with no trailing space.
            out.push_back(call.detail.empty() ? call.operation : call.operation + " " + call.detail);
        }
        return out;
    }
};

class OrientationTest : public RotateTextTest, public ::testing::WithParamInterface<Orientation> {};

TEST_P(OrientationTest, WritesTheRowsCoefficientsBitForBitAndKeepsThePosition)
{
    const Orientation& o = GetParam();
    host.document().Add(Text("t"));
    StartAndClearLog();

    ASSERT_EQ(host.Choose(o.label), 0);
    EXPECT_TRUE(Rotated("t", o));
    EXPECT_TRUE(Selected("t"));
    // The text is deselected first (1 0) and selected again only after its matrix is written (1
    // 1), so an object that drops out in between stays deselected. The child and matrix calls go
    // to the path, "t/path", not to the text itself.
    const std::vector<std::string> seven = {
        "SetArtUserAttr t 1 0", "GetArtType t",         "GetTextPath t",        "GetArtFirstChild t/path",
        "GetTextMatrix t/path", "SetTextMatrix t/path", "SetArtUserAttr t 1 1",
    };
    std::vector<std::string> expected = {"GetSelectedArt"};
    expected.insert(expected.end(), seven.begin(), seven.end());
    expected.push_back("DisposeHandle");
    EXPECT_EQ(CommandCalls(), expected);
    EXPECT_EQ(host.ledger().LiveHandles(), 0u);

    // Orientations are absolute: the same item again gives the same matrix.
    ASSERT_EQ(host.Choose(o.label), 0);
    // A command that turned the existing matrix further would fail here: "Slewline 30" chosen
    // twice would end at 60 degrees.
    EXPECT_TRUE(Rotated("t", o));
}

INSTANTIATE_TEST_SUITE_P(EveryAngleItem, OrientationTest, ::testing::ValuesIn(kOrientations), [](const auto& info) {
    // Skips the nine characters of "Slewline ". GoogleTest does not accept a minus sign in a test
    // name, so "-30" becomes "minus30".
    std::string name = info.param.label + 9;  // the angle
    return name[0] == '-' ? "minus" + name.substr(1) : name;
});

TEST_F(RotateTextTest, ReachesTheArrayThroughTheHandleAtEveryUse)
{
    // The host now moves selection arrays, so an array pointer kept across host calls would go
    // stale. Three texts make the command come back to the array after it has worked on earlier
    // objects.
    host.behaviour().moveSelectionArrays = true;
    for (const char* id : {"t1", "t2", "t3"}) host.document().Add(Text(id));
    StartAndClearLog();
    ASSERT_EQ(host.Choose("Slewline 30"), 0);
    for (const char* id : {"t1", "t2", "t3"}) EXPECT_TRUE(Rotated(id, Expected("Slewline 30"))) << id;
}

TEST_F(RotateTextTest, OnAMixedSelectionOnlyPlainTextsEndSelected)
{
    host.document().Add({.id = "path", .type = simhost::kPathArt});
    host.document().Add(Text("t1"));
    host.document().Add({.id = "withChild", .textPath = TextPathSpec{kOldMatrix, true}});
    // An object given no type counts as text: this one and "withChild" are among the four that get
    // as far as GetTextPath.
    host.document().Add({.id = "noPath"});
    host.document().Add({.id = "group", .type = simhost::kGroupArt});
    host.document().Add({.id = "odd", .type = 99});
    host.document().Add(Text("t2"));
    host.document().Add(Text("unselected", false));
    StartAndClearLog();

    ASSERT_EQ(host.Choose("Slewline -45"), 0);

    for (const char* id : {"t1", "t2"}) {
        EXPECT_TRUE(Selected(id)) << id;
        EXPECT_TRUE(Rotated(id, Expected("Slewline -45"))) << id;
    }
    for (const char* id : {"path", "withChild", "noPath", "group", "odd"}) EXPECT_FALSE(Selected(id)) << id;
    EXPECT_TRUE(Unchanged("withChild"));
    EXPECT_TRUE(Unchanged("unselected"));
    EXPECT_FALSE(Selected("unselected"));
    // Two calls for each object that is not text, three without a path, four with a child, seven
    // for each rewritten text; the unselected text is never touched.
    EXPECT_EQ(host.log().Count("SetArtUserAttr"), 2u + 1 + 1 + 1 + 1 + 1 + 2);
    // The counts narrow at each check: seven selected objects, four of them texts, three of those
    // with a path, two of those without a child.
    EXPECT_EQ(host.log().Count("GetArtType"), 7u);
    EXPECT_EQ(host.log().Count("GetTextPath"), 4u);
    EXPECT_EQ(host.log().Count("GetArtFirstChild"), 3u);
    EXPECT_EQ(host.log().Count("GetTextMatrix"), 2u);
    EXPECT_EQ(host.log().Count("SetTextMatrix"), 2u);
}

struct SelectionAnswer {
    const char* name;
    simhost::EmptySelection empty;
    // Replaces the count the host reports; nullopt leaves the host's own.
    std::optional<int32_t> count;
    bool nullArray;
    // Objects is how many selected texts the document gets, and disposed how many handles the
    // command must give back, 0 or 1.
    std::size_t objects;
    std::size_t disposed;
};

std::ostream& operator<<(std::ostream& out, const SelectionAnswer& answer) { return out << answer.name; }

// Count, handle and array are each made unusable while the others may look valid: -5 comes with
// two real texts, and a count of 3 comes with no handle at all. A handle that was given has to be
// disposed in every such case, and a null one must not be.
const SelectionAnswer kEmptyAnswers[] = {
    {"EmptyWithNullHandle", simhost::EmptySelection::NullHandle, std::nullopt, false, 0, 0},
    {"EmptyWithHandle", simhost::EmptySelection::EmptyArray, std::nullopt, false, 0, 1},
    {"NegativeCount", simhost::EmptySelection::EmptyArray, -5, false, 2, 1},
    {"NullHandleWithCount", simhost::EmptySelection::NullHandle, 3, false, 0, 0},
    {"NullArrayBehindHandle", simhost::EmptySelection::EmptyArray, std::nullopt, true, 2, 1},
};

class EmptySelectionTest : public RotateTextTest, public ::testing::WithParamInterface<SelectionAnswer> {};

TEST_P(EmptySelectionTest, TouchesNoArtAndDisposesWhatTheHostGave)
{
    const SelectionAnswer& answer = GetParam();
    for (std::size_t i = 0; i < answer.objects; ++i) host.document().Add(Text("t" + std::to_string(i)));
    host.behaviour().emptySelection = answer.empty;
    host.behaviour().selectionCount = answer.count;
    host.behaviour().nullSelectionArray = answer.nullArray;
    StartAndClearLog();

    // None of these answers is an error to the command: it returns 0, just as for an empty
    // selection.
    EXPECT_EQ(host.Choose("Slewline 60"), 0);
    std::vector<std::string> expected = {"GetSelectedArt"};
    if (answer.disposed) expected.push_back("DisposeHandle");
    EXPECT_EQ(CommandCalls(), expected);
    EXPECT_EQ(host.ledger().LiveHandles(), 0u);
    for (std::size_t i = 0; i < answer.objects; ++i) EXPECT_TRUE(Unchanged("t" + std::to_string(i)));
}

INSTANTIATE_TEST_SUITE_P(Answers, EmptySelectionTest, ::testing::ValuesIn(kEmptyAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RotateTextTest, AFailingSelectionQueryTouchesNothingAndDisposesOnlyAGivenHandle)
{
    host.document().Add(Text("t"));
    StartAndClearLog();
    host.faults().FailNth("GetSelectedArt", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Choose("Slewline 45"), kOrdinaryFailure);
    // Only the first call is compared, because the Error dialog's own calls follow it in the same
    // list.
    EXPECT_EQ(CommandCalls().front(), "GetSelectedArt");
    EXPECT_EQ(host.log().Count("DisposeHandle"), 0u);
    EXPECT_EQ(host.log().Count("SetArtUserAttr"), 0u);
    EXPECT_EQ(host.dialogs().Shown().size(), 1u);

    host.log().Clear();
    // This time the query fails and still hands over a handle, which the command must dispose
    // although it never uses the array.
    host.behaviour().selectionFailure = kOrdinaryFailure;
    EXPECT_EQ(host.Choose("Slewline 45"), kOrdinaryFailure);
    EXPECT_EQ(host.log().Count("SetArtUserAttr"), 0u);
    EXPECT_EQ(host.log().Count("DisposeHandle"), 1u);
    EXPECT_EQ(host.ledger().LiveHandles(), 0u);
    EXPECT_TRUE(Unchanged("t"));
}

TEST_F(RotateTextTest, AFailingDisposalIsNotTheCommandsResult)
{
    host.document().Add(Text("t"));
    StartAndClearLog();
    // The matrix is already written when the handle is disposed, so the failure is neither
    // returned nor shown in a dialog.
    host.faults().FailNth("DisposeHandle", 1, kOrdinaryFailure);
    EXPECT_EQ(host.Choose("Slewline 45"), 0);
    EXPECT_TRUE(Rotated("t", Expected("Slewline 45")));
    EXPECT_TRUE(Selected("t"));
    EXPECT_TRUE(host.dialogs().Shown().empty());
}

// The middle of three texts meets a failing call at each of its seven steps.
class LoopFailureTest : public RotateTextTest, public ::testing::WithParamInterface<int> {};

TEST_P(LoopFailureTest, EarlierObjectsKeepTheirMatrixLaterOnesAreUntouched)
{
    struct Step {
        const char* operation;
        int nth;  // the call of that operation that belongs to the middle object
    };
    // A rewritten text takes two SetArtUserAttr calls and one of each other operation. The first
    // text uses up calls 1 and 2, so the middle one's deselection is call 3 and its reselection
    // call 4, while its other steps are each the second call.
    const Step steps[] = {{"SetArtUserAttr", 3}, {"GetArtType", 2},    {"GetTextPath", 2},   {"GetArtFirstChild", 2},
                          {"GetTextMatrix", 2},  {"SetTextMatrix", 2}, {"SetArtUserAttr", 4}};
    const Step& step = steps[GetParam()];
    for (const char* id : {"first", "middle", "last"}) host.document().Add(Text(id));
    StartAndClearLog();
    host.faults().FailNth(step.operation, step.nth, kOrdinaryFailure);

    EXPECT_EQ(host.Choose("Slewline 90"), kOrdinaryFailure);

    EXPECT_TRUE(Rotated("first", Expected("Slewline 90")));
    EXPECT_TRUE(Selected("first"));
    EXPECT_TRUE(Unchanged("last"));
    EXPECT_TRUE(Selected("last")) << "the loop ended before the last object";
    // Index 0 is the failed deselection, which leaves the object selected. Failures at 1 to 5
    // leave it deselected with its old matrix, and at 6 it is deselected with the new one.
    EXPECT_EQ(Selected("middle"), GetParam() == 0) << "deselected first, unless that failed";
    EXPECT_EQ(Rotated("middle", Expected("Slewline 90")), GetParam() == 6)
        << "only a failing reselection follows the write";
    // The handle is given back on the failing path too, once, whichever step failed.
    EXPECT_EQ(host.log().Count("DisposeHandle"), 1u);
    EXPECT_EQ(host.ledger().LiveHandles(), 0u);
    EXPECT_EQ(host.dialogs().Shown().size(), 1u);
}

// The end of Range is exclusive, so the parameters are 0 to 6, the indexes of steps.
INSTANTIATE_TEST_SUITE_P(SevenSteps, LoopFailureTest, ::testing::Range(0, 7));

TEST_F(RotateTextTest, AnItemThatMatchesNoSlotChangesNothing)
{
    host.document().Add(Text("t"));
    StartAndClearLog();
    // The parent item is the plug-in's own but no angle's; a null item matches no slot either.
    EXPECT_EQ(host.Choose("Slewline"), 0);
    EXPECT_EQ(host.Send("AI Menu", "AI Go", nullptr), 0);
    // CommandCalls leaves out IsEqual, so the plug-in may compare the item with its slots; an
    // empty list means that it did nothing beyond that.
    EXPECT_EQ(CommandCalls(), std::vector<std::string>{});
    EXPECT_TRUE(Unchanged("t"));
    EXPECT_EQ(host.log().Count("AcquireSuite"), 2 * SuiteTableLines().size()) << "two messages, every suite each";
}

TEST_F(RotateTextTest, TheUnusedFirstSlotIsNeverRead)
{
    // The block is host memory: a host may leave a chosen item's handle in slot 0.
    host.document().Add(Text("t"));
    StartAndClearLog();
    // Relies on the first block in the host's ledger being the plug-in's array of item handles,
    // which exists only after startup.
    auto* slots = static_cast<void**>(host.ledger().Blocks().begin()->first);
    // Slot 0 now holds the same item as the real slot for 45 degrees. A search that began at slot
    // 0 would stop there and not reach the row that belongs to the item.
    slots[0] = simhost::MenuBar::Handle(host.menus().FindLabel("Slewline 45"));
    EXPECT_EQ(host.Choose("Slewline 45"), 0);
    EXPECT_TRUE(Rotated("t", Expected("Slewline 45")));
}

TEST_F(RotateTextTest, UpdateHoldsTheSuitesAndDoesNothingElse)
{
    host.document().Add(Text("t"));
    StartAndClearLog();
    EXPECT_EQ(host.Update("Slewline 0"), 0);
    EXPECT_EQ(CommandCalls(), std::vector<std::string>{});
    // One acquisition for each line of the suite table, though an update needs none of them for
    // work on the document.
    EXPECT_EQ(host.log().Count("AcquireSuite"), SuiteTableLines().size());
    EXPECT_TRUE(Unchanged("t"));
}

TEST_F(RotateTextTest, AfterShutdownNoItemMatches)
{
    host.document().Add(Text("t"));
    StartAndClearLog();
    ASSERT_EQ(host.Shutdown(), 0);
    EXPECT_EQ(host.Choose("Slewline 0"), 0);
    EXPECT_TRUE(Unchanged("t"));
    // With no match the command ends before it even asks for the selection, and the message itself
    // still returns 0.
    EXPECT_EQ(host.log().Count("GetSelectedArt"), 0u);
}

}  // namespace
}  // namespace slewline_test
