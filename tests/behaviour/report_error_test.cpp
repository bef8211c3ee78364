// The Error dialog: the message looked up in the error list, the code text, and the silences.
#include <algorithm>
#include <cstdint>

#include "slewline/resources.h"
#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

// A read of the error message list as the host's log shows it.
std::string ErrorListRead(int32_t index, int32_t maxLength)
{
    return std::to_string(kErrorMessageList) + " " + std::to_string(index) + " max " + std::to_string(maxLength);
}

constexpr HostError kOrdinaryFailure = -108;

std::string ItemText(const simhost::ShownDialog& dialog, int16_t id)
{
    for (const simhost::ShownItem& item : dialog.items) {
        if (item.id == id) return item.text;
    }
    ADD_FAILURE() << "no item " << id;
    return {};
}

class ReportErrorTest : public PluginHostTest {
protected:
    void SetUp() override
    {
        host.document().Add({.id = "t", .textPath = simhost::TextPathSpec{}});
        StartAndClearLog();
    }
    // Makes the command fail with code, as the selection query's answer.
    HostError FailCommandWith(HostError code)
    {
        host.faults().Clear();
        host.faults().FailNth("GetSelectedArt", 1, code);
        host.dialogs().ClearShown();
        return host.Choose("Slewline 0");
    }
    // The message and code the Error dialog showed, or nothing when none was shown.
    std::optional<std::pair<std::string, std::string>> Shown()
    {
        const auto& shown = host.dialogs().Shown();
        if (shown.empty()) return std::nullopt;
        EXPECT_EQ(shown.size(), 1u);
        return std::make_pair(ItemText(shown.back(), 2), ItemText(shown.back(), 3));
    }
};

struct KeyCase {
    std::string key;
    HostError code;  // the failing code
    bool matches;
    simhost::StringAnswer strings = simhost::StringAnswer::Careful;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << "key \"" << c.key.substr(0, 16) << "\" of " << c.key.size() << " code " << c.code;
}

const KeyCase kKeyCases[] = {
    {"-108", -108, true},
    {"5", 5, true},
    {"1.9", 1, true},  // truncated toward zero
    {"-1.9", -1, true},
    {"65537", 1, true},       // its low 16 bits count
    {"40000", -25536, true},  // read as a signed 16-bit number
    {"98304", -32768, true},
    {"40000", 40000, true},  // and as itself, a code shown as a number
    {"65535", 65535, true},
    {"-65536", -65536, true},
    {"65536", 65536, false},    // a code shown as characters: only its low 16 bits, 0, count
    {"-65537", -65537, false},  // the same below the numbers' range
    {"65537", 65537, false},
    {"3e9", INT32_MIN, false},      // beyond 32 bits gives 0
    {"10000000000", -7168, false},  // which its low 16 bits would have given
    {"1e39", INT32_MIN, false},     // the host reads an infinity
    {"-inf", INT32_MIN, false},
    {"-nan", INT32_MIN, false},
    {"05", 5, true},  // a leading zero is a digit like any other
    {"9", 9, true},
    {"7a", 0x6137, false},       // a number by its first character; the host cannot convert it
    {"A1B2", 0x32423141, true},  // four characters, whatever the second one is
    {"1e20", 1, false},          // no 32-bit integer holds it: 0, not 1
    {"2147483648", 1, false},    // the first value past the range
    {"-inf", 1, false},
    {"-nan", 1, false},
    {"-x", INT32_MIN, false},       // the host cannot convert it: 0
    {"abcd", 0x64636261, true},     // four characters in memory order
    {"abcdXYZ", 0x64636261, true},  // only the first four count
    {"!DABX", 0x42414421, true},
    {"ab", 0x6261, true},  // missing characters are zero bytes
    {"!DA", 0x414421, true},
    {"abcd", 0x61626364, false},
    // The host cuts long keys at the 255 bytes it may write, here with no terminator after them.
    {"-" + std::string(253, '0') + "5", -5, true, simhost::StringAnswer::Unterminated},
    {"abcd" + std::string(296, 'x'), 0x64636261, true, simhost::StringAnswer::Unterminated},
};

class KeyTest : public ReportErrorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, ParsesNumbersAndFourCharacterCodes)
{
    const KeyCase& c = GetParam();
    host.ReplaceList(kErrorMessageList, {"", c.key, "matched", "zzzz", "fallback"});
    host.behaviour().strings = c.strings;
    ASSERT_EQ(FailCommandWith(c.code), c.code);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->first, c.matches ? "matched" : "fallback");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(kKeyCases));

struct FormatCase {
    HostError code;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.code; }

