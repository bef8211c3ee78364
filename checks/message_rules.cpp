#include "checks/message_rules.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "checks/dialog_rules.h"
#include "simhost/menus.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace checks {

namespace {

enum class Answer { Travels, Unused, Value };

// How each function's answer is used, from the contract's list.
Answer AnswerOf(const std::string& operation)
{
    static const std::map<std::string, Answer> answers = {
#define SLEWLINE_ANSWER(table, member, position, result) {#member, Answer::result},
        SLEWLINE_SUITE_FUNCTIONS(SLEWLINE_ANSWER)
#undef SLEWLINE_ANSWER
    };
    auto found = answers.find(operation);
    return found == answers.end() ? Answer::Unused : found->second;
}

// The linear part each angle item writes, by its place: the table of resources.h, as 32-bit reals.
constexpr float kAngleRows[kAngleItemCount][4] = {
    {0.0f, -1.0f, 1.0f, 0.0f},
    {0.5f, -0.866f, 0.866f, 0.5f},
    {0.7071f, -0.7071f, 0.7071f, 0.7071f},
    {0.866f, -0.5f, 0.5f, 0.866f},
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.866f, 0.5f, -0.5f, 0.866f},
    {0.7071f, 0.7071f, -0.7071f, 0.7071f},
    {0.5f, 0.866f, -0.866f, 0.5f},
    {0.0f, 1.0f, -1.0f, 0.0f},
};

constexpr const char* kSuiteNames[] = {
#define SLEWLINE_SUITE_NAME(row, name, version) name,
    SLEWLINE_SUITES(SLEWLINE_SUITE_NAME)
#undef SLEWLINE_SUITE_NAME
};
constexpr std::size_t kSuiteCount = std::size(kSuiteNames);

constexpr std::array<int32_t, 7> kAutoUpdate = {1, 0, 0, 0x10000, 0, 0, 0};

std::array<uint32_t, 6> Bits(const TextMatrix& m)
{
    return {std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(m.b),  std::bit_cast<uint32_t>(m.c),
            std::bit_cast<uint32_t>(m.d), std::bit_cast<uint32_t>(m.tx), std::bit_cast<uint32_t>(m.ty)};
}

std::string MatrixText(const std::array<uint32_t, 6>& bits)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bits.size(); ++i) {
        char number[32];
        auto [end, error] = std::to_chars(number, number + sizeof number, std::bit_cast<float>(bits[i]));
        text.append(number, error == std::errc{} ? end : number);
        text += i == 3 ? " | " : i == 5 ? "]" : " ";
    }
    return text;
}

// The calls that show a failure: the alert and the Error dialog.
const std::vector<std::string> kShowing = {"ErrorAlert",   "GetIndexString", "Modal",         "GetUserData",
                                           "GetItem",      "SetText",        "SetNotifyProc", "DefaultNotify",
                                           "RealToString", "StringToReal"};

class Checker {
public:
    Checker(simhost::Host& host, const SentMessage& sent, const Snapshot& before, std::vector<Finding>& out)
        : host_(host), sent_(sent), before_(before), out_(out)
    {
        const std::vector<simhost::Call>& calls = host.log().Calls();
        calls_ = std::span<const simhost::Call>(calls).subspan(std::min(sent.firstCall, calls.size()));
    }

    void Run()
    {
        Result();
        Acquisitions();
        Releases();
        FailureShown();
        Globals();
        Strings();
        if (sent_.kind == MessageKind::Startup) Menu();
        if (sent_.kind == MessageKind::Shutdown) ShutdownBlocks();
        if (sent_.kind == MessageKind::About) AboutBox();
        if (sent_.kind == MessageKind::Go && sent_.place > 0) {
            Command();
        } else {
            Unchanged();
        }
        if (sent_.kind == MessageKind::Unknown || sent_.kind == MessageKind::Update ||
            (sent_.kind == MessageKind::Go && sent_.place == 0))
            NothingDone();
    }

private:
    void Add(const char* rule, std::string text, std::string call = {}, std::optional<HostError> code = {})
    {
        out_.push_back({rule, sent_.name, std::move(call), code, sent_.name + " " + std::move(text)});
    }

