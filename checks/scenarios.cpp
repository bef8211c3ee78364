#include "checks/scenarios.h"

#include <limits>
#include <utility>

#include "checks/heap.h"
#include "checks/message_rules.h"
#include "simhost/host_codes.h"
#include "simhost/menus.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace checks {

namespace {

// Chooses every command item on the small document, each from a fresh selection; a module that
// added none has run nothing, which is a finding of its own.
void ChooseEveryItem(Session& session)
{
    const std::vector<simhost::MenuItem*> items = session.CommandItems();
    // A failed startup accounts for an empty menu, so the finding is made only when Startup
    // returned 0.
    if (items.empty() && session.StartupResult() == 0) {
        session.Add({"menu-command", "", "", std::nullopt,
                     "the module added no command item, so none of its commands was run"});
    }
    for (simhost::MenuItem* item : items) {
        // The command before may have changed the selection, so it is set again for each item: of
        // the six objects AddSmallDocument makes, five are selected.
        for (simhost::ArtNode* node : session.host().document().Objects()) node->selected = node->id != "unselected";
        session.Choose(item);
    }
}

// Without a command item this sends nothing and stays silent; ChooseEveryItem is the one that
// turns that case into a finding.
void ChooseFirstItem(Session& session)
{
    std::vector<simhost::MenuItem*> items = session.CommandItems();
    if (!items.empty()) session.Choose(items.front());
}

// The first command chosen kWarmUp times, then twice kHalf times more, the heap read after the
// warm-up and after each half: a module that leaks grows it in both halves, where a one-time growth,
// a cache filled once, shows in one only.
constexpr int kWarmUp = 8;
constexpr int kHalf = 32;
// Growth below this per message is the host's own noise (its allocator, its vectors); a module that
// keeps a few KiB a message grows the heap by more.
constexpr std::size_t kGrowthPerMessage = 1024;

void ChooseAgainAndAgain(Session& session)
{
    AddSmallDocument(session.host());
    session.Startup();
    const std::vector<simhost::MenuItem*> items = session.CommandItems();
    if (!items.empty()) {
        // The heap after the warm-up and after each half.
        std::vector<std::optional<std::size_t>> read;
        for (int k = 1; k <= kWarmUp + 2 * kHalf; ++k) {
            for (simhost::ArtNode* node : session.host().document().Objects()) node->selected = true;
            session.Choose(items.front());
            session.ForgetChecked();
            if ((k - kWarmUp) % kHalf == 0 && k >= kWarmUp) {
                // Less what the checker's own findings hold.
                const std::optional<std::size_t> now = HeapInUse();
                const std::size_t own = session.FindingBytes();
                read.push_back(now ? std::optional<std::size_t>(*now > own ? *now - own : 0) : std::nullopt);
            }
        }
        const auto grew = [&](std::size_t from) {
            const std::optional<std::size_t>& before = read[from];
            const std::optional<std::size_t>& after = read[from + 1];
            return before && after && *after > *before && *after - *before > kGrowthPerMessage * kHalf;
        };
        if (read.size() == 3 && grew(0) && grew(1)) {
            // The threshold, not the figure measured: what else a process holds moves the figure
            // by a few bytes, and the report is the same however scenarios share processes.
            session.Add({"heap-growth", "AI Menu/AI Go", "", std::nullopt,
                         "AI Menu/AI Go for \"" + items.front()->label + "\" chosen " + std::to_string(2 * kHalf) +
                             " times more: the heap grew by more than " +
                             std::to_string(kGrowthPerMessage * kHalf / 1024) + " KiB (" +
                             std::to_string(kGrowthPerMessage / 1024) + " KiB per message) in each half of them"});
        }
    }
    session.Shutdown();
}

// Callers and selectors of no message the module answers, each answered with 0 and nothing done.
const std::pair<const char*, const char*> kUnknownMessages[] = {
    {kSPInterfaceCaller, "Frobnicate"},
    {kSPAccessCaller, "Flush"},
    {kAIMenuCaller, "AI Goo"},
    {"Some Other Caller", kStartupSelector},
    {"", ""},
};

}  // namespace

