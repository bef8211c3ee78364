/*
 * Judges one finished message of the module against the contract and appends what it finds out of
 * place. KindOf turns a caller and selector into the kind the rules switch on, Take records the
 * state to compare with, and CheckMessage builds a Checker whose Run goes through the rules one
 * after another. The rules read the message's calls in the host's log, the result it returned and
 * the host's state as it stands now. They share nothing but those inputs and the vector of
 * findings, so a finding of one rule does not stop the next.
 */
#include "checks/message_rules.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "checks/call_moments.h"
#include "checks/dialog_rules.h"
#include "checks/message_check.h"
#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace checks {

namespace {

// The contract's messages, in the order of its list, each with its selector's name.
struct ContractMessage {
    std::string_view caller;
    std::string_view selector;
    std::string_view name;
};
// A row's index is the number of its MessageKind: KindOf casts one to the other, so the order of
// this list and of the enum must stay the same.
constexpr ContractMessage kMessages[] = {
#define SLEWLINE_MESSAGE_ROW(caller, selector) {caller, selector, #selector},
    SLEWLINE_MESSAGES(SLEWLINE_MESSAGE_ROW)
#undef SLEWLINE_MESSAGE_ROW
};

// Whether a kind names the row of this selector.
constexpr bool NamesRow(MessageKind kind, std::string_view selector)
{
    const auto row = static_cast<std::size_t>(kind);
    // The bound is tested first because kinds from Unknown on have no row; for them the answer is
    // false and the table is not read.
    return row < std::size(kMessages) && kMessages[row].name == selector;
}
// Unknown has to come right after the last kind that has a row, which makes its number the count
// of rows. The asserts below then pin single kinds to their rows, so a reordered list stops the
// build instead of making KindOf answer with the wrong kind.
static_assert(std::size(kMessages) == static_cast<std::size_t>(MessageKind::Unknown),
              "SLEWLINE_MESSAGES has a row MessageKind (message_rules.h) does not name: a new message needs its "
              "kind and the rules of what it does");
static_assert(NamesRow(MessageKind::Unload, "kUnloadSelector"), "MessageKind::Unload is not its row");
static_assert(NamesRow(MessageKind::Reload, "kReloadSelector"), "MessageKind::Reload is not its row");
static_assert(NamesRow(MessageKind::Startup, "kStartupSelector"), "MessageKind::Startup is not its row");
static_assert(NamesRow(MessageKind::About, "kAboutSelector"), "MessageKind::About is not its row");
static_assert(NamesRow(MessageKind::Shutdown, "kShutdownSelector"), "MessageKind::Shutdown is not its row");
static_assert(NamesRow(MessageKind::Go, "kMenuGoSelector"), "MessageKind::Go is not its row");
static_assert(NamesRow(MessageKind::Update, "kMenuUpdateSelector"), "MessageKind::Update is not its row");

// Matrices are compared by bit pattern, not as floats: a NaN left alone equals itself, while a
// change from 0.0 to -0.0 still counts as a change.
std::array<uint32_t, 6> Bits(const TextMatrix& m)
{
    return {std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(m.b),  std::bit_cast<uint32_t>(m.c),
            std::bit_cast<uint32_t>(m.d), std::bit_cast<uint32_t>(m.tx), std::bit_cast<uint32_t>(m.ty)};
}

// Holds no state beyond its base. The checks in other files take it as a plain MessageCheck, whose
// members are references, so even a copy of it appends to the same findings.
class Checker : public MessageCheck {
public:
    using MessageCheck::MessageCheck;