const FormatCase kFormatCases[] = {
    {-108, "-108"},       {5, "5"},
    {32767, "32767"},     {65535, "65535"},  // upper half all zero: a number
    {-1, "-1"},                              // upper half all one: a number
    {-65536, "-65536"},   {INT32_MIN + 0xFFFF, "\xFF\xFF"},
    {0x41424344, "DCBA"},  // four characters, least significant byte first
    {0x10000, ""},         // the bytes 0, 0, 1, 0 show as nothing
};

class FormatTest : public ReportErrorTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ShowsTheCodeAsANumberOrFourCharacters)
{
    const FormatCase& c = GetParam();
    ASSERT_EQ(FailCommandWith(c.code), c.code);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->second, c.text);
}

INSTANTIATE_TEST_SUITE_P(Codes, FormatTest, ::testing::ValuesIn(kFormatCases));

TEST_F(ReportErrorTest, LookupFindsTheFirstMatchOrFallsBackToTheLastPair)
{
    struct Case {
        std::vector<std::string> list;
        HostError code;
        const char* message;
    };
    const Case cases[] = {
        {{"", "-108", "first", "-108", "second"}, -108, "first"},
        {{"", "25185", "number", "ab", "characters"}, 0x6261, "number"},
        {{"", "ab", "characters", "25185", "number"}, 0x6261, "characters"},
        {{"", "1", "one", "2", "two", "3", "three"}, 7, "three"},
        {{"", "1", "one", "", "never", "7", "seven"}, 7, "one"},         // the list ends at the first empty key
        {{"", "65428", "low half", "-108", "never"}, -108, "low half"},  // a key keeps its low 16 bits
        {{"header"}, 7, "header"},                                       // no pairs: entry 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.ReplaceList(kErrorMessageList, c.list);
        ASSERT_EQ(FailCommandWith(c.code), c.code);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(Shown()->first, c.message);
    }
}

TEST_F(ReportErrorTest, TheShippedEmptyListShowsAnEmptyMessageWithTheCode)
{
    ASSERT_EQ(FailCommandWith(kOrdinaryFailure), kOrdinaryFailure);
    EXPECT_EQ(
        Details(host.log(), "GetIndexString"),
        (std::vector<std::string>{ErrorListRead(1, kCountedStringMax), ErrorListRead(0, kErrorMessageMaxLength)}));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(*Shown(), std::make_pair(std::string(), std::string("-108")));
    const simhost::ShownDialog& dialog = host.dialogs().Shown().back();
    EXPECT_EQ(dialog.name, "Error Dialog");
    EXPECT_EQ(dialog.resourceId, kErrorDialogId);
    EXPECT_EQ(dialog.layout.caption, "Plug-in Error");
    EXPECT_EQ(dialog.initResult, 0);
    // OK passes its press on to the host's default handling, once, which closes the dialog.
    EXPECT_TRUE(dialog.items[0].hasNotifyProc);
    EXPECT_EQ(host.log().Count("DefaultNotify"), 1u);
    EXPECT_TRUE(dialog.closedByOk);
}

TEST_F(ReportErrorTest, SilentWhenTheCodeIsSilentOrTheMessageCannotBeRead)
{
    // The two silent codes behave alike: nothing shown, no string read, nor a number written.
    for (HostError code : {kStopFailure, kSilentFailure}) {
        SCOPED_TRACE(code);
        host.log().Clear();
        EXPECT_EQ(FailCommandWith(code), code);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(host.log().Count("GetIndexString") + host.log().Count("RealToString"), 0u);
        EXPECT_TRUE(host.Alerts().empty());
    }

    // The key read ends the lookup like the end of the list; the message read fails too.
    host.faults().Clear();
    host.faults().FailNth("GetSelectedArt", 1, kOrdinaryFailure);
    host.faults().FailNth("GetIndexString", 0, kOrdinaryFailure);
    host.dialogs().ClearShown();
    EXPECT_EQ(host.Choose("Slewline 0"), kOrdinaryFailure);
    EXPECT_FALSE(Shown());
}

TEST_F(ReportErrorTest, TheLookupIndexStopsAfterTheLastKeyItCanHold)
{
    std::vector<std::string> list(32800, "zzzz");
    for (std::size_t i = 0; i < list.size(); i += 2) list[i] = "message " + std::to_string(i);
    host.ReplaceList(kErrorMessageList, list);
    ASSERT_EQ(FailCommandWith(kOrdinaryFailure), kOrdinaryFailure);
    std::vector<std::string> reads = Details(host.log(), "GetIndexString");
    ASSERT_EQ(reads.size(), 16383u + 1);
    EXPECT_EQ(reads[reads.size() - 2], ErrorListRead(kLastErrorKeyIndex, kCountedStringMax));
    EXPECT_EQ(reads.back(), ErrorListRead(kLastErrorKeyIndex + 1, kErrorMessageMaxLength));
    EXPECT_EQ(Shown()->first, "message 32766");
}