    static std::string CallText(const simhost::Call& call)
    {
        return call.detail.empty() ? call.operation : call.operation + " " + call.detail;
    }

    // The message's result: the first failed call whose failure travels, a null table, or 0.
    void Result()
    {
        HostError expected = 0;
        const simhost::Call* cause = nullptr;
        if (sent_.kind != MessageKind::Unload && sent_.kind != MessageKind::Reload) {
            for (const simhost::Call& call : calls_) {
                if (call.result != 0 && AnswerOf(call.operation) == Answer::Travels) {
                    expected = call.result;
                    cause = &call;
                    break;
                }
                if (call.operation == "AcquireSuite" && call.nullTable) {
                    expected = kNullSuiteTable;
                    cause = &call;
                    break;
                }
            }
        }
        if (sent_.result == expected) return;
        std::string text = "returned " + CodeText(sent_.result) + ", but ";
        if (cause == nullptr) {
            text += sent_.kind == MessageKind::Unload || sent_.kind == MessageKind::Reload
                        ? "an \"SP Access\" message returns 0"
                        : "no call whose failure is the message's result failed, so it must return 0 (a failure "
                          "of any other call changes nothing)";
            Add("result", std::move(text), {}, sent_.result);
            return;
        }
        text += cause->nullTable ? "the acquisition " + CallText(*cause) +
                                       " answered a null table, so it must return " + CodeText(kNullSuiteTable)
                                 : CallText(*cause) + " failed with " + CodeText(cause->result) +
                                       " and its failure is the message's result";
        Add("result", std::move(text), CallText(*cause), expected);
    }