    void Run()
    {
        // The order of these calls is only the order of the findings in the report; each rule
        // scans the calls afresh.
        Result();
        Recognition();
        Moments();
        CheckAcquisitions(*this);
        CheckReleases(*this);
        FailureShown();
        Globals();
        Strings();
        if (sent_.kind == MessageKind::Startup) CheckMenu(*this);
        if (sent_.kind == MessageKind::Shutdown) CheckShutdownBlocks(*this);
        if (sent_.kind == MessageKind::About) AboutBox();
        // A command item of the module's that is no angle item is judged by the rules of every
        // message: the contract says nothing of what it does to the art.
        const bool otherCommand = sent_.kind == MessageKind::Go && sent_.place == 0 && sent_.commandItem;
        // A place above 0 is an angle item, which may change art and is judged by CheckCommand.
        // Place 0 with commandItem set gets neither check of the art. Every other message, "AI Go"
        // for a foreign item included, must leave the art as it was.
        if (sent_.kind == MessageKind::Go && sent_.place > 0) {
            CheckCommand(*this);
        } else if (!otherCommand) {
            Unchanged();
        }
        if (NothingToDo()) NothingDone();
    }

private:
    // A message the module answers by holding the suites and nothing more: an unknown one, "AI
    // Update", and "AI Go" for an item that is none of the module's commands.
    bool NothingToDo() const
    {
        return sent_.kind == MessageKind::Unknown || sent_.kind == MessageKind::Update ||
               (sent_.kind == MessageKind::Go && sent_.place == 0 && !sent_.commandItem);
    }

    // The message's result: the first failed call whose failure travels, a null table, or 0. In a
    // message with nothing to do only the acquisition's calls are made: any other call is
    // message-unknown's finding, and its failure no result of the message's.
    void Result()
    {
        // 0 stands until a call shows a failure that travels, and the loop stops at the first such
        // call. If one call fails with a code that is Unused and a later one with a code that
        // travels, the later code is expected.
        HostError expected = 0;
        const simhost::Call* cause = nullptr;
        if (!AccessMessage()) {
            for (const simhost::Call& call : calls_) {
                if (NothingToDo() && call.operation != Function("AcquireSuite")) continue;
                if (call.result != 0 && AnswerOf(call.operation) == Answer::Travels) {
                    expected = call.result;
                    cause = &call;
                    break;
                }
                // A null table comes with a result that reports no failure of its own, so it needs
                // this second test, and the code expected for it is kNullSuiteTable, not the
                // call's result.
                if (call.operation == Function("AcquireSuite") && call.nullTable) {
                    expected = kNullSuiteTable;
                    cause = &call;
                    break;
                }
            }
        }
        if (sent_.result == expected) return;
        std::string text = "returned " + CodeText(sent_.result) + ", but ";
        if (cause == nullptr) {
            text += AccessMessage()
                        ? "an \"SP Access\" message returns 0"
                        : "no call whose failure is the message's result failed, so it must return 0 (a failure "
                          "of any other call changes nothing)";
            // With no cause to point at, the finding carries the code the module returned; with a
            // cause, further down, it carries the code that was expected.
            Add("result", std::move(text), {}, sent_.result);
            return;
        }
        text += cause->nullTable ? "the acquisition " + CallText(*cause) +
                                       " answered a null table, so it must return " + CodeText(kNullSuiteTable)
                                 : CallText(*cause) + " failed with " + CodeText(cause->result) +
                                       " and its failure is the message's result";
        Add("result", std::move(text), CallText(*cause), expected);
    }