void AddSmallDocument(simhost::Host& host)
{
    simhost::Document& document = host.document();
    document.Add({.id = "text", .text = "a text", .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 10, 20}, false}});
    document.Add({.id = "path", .type = simhost::kPathArt});
    document.Add({.id = "onPath", .text = "on a path", .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 0, 0}, true}});
    document.Add({.id = "group", .type = simhost::kGroupArt});
    document.Add({.id = "noPath", .text = "no path"});
    // ChooseEveryItem finds this object by its id, so renaming it here alone would make it
    // selected there.
    document.Add({.id = "unselected",
                  .selected = false,
                  .text = "not selected",
                  .textPath = simhost::TextPathSpec{{2, 0, 0, 2, 5, 5}, false}});
}

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"start", "start and shut down",
         [](Session& session) {
             session.Startup();
             session.Shutdown();
         }},
        {"about", "about box",
         [](Session& session) {
             session.Startup();
             session.About();
             session.Shutdown();
         }},
        {"reload", "unload and reload",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             session.Unload();
             session.Reload();
             ChooseFirstItem(session);
             session.Shutdown();
         }},
        {"every-item", "every menu item on a document",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             ChooseEveryItem(session);
             session.Shutdown();
         }},
        {"error-list", "failures looked up in an error message list",
         [](Session& session) {
             AddSmallDocument(session.host());
             // A key of four characters is read first character least significant, the reverse of
             // the reading order codes are named in: "dF!S" is the key of "S!Fd" (0x53214664).
             session.host().ReplaceList(kErrorMessageList,
                                        {"", "-108", "An ordinary failure.", "dF!S", "Not found.", "7", "Last."});
             session.Startup();
             ChooseFirstItem(session);
             session.Shutdown();
         }},
        {"unknown", "messages the module does not know",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             for (const auto& [caller, selector] : kUnknownMessages) session.Send(caller, selector);
             // A message with no record, and one whose basic suite is null.
             session.SendBroken(kAIMenuCaller, kMenuGoSelector, true);
             session.SendBroken(kAIMenuCaller, kMenuUpdateSelector, false);
             // "AI Go" for no item, for the item the submenu hangs from, and an "AI Update".
             session.Send(kAIMenuCaller, kMenuGoSelector);
             for (simhost::MenuItem* item : ItemsAdded(session.host())) {
                 if (!item->submenu.empty()) session.Choose(item);
             }
             std::vector<simhost::MenuItem*> items = session.CommandItems();
             session.Send(kAIMenuCaller, kMenuUpdateSelector,
                          items.empty() ? nullptr : simhost::MenuBar::Handle(items.front()));
             session.Shutdown();
         }},
        {"repeated", "one command chosen again and again, the heap watched", ChooseAgainAndAgain, false},
        {"sequence", "all in sequence",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             session.About();
             session.Unload();
             session.Reload();
             ChooseEveryItem(session);
             session.Send(kAIMenuCaller, kMenuUpdateSelector);
             // A null caller, and a null selector of each caller that has selectors: the module hands
             // them to IsEqual as they came, which calls them equal to no name. Here, not in
             // "unknown", so that the sweeps do not fail each of their calls once more.
             session.Send("", kStartupSelector, nullptr, simhost::NullName::Caller);
             for (const char* caller : {kSPAccessCaller, kSPInterfaceCaller, kAIMenuCaller})
                 session.Send(caller, "", nullptr, simhost::NullName::Selector);
             session.Shutdown();
         },
         false},
    };
    return scenarios;
}

// The value -108 is also a key in the "error-list" scenario; changing it here alone would leave
// that entry unmatched.
const std::vector<HostError>& SweepCodes()
{
    static const std::vector<HostError> codes = {HostError{-108}, kSilentFailure, kStopFailure};
    return codes;
}