TEST_F(ReportErrorTest, AFailingAcquisitionShowsTheAlertThenTheErrorDialog)
{
    host.faults().Unavailable("ADM Icon Suite", kOrdinaryFailure);
    EXPECT_EQ(host.Update("Slewline 0"), kOrdinaryFailure);
    EXPECT_EQ(host.Alerts(), std::vector<std::string>{"Error: -108, suite: ADM Icon Suite, version: 1!"});
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->second, "-108");
    // The alert comes first.
    std::vector<std::string> operations = OperationsBesidesIsEqual(host.log());
    auto alert = std::find(operations.begin(), operations.end(), "ErrorAlert");
    auto modal = std::find(operations.begin(), operations.end(), "Modal");
    EXPECT_LT(alert, modal);
}

TEST_F(ReportErrorTest, WithoutTheNumberServiceTheFailureIsStillShown)
{
    // A refused release leaves every suite held; the next message cannot get the "AI User Suite"
    // (row 7), and the dialog suites after it keep their references from before. Number keys then
    // read as 0 and a code shown as a number has an empty text.
    struct Case {
        std::vector<std::string> list;
        const char* message;
    };
    const Case cases[] = {
        {{"", "-108", "matched", "zzzz", "fallback"}, "fallback"},
        {{"header"}, "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.ReplaceList(kErrorMessageList, c.list);
        host.faults().Clear();
        host.faults().FailNth("ReleaseSuite", 1, kOrdinaryFailure);
        EXPECT_EQ(host.Update("Slewline 0"), 0);
        host.faults().Clear();
        host.faults().FailAcquire("AI User Suite", 1, kOrdinaryFailure);
        host.dialogs().ClearShown();
        host.log().Clear();
        EXPECT_EQ(host.Update("Slewline 0"), kOrdinaryFailure);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(*Shown(), std::make_pair(std::string(c.message), std::string()));
        EXPECT_EQ(host.log().Count("StringToReal") + host.log().Count("RealToString"), 0u);
    }
}

TEST_F(ReportErrorTest, AFailingDialogRunChangesNothing)
{
    // The plug-in looks at no dialog result.
    host.faults().FailNth("Modal", 1, kOrdinaryFailure);
    EXPECT_EQ(FailCommandWith(kOrdinaryFailure), kOrdinaryFailure);
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
}

TEST_F(ReportErrorTest, TheAboutBoxShowsItsTemplateAndOkClosesItThroughTheDefaultHandling)
{
    EXPECT_EQ(host.About(), 0);
    ASSERT_EQ(host.dialogs().Shown().size(), 1u);
    const simhost::ShownDialog& about = host.dialogs().Shown().back();
    EXPECT_EQ(about.name, "About Dialog");
    EXPECT_EQ(about.resourceId, kAboutDialogId);
    EXPECT_EQ(about.layout.caption, "About Slewline");
    EXPECT_EQ(about.initResult, 0);
    EXPECT_TRUE(about.closedByOk);
    EXPECT_EQ(about.result, 1);
    ASSERT_EQ(about.items.size(), 4u);
    EXPECT_EQ(about.items[0].text, "OK");
    EXPECT_TRUE(about.items[0].hasNotifyProc);
    EXPECT_EQ(about.items[1].text, "Slewline, v 10.0");
    EXPECT_EQ(std::count(about.items[2].text.begin(), about.items[2].text.end(), '\r'), 5);
    EXPECT_EQ(about.layout.items[3].textOrdinal, kAboutBitmapId);
    std::vector<std::string> operations = OperationsBesidesIsEqual(host.log());
    std::vector<std::string> dialogCalls;
    for (const std::string& op : operations) {
        if (op != "AcquireSuite" && op != "ReleaseSuite") dialogCalls.push_back(op);
    }
    EXPECT_EQ(dialogCalls, (std::vector<std::string>{"Modal", "GetItem", "SetNotifyProc", "DefaultNotify"}));
    EXPECT_EQ(host.ledger().SuitesHeld(), 0) << "the suites are released after the dialog";
}

TEST_F(ReportErrorTest, AFailingAboutRunIsIgnored)
{
    host.faults().FailNth("Modal", 1, kOrdinaryFailure);
    EXPECT_EQ(host.About(), 0);
    EXPECT_TRUE(host.dialogs().Shown().empty());
}

}  // namespace
}  // namespace slewline_test