    // The comparisons that recognise the message, in the contract's order: the caller against "SP
    // Access" before any suite is acquired; for that caller its selectors, up to the first equal
    // one; for any other, once the suites are acquired, "SP Interface", then "AI Menu", then the
    // equal caller's selectors in the list's order, each up to the first equal one. The host's own
    // IsEqual says which are equal; the first comparison out of place is the finding.
    void Recognition()
    {
        if (host_.Sent().empty()) return;
        // The strings as they were passed are those of the latest message sent, so this rule holds
        // only while no other message has followed.
        const std::string& caller = host_.Sent().back().passedCaller;
        const std::string& selector = host_.Sent().back().passedSelector;
        std::vector<std::string> wanted;
        // Notes the comparison before asking for its answer, so the one that turns out equal is
        // also in wanted, as the last of its group.
        const auto compare = [&](const std::string& a, std::string_view b) {
            wanted.push_back(a + " == " + std::string(b));
            return host_.SameStrings(a.c_str(), std::string(b).c_str());
        };
        // Only the rows of the given caller are compared, and the first equal one ends the search;
        // with no equal row, all of that caller's rows are wanted.
        const auto selectors = [&](std::string_view of) {
            for (const ContractMessage& row : kMessages) {
                if (row.caller == of && compare(selector, row.selector)) return;
            }
        };
        const bool access = compare(caller, kSPAccessCaller);
        if (access) {
            selectors(kSPAccessCaller);
        } else if (!AcquisitionFailed()) {
            // For a caller equal to kAIMenuCaller and a selector equal to that caller's first row,
            // wanted has four entries: the caller against "SP Access", "SP Interface" and "AI
            // Menu", then the selector against that row.
            for (std::string_view of : {std::string_view(kSPInterfaceCaller), std::string_view(kAIMenuCaller)}) {
                if (compare(caller, of)) {
                    selectors(of);
                    break;
                }
            }
        }
        // The first comparison comes before any acquisition; for any caller but "SP Access", the
        // others once the suites are acquired, which is when the list's last one is. A module that
        // leaves that one out (acquire-order's finding) has no such moment to compare against.
        const bool lastListed = std::any_of(calls_.begin(), calls_.end(), [](const simhost::Call& call) {
            return call.operation == Function("AcquireSuite") && NamesSuite(call.detail, kSuiteNames[kSuiteCount - 1]);
        });
        bool anyAcquired = false;
        bool lastAcquired = false;
        // Counts the comparisons found in place so far, which makes it the index in wanted of the
        // next one due.
        std::size_t made = 0;
        for (const simhost::Call& call : calls_) {
            // Acquisitions are noted as the scan passes them, failed ones too, so each comparison
            // is judged by what came before it in the log.
            if (call.operation == Function("AcquireSuite")) {
                anyAcquired = true;
                if (NamesSuite(call.detail, kSuiteNames[kSuiteCount - 1])) lastAcquired = true;
            }
            if (call.operation != Function("IsEqual")) continue;
            std::string text = "called IsEqual " + call.detail;
            // The wording follows from how the list ran out: for "SP Access" the selectors are
            // done, for another caller the list may be short because the acquisition failed and
            // nothing beyond the first comparison was due.
            if (made >= wanted.size() || call.detail != wanted[made]) {
                text += " as comparison " + std::to_string(made + 1) + ", where ";
                text += made < wanted.size() ? "the contract's order has " + wanted[made]
                        : access             ? "the contract's order has no more"
                                             : "the contract's order has no more once the suites' acquisition failed";
            } else if (made == 0 && anyAcquired) {
                text += " after acquiring a suite: the caller is compared with \"" + std::string(kSPAccessCaller) +
                        "\" first, before any suite is acquired";
            } else if (made > 0 && !access && lastListed && !lastAcquired) {
                // Without lastListed, a module that never asks for the last suite would be blamed
                // here for each later comparison, on top of its acquire-order finding.
                text += " before the suites were acquired: only the comparison with \"" + std::string(kSPAccessCaller) +
                        "\" comes before the acquisition, the others after it";
            } else {
                ++made;
                continue;
            }
            Add("is-equal-order", std::move(text), CallText(call));
            return;
        }
        // Reached only when each comparison made was in place, so what is left is a list cut
        // short. With 2 made of 4 wanted, the finding names comparison 3, which is wanted[2].
        if (made < wanted.size())
            Add("is-equal-order", "made " + std::to_string(made) + " of the contract's comparisons, where comparison " +
                                      std::to_string(made + 1) + " is " + wanted[made] +
                                      ": the module recognises the message only through IsEqual");
    }