const std::vector<HostileAnswer>& HostileAnswers()
{
    using simhost::Host;
    static const std::vector<HostileAnswer> answers = {
        {"unterminated-strings", "strings with no terminator",
         [](Host& host) { host.behaviour().strings = simhost::StringAnswer::Unterminated; }},
        {"unwritten-strings", "strings reported but not written",
         [](Host& host) { host.behaviour().strings = simhost::StringAnswer::SuccessUnwritten; }},
        {"empty-array", "an empty selection as an empty array",
         [](Host& host) { host.behaviour().emptySelection = simhost::EmptySelection::EmptyArray; }},
        {"negative-count", "a negative selection count", [](Host& host) { host.behaviour().selectionCount = -1; }},
        {"count-beyond-array", "a selection count beyond its array",
         [](Host& host) { host.behaviour().selectionCount = 1000; }},
        {"null-array", "a null array behind the selection handle",
         [](Host& host) { host.behaviour().nullSelectionArray = true; }},
        {"moving-arrays", "selection arrays moved at every call",
         [](Host& host) { host.behaviour().moveSelectionArrays = true; }},
        {"failing-selection", "a failing selection query that hands out a handle",
         [](Host& host) { host.behaviour().selectionFailure = HostError{-108}; }},
        // The number texts of a failure's code, in the Error dialog of the first command.
        {"long-number", "number text of 255 characters",
         [](Host& host) {
             host.behaviour().numberText = std::string(255, '9');
             host.faults().FailNth("GetSelectedArt", 1, HostError{-108});
         }},
        {"number-leftovers", "number text followed by leftover bytes",
         [](Host& host) {
             host.behaviour().numberTextLeftovers = true;
             host.faults().FailNth("GetSelectedArt", 1, HostError{-108});
         }},
        {"null-table", "success with a null suite table",
         [](Host& host) { host.behaviour().nullSuite = kADMIconSuite; }},
        // Shutdown's own acquisition is of a suite its message holds.
        {"null-table-when-held", "success with a null table, once, for a suite already held",
         [](Host& host) { host.behaviour().nullWhenHeld = true; }},
        // Failures whose lookup takes the paths a plain failure does not: a four-character code
        // matched by its key (first character least significant), a number key matched by its low
        // 16 bits, a key whose conversion fails and so reads as 0, and a number text longer than the
        // 15 characters a code's text keeps.
        {"error-codes",
         "failures with four-character codes, keys matched by their low 16 bits, a failed "
         "conversion and long number texts",
         [](Host& host) {
             host.ReplaceList(kErrorMessageList, {"", "MRAP", "Bad parameter.", "65428", "Its low 16 bits.", "7",
                                                  "Seven.", "-5", "Not seven."});
             host.behaviour().numberText = "-108.000000000000000001";
             host.faults().FailNth("GetSelectedArt", 1, simhost::kBadParameter);
             host.faults().FailNth("GetSelectedArt", 2, HostError{-108});
             host.faults().FailNth("GetSelectedArt", 3, HostError{7});
             host.faults().FailNth("StringToReal", 3, HostError{-108});
         }},
        // The keys the contract gives as examples, each for a failure it must match or must not: a
        // number key of 16 bits and more, a number of 32 bits and more (no int32 holds it, so its
        // low 16 bits match nothing), keys of three and five characters, a fraction (truncated
        // toward zero) and a key that begins with "+" (no number key, but two characters); the codes
        // shown as numbers beyond 16 bits among the failures.
        {"error-keys", "failures looked up by keys beyond 16 bits, fractions, and of two, three and five characters",
         [](Host& host) {
             host.ReplaceList(kErrorMessageList,
                              {"", "40000", "Beyond 16 bits.", "-40000", "Below 16 bits.", "4294967040",
                               "Beyond 32 bits.", "10000000000", "Far beyond.", "!DA", "Three characters.", "!DABX",
                               "Five characters.", "7.9", "Seven and a bit.", "+9", "Two characters.", "7", "Last."});
             const HostError codes[] = {40000, -40000, -256, -7168, 0x00414421, 0x42414421, 7, 0x0000392B, -65536};
             int nth = 0;
             for (HostError code : codes) host.faults().FailNth("GetSelectedArt", ++nth, code);
         }},
        // A failure whose message cannot be read: the Error dialog is not shown.
        {"message-unread", "a failure whose message read fails",
         [](Host& host) {
             host.ReplaceList(kErrorMessageList, {"", "-108", "An ordinary failure."});
             host.faults().FailNth("GetSelectedArt", 1, HostError{-108});
             host.faults().FailNthOf(
                 "GetIndexString",
                 std::to_string(kErrorMessageList) + " 2 max " + std::to_string(kErrorMessageMaxLength), 1,
                 HostError{-108});
         }},
        // A failed conversion that writes a value all the same: the key reads as 0 whatever it wrote.
        {"number-failure-writes", "number conversions that write the failing code, then fail",
         [](Host& host) {
             host.ReplaceList(kErrorMessageList, {"", "-108", "Matched by a failed conversion.", "7", "Last."});
             host.behaviour().numberFailureWrites = -108.0f;
             host.faults().FailNth("GetSelectedArt", 1, HostError{-108});
         }},
        // IsEqual's flag for equal strings as another nonzero value, one with a zero low byte.
        {"equal-as-256", "IsEqual answering 256 for equal strings",
         [](Host& host) { host.behaviour().equalAnswer = 256; }},
        {"fresh-basic", "a basic suite of its own for every message, unreadable once the message returns",
         [](Host& host) { host.behaviour().freshBasic = true; }},
        // A list of as many keys as the lookup reads: a failure matched by the last key, one matched
        // by none.
        {"long-error-list", "failures looked up in an error list of every key the lookup reads",
         [](Host& host) {
             std::vector<std::string> list = {""};
             for (int32_t index = 1; index <= kLastErrorKeyIndex + 1; ++index)
                 list.push_back(index % 2 == 1 ? "k" + std::to_string(index)
                                               : "Message " + std::to_string(index) + ".");
             list[kLastErrorKeyIndex] = "MRAP";
             host.ReplaceList(kErrorMessageList, std::move(list));
             host.faults().FailNth("GetSelectedArt", 1, simhost::kBadParameter);
             host.faults().FailNth("GetSelectedArt", 2, HostError{-108});
         }},
        // Not the host's answer but its document: texts placed where a command that does not keep
        // tx and ty bit for bit shows it (a fraction, a negative zero, infinities, NaN).
        {"untidy-translations", "texts at translations that are fractions, infinities and NaN",
         [](Host& host) {
             constexpr float kInfinity = std::numeric_limits<float>::infinity();
             const std::pair<const char*, TextMatrix> texts[] = {
                 {"fractions", {1, 0, 0, 1, 10.25f, -0.0f}},
                 {"infinities", {1, 0, 0, 1, kInfinity, -kInfinity}},
                 {"nan", {1, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 7.5e-39f}},
             };
             for (const auto& [id, matrix] : texts)
                 host.document().Add({.id = id, .text = id, .textPath = simhost::TextPathSpec{matrix, false}});
         }},
    };
    return answers;
}

}  // namespace checks
