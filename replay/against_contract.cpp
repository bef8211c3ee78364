/*
 * Checks the host's half of a session log in one pass and collects a finding wherever the host
 * departs from the contract. Reader takes the events in log order: a message is held against the
 * contract's list and against the state that earlier messages left, and a return is paired with
 * the latest open call, whose arguments say what the answer should look like. A finding does not
 * stop the pass. Order matters throughout, because the globals word, the life cycle, the menu
 * items and Modal's user data all come from lines read before.
 */
#include "replay/against_contract.h"

#include <map>
#include <set>

#include "record/call_values.h"
#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace replay {

namespace {

using nlohmann::json;

// Inside Reader a method of the same name hides this type, so the loop there takes its rows as
// auto.
struct Message {
    std::string caller;
    std::string selector;
};

// Built once, at the first call, from the contract's macro list, so a pair added to
// SLEWLINE_MESSAGES is known here without a change to this code.
const std::vector<Message>& ContractMessages()
{
#define CONTRACT_MESSAGE(caller, selector) {caller, selector},
    static const std::vector<Message> messages = {SLEWLINE_MESSAGES(CONTRACT_MESSAGE)};
#undef CONTRACT_MESSAGE
    return messages;
}

struct Suite {
    std::string name;
    int32_t version;
};

const std::vector<Suite>& ContractSuites()
{
// The row name is dropped: a suite in the log is recognised by its name and version together.
#define CONTRACT_SUITE(row, name, version) {name, version},
    static const std::vector<Suite> suites = {SLEWLINE_SUITES(CONTRACT_SUITE)};
#undef CONTRACT_SUITE
    return suites;
}

// Good for one Read: the findings are moved out and the state is not reset. The log is held by
// reference and calls_ points into its events, so the log must outlive the reader unchanged.
class Reader {
public:
    explicit Reader(const SessionLog& log) : log_(log) {}

    std::vector<ContractFinding> Read()
    {
        for (const Event& event : log_.events) {
            if (event.at == "message") {
                Message(event);
            } else if (event.at == "message end") {
                MessageEnd(event);
            } else if (event.at == "call") {
                calls_.push_back(&event);
                // The sixth argument of Modal is the user data that GetUserData has to answer with
                // while the dialog runs. The count of init calls starts again for this dialog.
                if (event.value["function"] == "ADMDialogSuite.Modal" && event.value["args"].size() == 6) {
                    dataOfModal_ = event.value["args"][5];
                    inits_ = 0;
                }
            } else if (event.at == "return") {
                Return(event);
            } else if (event.at == "callback") {
                // An init callback counts only while Modal is the innermost open call. Calls the
                // module makes inside a callback are pushed above Modal and popped at their
                // return, so Modal is on top again for the next callback.
                if (!calls_.empty() && calls_.back()->value["function"] == "ADMDialogSuite.Modal" &&
                    event.value["function"] == record::kDialogInitName) {
                    ++inits_;
                }
            }
        }
        return std::move(findings_);
    }

private:
    void Say(const Event& event, const char* rule, const std::string& text)
    {
        findings_.push_back({event.line, rule, text});
    }

    // A value that is not a string, null included, reads as "(null)", so that a finding can still
    // name the message.
    static std::string Text(const json& value, std::size_t line)
    {
        return value.is_string() ? Bytes(value, line) : std::string("(null)");
    }