    // Each call at a moment its header's tags name; the Error dialog's calls only in a message that
    // failed, whose failure it may show. The messages with nothing to do, the "SP Access" ones and
    // a command of the module's own have rules of their own.
    void Moments()
    {
        unsigned now = 0;
        switch (sent_.kind) {
            case MessageKind::Startup:
                now = kInStartup;
                break;
            case MessageKind::Shutdown:
                now = kInShutdown;
                break;
            case MessageKind::About:
                now = kInAbout;
                break;
            case MessageKind::Go:
                // An item that is not an angle item leaves now at 0, which ends the rule below.
                now = sent_.place > 0 ? unsigned{kInGo} : 0U;
                break;
            default:
                break;
        }
        if (now == 0) return;
        // A failed message may make the Error dialog's calls as well as those of its own moment;
        // after a result of 0 they are out of place unless their tags allow them otherwise.
        if (sent_.result != 0) now |= kInErrorDialog;
        for (const simhost::Call& call : calls_) {
            const FunctionMoments* row = MomentsOf(call.operation);
            // A call passes when its moments share at least one bit with what is allowed now. A
            // function without a row has no tags to hold it to and is passed over.
            if (row == nullptr || (row->moments & (now | kInEveryMessage)) != 0) continue;
            std::string tags(row->tags[0]);
            if (!row->tags[1].empty()) tags += " and " + std::string(row->tags[1]);
            Add("call-moment", "called " + call.operation + ", which suites.h has called " + tags, CallText(call));
            return;
        }
    }

    void Globals()
    {
        void* now = host_.GlobalsWord();
        switch (sent_.kind) {
            case MessageKind::Unload:
                // A word that is set must be the address of a block in the host's ledger. A null
                // word is accepted only when the ledger is empty, as when there was no block to
                // hand over.
                if (now != nullptr && !host_.ledger().Blocks().contains(now))
                    Add("globals",
                        "left a globals word that is no block the host gave out: Unload writes the "
                        "globals block into it");
                else if (now == nullptr && !host_.ledger().Blocks().empty())
                    Add("globals",
                        "left the globals word null while the block it allocated is still allocated: Unload "
                        "writes the globals block into it");
                return;
            case MessageKind::Shutdown:
                // Shutdown has two cases: if the suites could not be acquired, the word must be
                // what it was before the message; otherwise it must be null, even when the message
                // failed later.
                if (AcquisitionFailed()) {
                    if (now != before_.globals)
                        Add("globals",
                            "changed the globals word although its suites' acquisition failed, when "
                            "nothing runs");
                } else if (now != nullptr) {
                    Add("globals",
                        "left the globals word set: once its suites are acquired, Shutdown clears it "
                        "whatever its result");
                }
                return;
            default:
                if (now != before_.globals)
                    Add("globals", "changed the globals word: only Unload writes it and only Shutdown clears it");
        }
    }

    // A failure but the silent ones shows the Error dialog, when the dialog suites are held and its
    // message can be read; no other message shows it.
    void FailureShown()
    {
        if (AccessMessage()) return;
        const std::string errorDialog = "Error Dialog " + std::to_string(kErrorDialogId);
        int shown = 0;
        bool messageFailed = false;
        const simhost::Call* early = nullptr;  // a handler's call after the Error dialog
        for (const simhost::Call& call : calls_) {
            if (call.operation == Function("Modal") && call.detail == errorDialog) ++shown;
            // Only a disposal after the first Error dialog counts; handles disposed of before it
            // are the normal order.
            if (shown > 0 && early == nullptr && call.operation == Function("DisposeHandle")) early = &call;
            if (call.operation != Function("GetIndexString") || call.result == 0) continue;
            const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
            // In the error list odd indexes are keys and even ones messages: a failed read of
            // index 3 leaves the dialog wanted, a failed read of index 4 does not, since there is
            // then no text to show.
            if (arguments && (*arguments)[0] == kErrorMessageList && (*arguments)[1] % 2 == 0) messageFailed = true;
        }
        const HostError result = sent_.result;
        const bool silent = result == kSilentFailure || result == kStopFailure;
        // Four things must hold together: a failure, not one of the two silent codes, the three
        // dialog suites held, and no failed read of a message. The same answer goes to
        // CheckDialogs, so both judge by one rule.
        const bool wanted = result != 0 && !silent && DialogSuitesHeld() && !messageFailed;
        const std::vector<simhost::ShownDialog>& dialogs = host_.dialogs().Shown();
        CheckDialogs(
            host_, sent_,
            {calls_,
             std::span<const simhost::ShownDialog>(dialogs).subspan(std::min(before_.dialogsShown, dialogs.size())),
             wanted, SuiteHeld(kAIUserSuite)},
            out_);
        if (early != nullptr)
            Add("error-dialog",
                "showed the Error dialog before its handler ended with " + CallText(*early) +
                    ": the dialog comes at the end of the message, after its handler",
                CallText(*early), result);
        if (result == 0) return;  // error-dialog-success says so
        if (silent) {
            if (shown > 0)
                Add("error-dialog", "showed the Error dialog for " + CodeText(result) + ", which is shown by none", {},
                    result);
            return;
        }
        // Wanted asks for exactly one dialog, so a second is as wrong as none. When it is not
        // wanted, one is already too many, and the finding names which condition was missing.
        if (wanted && shown != 1) {
            Add("error-dialog",
                "returned " + CodeText(result) +
                    " holding the dialog suites, with its message read, "
                    "but showed the Error dialog " +
                    std::to_string(shown) + " times, not once",
                {}, result);
        } else if (!wanted && shown > 0) {
            Add("error-dialog",
                std::string("showed the Error dialog, though ") +
                    (messageFailed ? "its message could not be read" : "it did not hold the dialog suites"),
                {}, result);
        }
    }