    void Globals()
    {
        void* now = host_.GlobalsWord();
        switch (sent_.kind) {
            case MessageKind::Unload:
                if (now != nullptr && !host_.ledger().Blocks().contains(now))
                    Add("globals",
                        "left a globals word that is no block the host gave out: Unload writes the "
                        "globals block into it");
                return;
            case MessageKind::Shutdown:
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

    // The suites' acquisition at the message's start: none in an "SP Access" message; otherwise the
    // list in its order up to the first that fails, each failure after the alerts suite is held
    // shown by the alert in the contract's words, but for the silent codes, which show none.
    void Acquisitions()
    {
        const bool access = sent_.kind == MessageKind::Unload || sent_.kind == MessageKind::Reload;
        if (access) {
            for (const simhost::Call& call : calls_) {
                if (call.operation == "IsEqual") continue;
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
            if (call.operation != "AcquireSuite") continue;
            if (!call.detail.starts_with(std::string(kSuiteNames[k]) + " ")) {
                Add("acquire-order",
                    "acquired " + call.detail + " as acquisition " + std::to_string(k + 1) + ", where the list has " +
                        kSuiteNames[k],
                    CallText(call));
                return;
            }
            if (call.result != 0) {
                if (alertsHeld) ExpectAlert(c, call);
                AfterFailedAcquisition(c);
                return;
            }
            if (call.nullTable) {
                AfterFailedAcquisition(c);
                return;
            }
            alertsHeld = alertsHeld || std::string_view(kSuiteNames[k]) == kADMBasicSuite;
            ++k;
        }
    }

    // After a failed acquisition the message acquires nothing further and runs no handler: it shows
    // the failure and gives back what it holds, a table that came back null first, at once.
    void AfterFailedAcquisition(std::size_t at)
    {
        const simhost::Call& failed = calls_[at];
        std::size_t c = at + 1;
        if (failed.nullTable) {
            if (c < calls_.size() && calls_[c].operation == "ReleaseSuite" && calls_[c].detail == failed.detail) {
                ++c;
            } else {
                Add("null-table",
                    "did not give " + failed.detail + " back at once, though its acquisition answered a null table",
                    CallText(failed), kNullSuiteTable);
            }
        }
        for (; c < calls_.size(); ++c) {
            const std::string& operation = calls_[c].operation;
            if (operation == "ReleaseSuite" || std::find(kShowing.begin(), kShowing.end(), operation) != kShowing.end())
                continue;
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
        if (sent_.kind == MessageKind::Unload || sent_.kind == MessageKind::Reload) return;
        std::size_t c = calls_.size();
        while (c > 0 && calls_[c - 1].operation != "AcquireSuite") --c;
        if (c > 0 && calls_[c - 1].nullTable && c < calls_.size() && calls_[c].operation == "ReleaseSuite" &&
            calls_[c].detail == calls_[c - 1].detail)
            ++c;
        // Shutdown's own release of the blocks suite comes first, one call whatever its result.
        bool own = sent_.kind == MessageKind::Shutdown && c > 0 && Acquisitions(c) > kSuiteCount &&
                   calls_[c - 1].result == 0 && !calls_[c - 1].nullTable;
        std::size_t last = 0;
        const simhost::Call* previous = nullptr;
        const simhost::Call* failed = nullptr;
        for (; c < calls_.size(); ++c) {
            const simhost::Call& call = calls_[c];
            if (call.operation != "ReleaseSuite") continue;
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
            while (k < kSuiteCount && !call.detail.starts_with(std::string(kSuiteNames[k]) + " ")) ++k;
            if (k == kSuiteCount) continue;  // suite-unheld says so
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
                          [](const simhost::Call& call) { return call.operation == "AcquireSuite"; }));
    }

    // Shutdown, its suites acquired, acquires the blocks suite once more for itself.
    void ShutdownBlocks()
    {
        if (AcquisitionFailed()) return;
        std::size_t seen = 0;
        for (const simhost::Call& call : calls_) {
            if (call.operation != "AcquireSuite" || ++seen <= kSuiteCount) continue;
            if (!call.detail.starts_with(std::string(kSPBlocksSuite) + " "))
                Add("shutdown-blocks",
                    "acquired " + call.detail + " after its suites, where Shutdown acquires " + kSPBlocksSuite +
                        " once more",
                    CallText(call));
            return;
        }
        Add("shutdown-blocks", std::string("did not acquire ") + kSPBlocksSuite +
                                   " once more for itself after the message's own acquisition");
    }

    void ExpectAlert(std::size_t at, const simhost::Call& failed)
    {
        if (failed.result == kSilentFailure || failed.result == kStopFailure) {
            for (std::size_t c = at + 1; c < calls_.size(); ++c) {
                if (calls_[c].operation != "ErrorAlert") continue;
                Add("acquire-alert",
                    "showed the alert \"" + calls_[c].detail + "\" for the failed " + CallText(failed) +
                        ", though a silent code is shown by nothing",
                    CallText(calls_[c]), failed.result);
                return;
            }
            return;
        }
        const std::size_t space = failed.detail.rfind(' ');
        const std::string wanted = "Error: " + std::to_string(failed.result) +
                                   ", suite: " + failed.detail.substr(0, space) +
                                   ", version: " + failed.detail.substr(space + 1) + "!";
        for (std::size_t c = at + 1; c < calls_.size(); ++c) {
            if (calls_[c].operation != "ErrorAlert") continue;
            if (calls_[c].detail != wanted)
                Add("acquire-alert",
                    "showed the alert \"" + calls_[c].detail + "\" for the failed " + CallText(failed) +
                        ", where the contract's words are \"" + wanted + "\"",
                    CallText(calls_[c]), failed.result);
            return;
        }
        Add("acquire-alert",
            "showed no alert for the failed " + CallText(failed) + ", though it held the alerts suite: \"" + wanted +
                "\"",
            CallText(failed), failed.result);
    }

    // A failure but the silent ones shows the Error dialog, when the dialog suites are held and its
    // message can be read; no other message shows it.
    void FailureShown()
    {
        if (sent_.kind == MessageKind::Unload || sent_.kind == MessageKind::Reload) return;
        const std::string errorDialog = "Error Dialog " + std::to_string(kErrorDialogId);
        int shown = 0;
        bool messageFailed = false;
        for (const simhost::Call& call : calls_) {
            if (call.operation == "Modal" && call.detail == errorDialog) ++shown;
            if (call.operation != "GetIndexString" || call.result == 0) continue;
            const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
            if (arguments && (*arguments)[0] == kErrorMessageList && (*arguments)[1] % 2 == 0) messageFailed = true;
        }
        const HostError result = sent_.result;
        const bool silent = result == kSilentFailure || result == kStopFailure;
        const bool wanted = result != 0 && !silent && DialogSuitesHeld() && !messageFailed;
        const std::vector<simhost::ShownDialog>& dialogs = host_.dialogs().Shown();
        CheckDialogs(
            host_, sent_,
            {calls_,
             std::span<const simhost::ShownDialog>(dialogs).subspan(std::min(before_.dialogsShown, dialogs.size())),
             wanted},
            out_);
        if (result == 0) return;  // error-dialog-success says so
        if (silent) {
            if (shown > 0)
                Add("error-dialog", "showed the Error dialog for " + CodeText(result) + ", which is shown by none", {},
                    result);
            return;
        }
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

    // Whether the module held the suite when the message began: kept after a release that failed.
    bool HeldBefore(const char* suite) const
    {
        return std::find(before_.held.begin(), before_.held.end(), suite) != before_.held.end();
    }

    // Whether the module holds the three dialog suites: acquired in the message, or kept from before.
    bool DialogSuitesHeld() const
    {
        for (const char* suite : {kADMBasicSuite, kADMDialogSuite, kADMItemSuite}) {
            bool held = HeldBefore(suite);
            for (const simhost::Call& call : calls_) {
                held = held || (call.operation == "AcquireSuite" && call.result == 0 && !call.nullTable &&
                                call.detail.starts_with(std::string(suite) + " "));
            }
            if (!held) return false;
        }
        return true;
    }

    // Whether the acquisition of the suites at the message's start failed: one of the first
    // acquisitions, one per suite of the list, failed or answered a null table.
    bool AcquisitionFailed() const
    {
        std::size_t seen = 0;
        for (const simhost::Call& call : calls_) {
            if (call.operation != "AcquireSuite") continue;
            if (call.result != 0 || call.nullTable) return true;
            if (++seen == kSuiteCount) return false;
        }
        return seen < kSuiteCount;
    }

    void Strings()
    {
        for (const simhost::Call& call : calls_) {
            if (call.operation != "GetIndexString") continue;
            const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
            if (!arguments) continue;
            const auto [list, index, maxLength] = *arguments;
            const std::string what = "read string " + std::to_string(index) + " of list " + std::to_string(list) +
                                     " with maxLength " + std::to_string(maxLength);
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

    // Each angle item is added right after its label is read, the labels 1 to kAngleItemCount in
    // order.
    void MenuLabels()
    {
        int32_t read = 0;
        bool pending = false;  // a label read whose item is not added yet
        for (const simhost::Call& call : calls_) {
            if (call.operation == "GetIndexString") {
                const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
                if (!arguments || (*arguments)[0] != kAngleLabelList) continue;
                const int32_t index = (*arguments)[1];
                if (pending || index != read + 1) {
                    Add("menu-labels",
                        "read label " + std::to_string(index) + " after " +
                            (read == 0
                                 ? std::string("no label")
                                 : "label " + std::to_string(read) + (pending ? ", whose item it had not added" : "")) +
                            ": each angle item is added right after its label is read, labels 1 to " +
                            std::to_string(kAngleItemCount) + " in order",
                        CallText(call));
                    return;
                }
                read = index;
                pending = call.result == 0;
            } else if (call.operation == "AddMenuItem" && read > 0) {
                if (!pending) {
                    Add("menu-labels",
                        "added the item \"" + call.detail +
                            "\" without reading its label first: each angle item is "
                            "added right after its label is read",
                        CallText(call));
                    return;
                }
                pending = false;
            }
        }
    }

    void Menu()
    {
        MenuLabels();
        std::vector<simhost::MenuItem*> items = ItemsAdded(host_);
        items.erase(items.begin(),
                    items.begin() + static_cast<std::ptrdiff_t>(std::min(before_.menuItems, items.size())));
        const bool done = sent_.result == 0;
        simhost::MenuItem* top = nullptr;
        std::vector<simhost::MenuItem*> angles;
        for (simhost::MenuItem* item : items) {
            if (item->label != item->name)
                Add("menu-text", "added the item \"" + item->name + "\" with the text \"" + item->label +
                                     "\": an item's text is its name");
            if (item->group == simhost::MenuBar::kHostGroup && item->name == "Slewline" && top == nullptr) {
                top = item;
            } else if (top != nullptr && item->group == top->submenu) {
                angles.push_back(item);
            } else {
                Add("menu-items", "added the item \"" + item->name + "\" to the group \"" + item->group +
                                      "\": it adds \"Slewline\" to \"" + simhost::MenuBar::kHostGroup +
                                      "\" and the angle items to its submenu \"Slewline\" only");
            }
        }
        if (done && (top == nullptr || top->submenu != "Slewline")) {
            Add("menu-items", top == nullptr ? "returned 0 without adding the item \"Slewline\" to \"" +
                                                   std::string(simhost::MenuBar::kHostGroup) + "\""
                                             : "returned 0 without making the group \"Slewline\" the submenu of the "
                                               "item \"Slewline\"");
        }
        if (done && angles.size() != kAngleItemCount) {
            Add("menu-items", "returned 0 having added " + std::to_string(angles.size()) +
                                  " angle items: one per label of list " + std::to_string(kAngleLabelList) +
                                  ", indexes 1 to " + std::to_string(kAngleItemCount));
        }
        // A host that does not write the strings it reports gives the module other labels to read.
        const bool labelsAsServed = host_.behaviour().strings == simhost::StringAnswer::Careful;
        for (std::size_t k = 0; k < angles.size() && k < kAngleItemCount; ++k) {
            const std::string label = host_.IndexString(kAngleLabelList, static_cast<int32_t>(k + 1)).value_or("");
            if (labelsAsServed && angles[k]->name != label)
                Add("menu-items", "added angle item " + std::to_string(k + 1) + " as \"" + angles[k]->name +
                                      "\", but label " + std::to_string(k + 1) + " of list " +
                                      std::to_string(kAngleLabelList) + " reads \"" + label + "\"");
            const bool last = k + 1 == angles.size();
            if ((done || !last) && angles[k]->autoUpdate != kAutoUpdate)
                Add("menu-update", "did not register the item \"" + angles[k]->name +
                                       "\" for automatic updates with (1, 0, 0, 0x10000, 0, 0, 0)");
        }
        if (done && CommandItems(host_).empty())
            Add("menu-command", "returned 0 having added no command item: none of its commands can be run");
    }

    void AboutBox()
    {
        if (sent_.result != 0) return;
        for (const simhost::Call& call : calls_) {
            if (call.operation == "Modal" && call.detail == "About Dialog " + std::to_string(kAboutDialogId)) return;
        }
        Add("about-dialog", "returned 0 without running the About dialog (Modal, \"About Dialog\", template " +
                                std::to_string(kAboutDialogId) + ")");
    }

    // Every change the message made to the art, against what it may change.
    void Unchanged()
    {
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

    void Command()
    {
        const Snapshot now = Take(host_);
        const float* row = kAngleRows[sent_.place - 1];
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        // Whether the host handed out the whole selection: a count below it or a null array hides
        // objects from the module, which then cannot orient them.
        const simhost::HostBehaviour& behaviour = host_.behaviour();
        const std::size_t selected = static_cast<std::size_t>(std::count_if(
            before_.objects.begin(), before_.objects.end(), [](const Snapshot::Object& o) { return o.selected; }));
        const bool whole = !behaviour.nullSelectionArray &&
                           (!behaviour.selectionCount || *behaviour.selectionCount >= static_cast<int64_t>(selected));
        for (std::size_t i = 0; i < before_.objects.size() && i < now.objects.size(); ++i) {
            const Snapshot::Object& b = before_.objects[i];
            const Snapshot::Object& a = now.objects[i];
            const simhost::ArtNode& node = *objects[i];
            const std::string name = "\"" + node.id + "\"";
            const bool eligible = b.selected && node.type == simhost::kTextArt && node.textPath != nullptr &&
                                  node.textPath->firstChild == nullptr;
            if (!b.selected) {
                if (a.selected || a.matrix != b.matrix)
                    Add("command-scope", "changed the object " + name + ", which was not selected");
                continue;
            }
            if (!eligible && a.matrix != b.matrix) {
                Add("command-scope", "changed the matrix of " + name + ", which is " +
                                         (node.type != simhost::kTextArt ? "no text"
                                          : node.textPath == nullptr     ? "a text without a path"
                                                                         : "a text whose path has a child") +
                                         ": such art is left alone");
            }
            std::array<uint32_t, 6> wanted = b.matrix;
            for (int k = 0; k < 4; ++k) wanted[static_cast<std::size_t>(k)] = std::bit_cast<uint32_t>(row[k]);
            if (eligible && a.matrix != b.matrix && a.matrix != wanted) {
                Add("command-matrix", "wrote " + MatrixText(a.matrix) + " into the text path of " + name +
                                          ", which read " + MatrixText(b.matrix) + ": angle item " +
                                          std::to_string(sent_.place) + " writes " + MatrixText(wanted));
            }
            if (sent_.result != 0) continue;
            if (eligible && whole && (a.matrix != wanted || !a.selected)) {
                Add("command-selection",
                    std::string("returned 0 but ") +
                        (a.matrix != wanted ? "did not orient " + name : "left " + name + " deselected") +
                        ", a selected text whose path has no child");
            } else if (!eligible && whole && a.selected) {
                Add("command-selection", "returned 0 but left " + name +
                                             " selected, which it did not orient: it deselects every other object "
                                             "of the selection");
            }
        }
        CommandCalls();
        if (std::count_if(calls_.begin(), calls_.end(),
                          [](const simhost::Call& call) { return call.operation == "GetSelectedArt"; }) > 1)
            Add("selection-once", "asked for the selection more than once: a command asks for it once");
        CommandOrder();
        if (sent_.result != 0) CommandFailure(now);
    }

    // The top-level object a command's call is about, by its place in the document, or -1.
    int ObjectOf(const simhost::Call& call) const
    {
        static const std::vector<std::string> kArtCalls = {"GetArtType",  "SetArtUserAttr", "GetArtFirstChild",
                                                           "GetTextPath", "GetTextMatrix",  "SetTextMatrix"};
        if (std::find(kArtCalls.begin(), kArtCalls.end(), call.operation) == kArtCalls.end()) return -1;
        std::string id = call.detail;
        if (call.operation == "SetArtUserAttr") {
            for (int k = 0; k < 2 && id.rfind(' ') != std::string::npos; ++k) id.resize(id.rfind(' '));
        }
        if (id.ends_with("/path")) id.resize(id.size() - 5);
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->id == id) return static_cast<int>(i);
        }
        return -1;
    }

    static bool IsDeselection(const simhost::Call& call)
    {
        return call.operation == "SetArtUserAttr" &&
               call.detail.ends_with(" " + std::to_string(kArtSelectedAttr) + " 0");
    }

    // Each selected object is deselected before anything else is called for it, in the selection's
    // order.
    void CommandOrder()
    {
        std::vector<bool> deselected(before_.objects.size(), false);
        int latest = -1;
        for (const simhost::Call& call : calls_) {
            const int object = ObjectOf(call);
            if (object < 0 || static_cast<std::size_t>(object) >= deselected.size() ||
                deselected[static_cast<std::size_t>(object)] ||
                !before_.objects[static_cast<std::size_t>(object)].selected)
                continue;
            const std::string name = "\"" + host_.document().Objects()[static_cast<std::size_t>(object)]->id + "\"";
            if (!IsDeselection(call)) {
                Add("command-order",
                    "called " + CallText(call) + " before deselecting " + name +
                        ": each selected object is deselected first",
                    CallText(call));
                return;
            }
            if (object < latest) {
                Add("command-order",
                    "deselected " + name + " after \"" +
                        host_.document().Objects()[static_cast<std::size_t>(latest)]->id +
                        "\", which comes later in the selection: the objects are taken in the selection's order",
                    CallText(call));
                return;
            }
            deselected[static_cast<std::size_t>(object)] = true;
            latest = object;
        }
    }

    // After a failure the command ends at once: the object it failed on stays deselected when its
    // deselection succeeded, and the selected objects after it are untouched.
    void CommandFailure(const Snapshot& now)
    {
        // The objects the command reached before the failure: every selected object is reached by its
        // deselection first, so one with no call before it had not been reached.
        std::vector<bool> reached(before_.objects.size(), false);
        const simhost::Call* cause = nullptr;
        for (const simhost::Call& call : calls_) {
            if (call.result != 0 && AnswerOf(call.operation) == Answer::Travels) {
                cause = &call;
                break;
            }
            const int object = ObjectOf(call);
            if (object >= 0 && static_cast<std::size_t>(object) < reached.size())
                reached[static_cast<std::size_t>(object)] = true;
        }
        if (cause == nullptr) return;  // result says so
        const int failed = ObjectOf(*cause);
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        for (std::size_t i = 0; i < before_.objects.size() && i < now.objects.size(); ++i) {
            const Snapshot::Object& b = before_.objects[i];
            const Snapshot::Object& a = now.objects[i];
            if (!b.selected || (reached[i] && static_cast<int>(i) != failed)) continue;
            const std::string name = "\"" + objects[i]->id + "\"";
            if (static_cast<int>(i) == failed) {
                if (!IsDeselection(*cause) && a.selected)
                    Add("command-failure",
                        "left " + name + " selected after " + CallText(*cause) + " failed for it with " +
                            CodeText(cause->result) + ": an object whose deselection succeeded stays deselected",
                        CallText(*cause), cause->result);
            } else if (!a.selected || a.matrix != b.matrix) {
                Add("command-failure",
                    std::string(!a.selected ? "deselected " : "changed ") + name + " after " + CallText(*cause) +
                        " failed with " + CodeText(cause->result) +
                        ": a failure ends the command at once, and the objects after it are untouched, still selected",
                    CallText(*cause), cause->result);
            }
        }
    }

    // The node behind a call's detail: a top-level object by its id, or a text path "ID/path".
    simhost::ArtNode* Named(const std::string& id) const
    {
        if (id.ends_with("/path")) {
            simhost::ArtNode* owner = host_.document().FindId(id.substr(0, id.size() - 5));
            return owner != nullptr ? owner->textPath : nullptr;
        }
        return host_.document().FindId(id);
    }

    void CommandCalls()
    {
        for (const simhost::Call& call : calls_) {
            if (call.operation == "GetTextPath") {
                simhost::ArtNode* node = Named(call.detail);
                if (node != nullptr && node->type != simhost::kTextArt)
                    Add("command-calls",
                        "asked for the text path of \"" + call.detail + "\", which is no text: other art is left alone",
                        CallText(call));
            } else if (call.operation == "GetTextMatrix" || call.operation == "SetTextMatrix") {
                simhost::ArtNode* node = Named(call.detail);
                if (node != nullptr && node->firstChild != nullptr)
                    Add("command-calls",
                        "called " + call.operation + " for \"" + call.detail +
                            "\", a text path with a child: such a path is left alone",
                        CallText(call));
            }
        }
    }

    // A message with nothing to do calls no function but the suites' acquisition and release, and
    // the failure's display when that fails.
    void NothingDone()
    {
        static const std::vector<std::string> kAlways = {"IsEqual", "AcquireSuite", "ReleaseSuite"};
        for (const simhost::Call& call : calls_) {
            if (std::find(kAlways.begin(), kAlways.end(), call.operation) != kAlways.end()) continue;
            if (sent_.result != 0 && std::find(kShowing.begin(), kShowing.end(), call.operation) != kShowing.end())
                continue;
            Add("message-unknown", "called " + CallText(call) + ", but the message has nothing to do", CallText(call));
            return;
        }
    }

    simhost::Host& host_;
    const SentMessage& sent_;
    const Snapshot& before_;
    std::vector<Finding>& out_;
    std::span<const simhost::Call> calls_;  // the message's calls in the host's log
};

}  // namespace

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

MessageKind KindOf(const std::string& caller, const std::string& selector)
{
    if (caller == kSPAccessCaller) {
        if (selector == kUnloadSelector) return MessageKind::Unload;
        if (selector == kReloadSelector) return MessageKind::Reload;
        return MessageKind::Unknown;
    }
    if (caller == kSPInterfaceCaller) {
        if (selector == kStartupSelector) return MessageKind::Startup;
        if (selector == kAboutSelector) return MessageKind::About;
        if (selector == kShutdownSelector) return MessageKind::Shutdown;
        return MessageKind::Unknown;
    }
    if (caller == kAIMenuCaller) {
        if (selector == kMenuGoSelector) return MessageKind::Go;
        if (selector == kMenuUpdateSelector) return MessageKind::Update;
    }
    return MessageKind::Unknown;
}

Snapshot Take(simhost::Host& host)
{
    Snapshot out;
    const std::vector<simhost::ArtNode*>& objects = host.document().Objects();
    out.objects.reserve(objects.size());
    for (const simhost::ArtNode* node : objects) {
        Snapshot::Object object{node->selected, {}};
        if (node->textPath != nullptr) object.matrix = Bits(node->textPath->matrix);
        out.objects.push_back(object);
    }
    out.globals = host.GlobalsWord();
    out.menuItems = ItemsAdded(host).size();
    out.dialogsShown = host.dialogs().Shown().size();

    return out;
}

std::vector<simhost::MenuItem*> ItemsAdded(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out;
    for (const simhost::MenuGroup& group : host.menus().Groups()) {
        for (simhost::MenuItem* item : host.menus().ItemsIn(group.name)) {
            if (item->plugin == host.Self()) out.push_back(item);
        }
    }
    return out;
}

std::vector<simhost::MenuItem*> CommandItems(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out = ItemsAdded(host);
    std::erase_if(out, [](const simhost::MenuItem* item) { return !item->submenu.empty(); });
    return out;
}

std::vector<simhost::MenuItem*> AngleItems(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out;
    for (simhost::MenuItem* top : host.menus().ItemsIn(simhost::MenuBar::kHostGroup)) {
        if (top->plugin != host.Self() || top->name != "Slewline" || top->submenu != "Slewline") continue;
        for (simhost::MenuItem* item : host.menus().ItemsIn(top->submenu)) {
            if (item->plugin == host.Self() && item->submenu.empty()) out.push_back(item);
        }
        break;
    }
    return out;
}

void CheckMessage(simhost::Host& host, const SentMessage& sent, const Snapshot& before, std::vector<Finding>& out)
{
    Checker(host, sent, before, out).Run();
}

}  // namespace checks