    void Message(const Event& event)
    {
        const json& value = event.value;
        const std::string caller = Text(value["caller"], event.line);
        const std::string selector = Text(value["selector"], event.line);
        const std::string name = caller + "/" + selector;
        bool known = false;
        // Caller and selector must match in the same row: a listed caller with a selector listed
        // only under another caller is unknown.
        for (const auto& message : ContractMessages())
            known = known || (message.caller == caller && message.selector == selector);
        if (!known) {
            Say(event, "message-known",
                "the host sent " + name + ", which the contract does not list (the plug-in answers it with 0)");
        }
        // A line without the key counts as a message with a record; only an explicit null ends
        // here. The life cycle and the open calls then stay as they were.
        if (value.contains("record") && value["record"].is_null()) {
            Say(event, "message-record", "the host sent " + name + " with no message record");
            return;
        }
        if (value.value("basic", json()).is_null()) Say(event, "message-basic", name + " came with no basic suite");
        const json self = value.value("self", json());
        // A new life cycle may come from a new host: its reference is its own.
        if (caller == kSPInterfaceCaller && selector == kStartupSelector && state_ != State::Running) self_ = json();
        // Null stands for no reference seen yet, so the first one that is not null becomes the
        // measure for later messages.
        if (self_.is_null()) {
            self_ = self;
        } else if (self != self_) {
            Say(event, "message-self",
                name + " passed the plug-in reference " + self.dump() + " where the first message passed " +
                    self_.dump());
        }
        const json globals = value.value("globals", json());
        // A "Startup" from a state other than Running may bring a null word although the last
        // message left one. If that was "block#1", null is accepted here and reported for other
        // messages.
        const bool newCycle = caller == kSPInterfaceCaller && selector == kStartupSelector && state_ != State::Running;
        if (globals != word_ && !(newCycle && globals.is_null())) {
            Say(event, "message-globals",
                name + " passed the globals word " + globals.dump() + " where the last message left " + word_.dump());
        }
        // The life cycle.
        const bool access = caller == kSPAccessCaller;
        if (state_ == State::Unloaded && !(access && selector == kReloadSelector)) {
            Say(event, "life-reload", "after \"Unload\" the host sent " + name + " before \"Reload\"");
        }
        const bool startup = caller == kSPInterfaceCaller && selector == kStartupSelector;
        // Loaded admits "Startup" and the access caller's "Unload"; ShutDown admits "Startup"
        // alone.
        if ((state_ == State::Loaded && !startup && !(access && selector == kUnloadSelector)) ||
            (state_ == State::ShutDown && !startup)) {
            Say(event, "life-startup",
                "the host sent " + name + (state_ == State::Loaded ? " before \"Startup\"" : " after \"Shutdown\""));
        }
        // Items are compared as dumped JSON, quotes included, so this check and the insert in
        // Return must keep the same form.
        if (caller == kAIMenuCaller && value.contains("menuItem") && !value["menuItem"].is_null() &&
            !items_.contains(value["menuItem"].dump())) {
            Say(event, "menu-item",
                name + " names the item " + value["menuItem"].dump() + ", which AddMenuItem never handed out");
        }
        // The state moves only after the checks above, which judge the message by the state it
        // arrived in.
        if (caller == kSPInterfaceCaller && selector == kStartupSelector) state_ = State::Running;
        if (caller == kSPInterfaceCaller && selector == kShutdownSelector) state_ = State::ShutDown;
        if (access && selector == kUnloadSelector) state_ = State::Unloaded;
        if (access && selector == kReloadSelector && state_ == State::Unloaded) state_ = State::Running;
        // A call that never got its return must not be paired with a return of this message.
        calls_.clear();
    }

    void MessageEnd(const Event& event)
    {
        // Without a globals key, the word left earlier remains the one the next message must pass.
        if (event.value.contains("globals")) word_ = event.value["globals"];
    }