    void Strings()
    {
        for (const simhost::Call& call : calls_) {
            if (call.operation != Function("GetIndexString")) continue;
            const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
            // A detail that does not parse gives no numbers to judge, so the call is passed over.
            if (!arguments) continue;
            const auto [list, index, maxLength] = *arguments;
            const std::string what = "read string " + std::to_string(index) + " of list " + std::to_string(list) +
                                     " with maxLength " + std::to_string(maxLength);
            // The buffer's size is tested first, for any list, because a longer read could write
            // past the buffer. A call gets one finding at most, so a length this large hides what
            // else is wrong with it.
            if (maxLength > kIndexStringBufferSize) {
                Add("index-string",
                    what + ", more than the " + std::to_string(kIndexStringBufferSize) +
                        " bytes of every buffer it passes",
                    CallText(call));
            } else if (list == kAngleLabelList) {
                if (sent_.kind != MessageKind::Startup || index < 1 || index > kAngleItemCount)
                    Add("index-string",
                        what + ": Startup reads the angle labels at indexes 1 to " + std::to_string(kAngleItemCount),
                        CallText(call));
                else if (maxLength != kCountedStringMax)
                    Add("index-string", what + ": labels are read with maxLength " + std::to_string(kCountedStringMax),
                        CallText(call));
            } else if (list == kErrorMessageList) {
                // Index 1 is a key, read with kCountedStringMax; index 2 is its message, read with
                // kErrorMessageMaxLength. The length must match exactly: a smaller one is a
                // finding too.
                const int32_t wanted = index % 2 == 1 ? kCountedStringMax : kErrorMessageMaxLength;
                if (maxLength != wanted)
                    Add("index-string",
                        what + ": " + (index % 2 == 1 ? "keys" : "messages") + " are read with maxLength " +
                            std::to_string(wanted),
                        CallText(call));
            } else {
                Add("index-string",
                    what + ", a list the contract does not name (labels " + std::to_string(kAngleLabelList) +
                        ", error messages " + std::to_string(kErrorMessageList) + ")",
                    CallText(call));
            }
        }
    }

    void AboutBox()
    {
        // A failed About may have ended before its dialog, so only a result of 0 is held to having
        // run it. The Modal call is enough here, whatever it answered.
        if (sent_.result != 0) return;
        for (const simhost::Call& call : calls_) {
            if (call.operation == Function("Modal") && call.detail == "About Dialog " + std::to_string(kAboutDialogId))
                return;
        }
        Add("about-dialog", "returned 0 without running the About dialog (Modal, \"About Dialog\", template " +
                                std::to_string(kAboutDialogId) + ")");
    }

    // Every change the message made to the art, against what it may change.
    void Unchanged()
    {
        // Objects are paired by position in the document's list, up to the shorter of the two
        // snapshots, and each changed object gets its own finding.
        const Snapshot now = Take(host_);
        const char* rule = sent_.kind == MessageKind::Go ? "message-unknown" : "art-unchanged";
        for (std::size_t i = 0; i < before_.objects.size() && i < now.objects.size(); ++i) {
            const Snapshot::Object& b = before_.objects[i];
            const Snapshot::Object& a = now.objects[i];
            if (a.selected == b.selected && a.matrix == b.matrix) continue;
            Add(rule, "changed the object \"" + host_.document().Objects()[i]->id + "\"" +
                          (sent_.kind == MessageKind::Go ? ", but the item chosen is none of its angle items"
                                                         : ": only AI Go changes art"));
        }
    }

    // A message with nothing to do calls no function but the suites' acquisition and release, and
    // the failure's display when that fails.
    void NothingDone()
    {
        static constexpr std::string_view kAlways[] = {Function("IsEqual"), Function("AcquireSuite"),
                                                       Function("ReleaseSuite")};
        for (const simhost::Call& call : calls_) {
            if (OneOf(call.operation, kAlways)) continue;
            // The calls that show a failure are let through only when the message failed; after a
            // result of 0 the same call is a finding.
            if (sent_.result != 0 && OneOf(call.operation, kShowing)) continue;
            Add("message-unknown", "called " + CallText(call) + ", but the message has nothing to do", CallText(call));
            return;
        }
    }
};

}  // namespace

// Reads a detail such as "300 2 max 255" into {300, 2, 255}: each number is parsed and one space
// after it skipped, and "max " must stand before the third. A missing number, one too large for 32
// bits or a missing "max " gives nullopt; text after the third number is ignored.
std::optional<std::array<int32_t, 3>> IndexStringArguments(const std::string& detail)
{
    std::array<int32_t, 3> out{};
    const char* at = detail.data();
    const char* end = detail.data() + detail.size();
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k == 2) {
            constexpr std::string_view kMax = "max ";
            if (std::string_view(at, static_cast<std::size_t>(end - at)).substr(0, kMax.size()) != kMax)
                return std::nullopt;
            at += kMax.size();
        }
        auto [next, error] = std::from_chars(at, end, out[k]);
        if (error != std::errc{}) return std::nullopt;
        at = next;
        if (at != end && *at == ' ') ++at;
    }
    return out;
}

// Caller and selector must both equal a row's, so a known selector sent with the wrong caller does
// not get that row's kind.
MessageKind KindOf(const std::string& caller, const std::string& selector)
{
    for (std::size_t row = 0; row < std::size(kMessages); ++row) {
        if (caller == kMessages[row].caller && selector == kMessages[row].selector)
            return static_cast<MessageKind>(row);
    }
    // Any other "SP Access" message holds no suite either.
    if (caller == kSPAccessCaller) return MessageKind::Access;
    return MessageKind::Unknown;
}

// Run once before the message for the state to compare with, and again by Unchanged for the state
// after it.
Snapshot Take(simhost::Host& host)
{
    Snapshot out;
    const std::vector<simhost::ArtNode*>& objects = host.document().Objects();
    out.objects.reserve(objects.size());
    for (const simhost::ArtNode* node : objects) {
        Snapshot::Object object{node->selected, {}};
        // An object without a text path keeps the empty matrix, so two snapshots of it agree and
        // only its selection can differ.
        if (node->textPath != nullptr) object.matrix = Bits(node->textPath->matrix);
        out.objects.push_back(object);
    }
    out.globals = host.GlobalsWord();
    out.menuItems = ItemsAdded(host).size();
    // Kept as a count because it later serves as an offset: FailureShown skips this many dialogs
    // to reach the message's own.
    out.dialogsShown = host.dialogs().Shown().size();

    return out;
}

// Call it once the message has ended and before anything else is sent: the calls it judges run
// from sent.firstCall to the end of the log, and the host's state is read as it is now. The
// Checker keeps references to sent and before, so both must outlive the call.
void CheckMessage(simhost::Host& host, const SentMessage& sent, const Snapshot& before, std::vector<Finding>& out)
{
    Checker(host, sent, before, out).Run();
}

}  // namespace checks