    void Return(const Event& event)
    {
        // Calls nest through callbacks, so a return belongs to the latest open call. The arguments
        // come from the call's line, the function name and the answers from the return's. A return
        // with no open call is passed over.
        if (calls_.empty()) return;
        const Event& call = *calls_.back();
        calls_.pop_back();
        const std::string function = event.value["function"].get<std::string>();
        const json& args = call.value["args"];
        const json result = event.value.value("result", json());
        const json out = event.value.value("out", json());
        // A missing result is JSON null, which does not equal 0, so it is no success.
        const bool success = result == 0;
        if (function == "BasicSuite.AcquireSuite" && args.size() == 3 && args[0].is_string()) {
            const std::string suite = Bytes(args[0], call.line);
            // The table is the third out-parameter; a missing list has size 0 and counts as a null
            // table.
            if (success && (out.size() != 3 || out[2].is_null())) {
                Say(event, "acquire-table", "AcquireSuite(" + suite + ") succeeded with a null table");
            }
            bool listed = false;
            // A refusal is a finding only for a name and version the contract lists.
            for (const Suite& row : ContractSuites()) listed = listed || (row.name == suite && args[1] == row.version);
            if (listed && !success) {
                Say(event, "acquire-served",
                    "the host does not serve " + suite + " version " + args[1].dump() + " (" + result.dump() + ")");
            }
        } else if (function == "BasicSuite.IsEqual" && args.size() == 2 && args[0].is_string() && args[1].is_string()) {
            const bool equal = args[0] == args[1];
            if (result.is_number_integer() && (result != 0) != equal) {
                Say(event, "is-equal",
                    "IsEqual(" + args[0].dump() + ", " + args[1].dump() + ") answered " + result.dump() +
                        (equal ? ", not equal" : ", equal") + ": the host compares otherwise than byte for byte");
            }
        } else if (function == "BlocksSuite.AllocateBlock" && success && (out.size() != 3 || out[2].is_null())) {
            Say(event, "block", "AllocateBlock succeeded with a null block");
        } else if (function == "MatchingArtSuite.GetSelectedArt" && success && out.size() == 2) {
            const json array = event.value.value("array", json());
            const json cutAt = event.value.value("arrayCut", json(0));
            const int64_t cut = cutAt.is_number_integer() ? cutAt.get<int64_t>() : 0;
            // A short array is a finding only when the log has no arrayCut, which marks entries
            // the log itself left out. A count of 5 with 3 entries and no arrayCut is reported.
            if (out[1].is_number_integer() && out[1].get<int64_t>() > 0 && !out[0].is_null() &&
                (!array.is_array() || static_cast<int64_t>(array.size()) + cut < out[1].get<int64_t>())) {
                if (!event.value.contains("arrayCut"))
                    Say(event, "selection",
                        "GetSelectedArt's array holds fewer entries than its count " + out[1].dump());
            }
        } else if (function == "MenuSuite.AddMenuItem" && success && out.size() == 5) {
            if (out[4].is_null()) Say(event, "menu-item", "AddMenuItem succeeded with a null item");
            items_.insert(out[4].dump());
        } else if (function == "ADMBasicSuite.GetIndexString" && success && out.size() == 5 && out[3].is_string() &&
                   args.size() == 5 && args[4].is_number_integer()) {
            if (static_cast<int64_t>(Bytes(out[3], event.line).size()) > args[4].get<int64_t>()) {
                Say(event, "index-string", "GetIndexString wrote more than its maxLength " + args[4].dump() + " bytes");
            }
        } else if (function == "UserSuite.RealToString" && success && out.size() == 3 && out[2].is_string()) {
            const std::string text = Bytes(out[2], event.line);
            // "-12" and "7" pass; "1.5", "1e3" and an empty text are reported.
            if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) {
                Say(event, "real-to-string", "RealToString wrote " + out[2].dump() + ", not a decimal number");
            }
        } else if (function == "ADMDialogSuite.Modal") {
            // Checked at the return, since the init callbacks lie between Modal's call and its
            // return.
            if (inits_ != 1) {
                Say(event, "modal-init",
                    "Modal called the dialog's init " + std::to_string(inits_) + " times, not once");
            }
            inits_ = 0;
        } else if (function == "ADMDialogSuite.GetUserData" && args.size() == 1 && !dataOfModal_.is_null() &&
                   result != dataOfModal_) {
            Say(event, "user-data", "GetUserData answered " + result.dump() + ", not the user data Modal was given");
        }
        // The dialog is over, so later answers of GetUserData are not held against its data.
        if (function == "ADMDialogSuite.Modal") dataOfModal_ = json();
    }

    enum class State { Loaded, Running, Unloaded, ShutDown };

    const SessionLog& log_;
    std::vector<ContractFinding> findings_;
    std::vector<const Event*> calls_;
    json self_;
    // The word at the last message end that gave one. Null until then, so a first message with a
    // null word fits.
    json word_;
    State state_ = State::Loaded;
    // Kept for the whole log, across later life cycles too.
    std::set<std::string> items_;
    int inits_ = 0;
    json dataOfModal_;
};

}  // namespace

std::vector<ContractFinding> CompareWithContract(const SessionLog& log) { return Reader(log).Read(); }

}  // namespace replay
