/*
 * Walks a recorded session once, event by event, and reports where the host departed from the
 * contract or did something the contract gives a special answer for. A message is judged only when
 * it ends, because the host's IsEqual answers inside it decide which message the plug-in took it
 * for; a host call is judged at its return, matched with the call on top of a stack. Around this,
 * Reader keeps what must last from one message to the next: the life cycle state, the plug-in
 * reference, the globals word, and the menu items and suites handed out. Each finding names a rule
 * of the static table and comes out in line order.
 */
#include "replay/against_contract.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "record/call_values.h"
#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace replay {

// Findings hold pointers to these elements, so the table is built once and never changed. The
// first string of each rule is the id that Say passes to RuleOf; renaming one here means renaming
// it there too.
const std::vector<ContractRule>& ContractRules()
{
    // Each rule's words are quoted from its header as they stand there (tests/tools/replay_test.py
    // checks them).
    static const std::vector<ContractRule> rules = {
        // The messages.
        {"message-known", true, "A message outside the contract's list is answered with 0 and does nothing.",
         "messages.h",
         "Any other caller, or any other selector of these callers, is answered with 0 (or the failure of the "
         "suites' acquisition) and nothing is done."},
        {"message-record", true,
         "A message with no record or no basic suite is answered with kNoMessageRecord and does nothing.", "messages.h",
         "The plug-in answers a null basic (or a null message) with kNoMessageRecord and does nothing else."},
        {"is-equal", true, "IsEqual's answers are the host's own: it decides which strings are equal.", "messages.h",
         "The plug-in recognises them only through BasicSuite.IsEqual, so a host may pass any pointers to equal text"},
        {"message-self", false,
         "Every message passes the plug-in reference the first message of its life cycle passed.", "messages.h",
         "the host must pass the same value in every message."},
        {"message-globals", false,
         "Every message passes the globals word the last message left, null before the first.", "messages.h",
         "a word the host must keep for the plug-in from one message to the next and pass in every message (null "
         "before the first)."},
        // The life cycle.
        {"life-first", false, "After loading the module the first message is Startup (or an Unload, then a Reload).",
         "messages.h",
         "The life cycle, which the host must follow: 1. After loading the module, the first message is \"SP "
         "Interface\"/\"Startup\"."},
        {"life-reload", false, "After Unload the next message is Reload.", "messages.h",
         "load the module again and send \"Reload\" with the globals word as \"Unload\" left it before any other "
         "message."},
        {"life-startup", false,
         "After Shutdown the next message is a new Startup, or after a failed Shutdown another Shutdown.", "messages.h",
         "After a \"Shutdown\" that returned 0 the host must send nothing but a new \"Startup\"."},
        {"menu-item", false, "An \"AI Menu\" message names an item AddMenuItem handed out.", "messages.h",
         "Then, in any order and number: \"AI Menu\" messages for the items the plug-in added"},
        // The answers.
        {"acquire-table", false, "A suite acquisition that succeeds hands out a table, not null.", "suites.h",
         "On success the host must set *suite to a non-null table, valid until the matching ReleaseSuite."},
        {"acquire-served", true, "A failed suite acquisition, even of a suite served before, is the message's result.",
         "suites.h", "A failure is the message's result, and this follows, in this order: *suite is not read"},
        {"block", false, "AllocateBlock's success hands out a block, not null.", "suites.h",
         "On success *block must be at least size bytes of host memory"},
        {"selection", false, "GetSelectedArt's array holds at least its count of entries.", "suites.h",
         "the array must hold at least *count entries."},
        {"menu-item-null", false, "AddMenuItem's success hands out an item, not null.", "suites.h",
         "On success *item must be the new item, valid until the module is unloaded for good"},
        {"index-string", false, "GetIndexString writes at most maxLength bytes.", "suites.h",
         "at most maxLength bytes and a terminator when it fits within them"},
        {"real-to-string", false, "RealToString's success writes a decimal number.", "suites.h",
         "the host must write value as decimal text, a counted string."},
        {"modal-init", false, "A Modal that does not fail calls its dialog's init once.", "suites.h",
         "call init once with it before showing it"},
        {"modal-failed", true, "A Modal that fails without calling its dialog's init is answered as any failure.",
         "suites.h", "Returns the dialog's result or a host code; the result is not used."},
        {"user-data", false, "GetUserData answers the user data given to Modal.", "suites.h",
         "userData stays the caller's and is what GetUserData returns while the dialog runs."},
    };
    return rules;
}

namespace {

using nlohmann::json;

const ContractRule& RuleOf(std::string_view id)
{
    for (const ContractRule& rule : ContractRules())
        if (rule.id == id) return rule;
    // Reached only when an id in Say has no rule in the table, a mistake in this code and not in
    // the log, hence a logic_error.
    throw std::logic_error("no contract rule " + std::string(id));
}

struct Message {
    std::string caller;
    std::string selector;
};

const std::vector<Message>& ContractMessages()
{
// Turns each entry of the list in messages.h into a caller and selector pair, so the contract's
// messages are not listed a second time here.
#define CONTRACT_MESSAGE(caller, selector) {caller, selector},
    static const std::vector<Message> messages = {SLEWLINE_MESSAGES(CONTRACT_MESSAGE)};
#undef CONTRACT_MESSAGE
    return messages;
}

// An optional sign, digits and at most one point, with at least one digit on either side of it:
// -0.25, 5. and .5 pass, while an empty text, a lone sign or point, 1e5 and 1,5 do not.
bool IsDecimal(const std::string& text)
{
    std::size_t k = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    std::size_t digits = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++digits;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++digits;
    }
    return digits > 0 && k == text.size();
}

// A value that is not a string, such as a null caller, still yields text, so that a finding can
// name the message.
std::string Text(const json& value, std::size_t line)
{
    return value.is_string() ? Bytes(value, line) : std::string("(null)");
}

// A message from its line to its end: which of the contract's messages the plug-in took it for is
// known only from the host's IsEqual answers inside it.
struct OpenMessage {
    // Points into the log's events, which must outlive the reading.
    const Event* event = nullptr;
    std::string caller;
    std::string selector;
    // IsEqual's answers in it: whether the host counted the two strings equal.
    std::map<std::pair<std::string, std::string>, bool> equal;
    bool itemRead = false;  // the item the record names, from the message line or an IsEqual return
    json item;
    // The finding about an item is placed on the line where the item was read, which may be an
    // IsEqual return and not the message's own line.
    std::size_t itemLine = 0;
};

// Meant for a single Read: the state is never reset and the findings are moved out at the end.
class Reader {
public:
    explicit Reader(const SessionLog& log) : log_(log) {}

    std::vector<ContractFinding> Read()
    {
        for (const Event& event : log_.events) {
            if (event.at == "message") {
                // A message whose end was not recorded is closed by the next message or, after the
                // loop, by the end of the log. Finish then has no result and no new globals word
                // to go by.
                if (open_) Finish(nullptr);
                Begin(event);
            } else if (event.at == "message end") {
                if (open_) Finish(&event);
            } else if (event.at == "call") {
                // A stack, because a call can lead to a callback in which the plug-in calls the
                // host again before the first call returns.
                calls_.push_back(&event);
                if (event.value["function"] == "ADMDialogSuite.Modal" && event.value["args"].size() == 6) {
                    // Taken at the call and not at the return, since the GetUserData answers to
                    // compare with it come while Modal is still open.
                    dataOfModal_ = event.value["args"][5];
                    inits_ = 0;
                }
            } else if (event.at == "return") {
                Return(event);
            } else if (event.at == "callback") {
                // The init counts only while Modal is the innermost open call.
                if (!calls_.empty() && calls_.back()->value["function"] == "ADMDialogSuite.Modal" &&
                    event.value["function"] == record::kDialogInitName) {
                    ++inits_;
                }
            }
        }
        if (open_) Finish(nullptr);
        std::vector<ContractFinding> findings;
        for (auto& [line, finding] : findings_) findings.push_back(std::move(finding));
        return findings;
    }

private:
    void Say(std::size_t line, const char* rule, const std::string& text)
    {
        findings_.emplace(line, ContractFinding{line, &RuleOf(rule), text});
    }

    void Begin(const Event& event)
    {
        open_.emplace();
        open_->event = &event;
        open_->caller = Text(event.value["caller"], event.line);
        open_->selector = Text(event.value["selector"], event.line);
        if (event.value.contains("menuItem")) {
            open_->itemRead = true;
            open_->item = event.value["menuItem"];
            open_->itemLine = event.line;
        }
        // Calls the last message left without a return must not be paired with returns of this
        // one.
        calls_.clear();
    }

    // Whether the plug-in took the text for its name: by the host's IsEqual answer when the plug-in
    // asked, by the bytes when it did not get that far (a null basic suite, a failed acquisition).
    bool Equal(const std::string& text, const std::string& name) const
    {
        // The pair is looked up in one order only, the message's text first and the contract's
        // name second, as the plug-in must have passed them to IsEqual.
        const auto answer = open_->equal.find({text, name});
        return answer == open_->equal.end() ? text == name : answer->second;
    }

    // The contract's message the plug-in took this one for.
    std::optional<Message> Identity() const
    {
        // The first match in the contract's order wins, should the host's answers fit several
        // messages.
        for (const Message& message : ContractMessages())
            if (Equal(open_->caller, message.caller) && Equal(open_->selector, message.selector)) return message;
        return std::nullopt;
    }

    // Judges the open message against the rules on messages and the life cycle, then moves the
    // state on. end is null when no end was recorded. The checks come before the changes of
    // state_, since they ask whether the message was allowed in the state it arrived in.
    void Finish(const Event* end)
    {
        const Event& event = *open_->event;
        const json& value = event.value;
        const std::string name = open_->caller + "/" + open_->selector;
        const std::optional<Message> identity = Identity();
        // Copied before word_ takes the word this message left, because the check below needs the
        // one from before. word_ is updated ahead of the early returns, so a message without a
        // basic suite still hands its word on.
        const json lastWord = word_;
        if (end != nullptr && end->value.contains("globals")) word_ = end->value["globals"];
        // Such a message, like one without a basic suite, does nothing in the plug-in, so it is
        // spared the other rules and leaves the life cycle where it was.
        if (value.contains("record") && value["record"].is_null()) {
            Say(event.line, "message-record", "the host sent " + name + " with no message record");
            open_.reset();
            return;
        }
        if (value.value("basic", json()).is_null()) {
            Say(event.line, "message-record", name + " came with no basic suite");
            open_.reset();
            return;
        }
        // No return here: an unknown message still has to pass the right reference and globals
        // word and to respect the life cycle.
        if (!identity) {
            Say(event.line, "message-known",
                "the host sent " + name + ", none of the contract's messages (the plug-in answers it with 0)");
        }
        auto is = [&identity](const char* caller, const char* selector) {
            return identity && identity->caller == caller && identity->selector == selector;
        };
        const bool startup = is(kSPInterfaceCaller, kStartupSelector);
        const bool unload = is(kSPAccessCaller, kUnloadSelector);
        const bool reload = is(kSPAccessCaller, kReloadSelector);
        const bool shutdown = is(kSPInterfaceCaller, kShutdownSelector);
        // A new life cycle may come from a new host: its reference is its own.
        const bool newCycle = startup && state_ != State::Running;
        const json self = value.value("self", json());
        // self_ is null until a message has passed a reference. After a mismatch it keeps the old
        // value, so later messages are still compared with the first one.
        if (newCycle || self_.is_null()) {
            self_ = self;
        } else if (self != self_) {
            Say(event.line, "message-self",
                name + " passed the plug-in reference " + self.dump() + " where the first message passed " +
                    self_.dump());
        }
        const json globals = value.value("globals", json());
        // word_ starts as null, so the very first message must pass null. A Startup that begins a
        // new cycle may pass either null or the word left before.
        if (globals != lastWord && !(newCycle && globals.is_null())) {
            Say(event.line, "message-globals",
                name + " passed the globals word " + globals.dump() + " where the last message left " +
                    lastWord.dump());
        }
        // One chain, so a message gets at most one life cycle finding. Startup, Unload, Reload,
        // Shutdown takes state_ from Loaded through Running, Unloaded and Running again to
        // ShutDown without any.
        if (state_ == State::Unloaded && !reload) {
            Say(event.line, "life-reload", "after \"Unload\" the host sent " + name + " before \"Reload\"");
            // Said once: the messages after it are read as if the host had sent "Reload".
            state_ = unloadedFrom_;
        } else if (state_ == State::Loaded && !startup && !unload) {
            Say(event.line, "life-first", "the host sent " + name + " before \"Startup\"");
        } else if (state_ == State::ShutDown && !startup && !(shutdown && shutdownFailed_)) {
            Say(event.line, "life-startup", "the host sent " + name + " after \"Shutdown\"");
        }
        // A null item is passed over. Items are compared by their JSON text, and items_ is kept
        // for the whole log, so an item from an earlier life cycle still counts as handed out.
        if (identity && identity->caller == kAIMenuCaller && open_->itemRead && !open_->item.is_null() &&
            !items_.contains(open_->item.dump())) {
            Say(open_->itemLine, "menu-item",
                name + " names the item " + open_->item.dump() + ", which AddMenuItem never handed out");
        }
        if (startup) state_ = State::Running;
        if (shutdown) {
            // A failed "Shutdown" may be sent again.
            state_ = State::ShutDown;
            // A missing end or result counts as success, after which only a Startup may follow.
            shutdownFailed_ = end != nullptr && end->value.value("result", json(0)) != 0;
        }
        // The condition keeps Unloaded out of unloadedFrom_, which must name a state that Reload
        // can return to.
        if (unload && state_ != State::Unloaded) {
            unloadedFrom_ = state_;
            state_ = State::Unloaded;
        }
        // Unloading does not restart the life cycle: after an Unload and Reload straight from
        // Loaded, Startup is still expected. A Reload in any other state changes nothing.
        if (reload && state_ == State::Unloaded) state_ = unloadedFrom_;
        open_.reset();
    }

    void IsEqual(const Event& event, const json& args, const json& result)
    {
        // Null pointers and odd results are not judged, as there are no two texts to compare.
        if (args.size() != 2 || !args[0].is_string() || !args[1].is_string() || !result.is_number_integer()) return;
        const bool answered = result != 0;
        if (open_) {
            // emplace keeps the first answer for a pair; a different answer later in the same
            // message does not change what Equal sees.
            open_->equal.emplace(std::make_pair(Bytes(args[0], event.line), Bytes(args[1], event.line)), answered);
            // The message line may lack the item; the first IsEqual return that carries one then
            // supplies it, and later ones are ignored.
            if (!open_->itemRead && event.value.contains("menuItem")) {
                open_->itemRead = true;
                open_->item = event.value["menuItem"];
                open_->itemLine = event.line;
            }
        }
        // Compares the host's answer with plain equality of the texts. If IsEqual("startup",
        // "Startup") returns 1, this is reported, and Equal will take the message for Startup all
        // the same.
        if (answered != (args[0] == args[1])) {
            Say(event.line, "is-equal",
                "IsEqual(" + args[0].dump() + ", " + args[1].dump() + ") answered " + result.dump() +
                    ": the host counts these strings " + (answered ? "equal" : "unequal"));
        }
    }

    void Return(const Event& event)
    {
        if (calls_.empty()) return;
        const Event& call = *calls_.back();
        // Popped before the names are compared, so a return that does not fit its call uses that
        // call up and neither is judged.
        calls_.pop_back();
        const json& function = event.value["function"];
        if (call.value["function"] != function) return;
        const json& args = call.value["args"];
        const json result = event.value.value("result", json());
        const json out = event.value.value("out", json());
        // A missing result is JSON null, which does not equal 0, so it never counts as success.
        const bool success = result == 0;
        if (function == "BasicSuite.IsEqual") {
            IsEqual(event, args, result);
        } else if (function == "BasicSuite.AcquireSuite" && args.size() == 3) {
            const std::string suite = Text(args[0], call.line) + " version " + args[1].dump();
            // out has one entry for each argument, so out[2] is what the host stored through the
            // third one; a missing entry is treated like null.
            if (success && (out.size() != 3 || out[2].is_null())) {
                Say(event.line, "acquire-table", "AcquireSuite(" + suite + ") succeeded with a null table");
            } else if (success) {
                // The key holds name and version together, so another version of the same suite
                // counts as a different one.
                served_.insert(suite);
            } else {
                // Each failed acquisition is reported; served_ only adds the remark that the suite
                // had been available.
                Say(event.line, "acquire-served",
                    "AcquireSuite(" + suite + ") failed with " + result.dump() +
                        (served_.contains(suite) ? ", a suite the host served before" : ""));
            }
        } else if (function == "BlocksSuite.AllocateBlock" && success && (out.size() != 3 || out[2].is_null())) {
            Say(event.line, "block", "AllocateBlock succeeded with a null block");
        } else if (function == "MatchingArtSuite.GetSelectedArt" && success && out.size() == 2) {
            // Tells a null array pointer, out[0], from an array with too few entries: a count of 5
            // with 3 entries logged is reported, unless arrayCut says that the log itself left
            // some out.
            const json array = event.value.value("array", json());
            // A null array is an empty selection; an array the proxy cut held its count.
            if (out[1].is_number_integer() && !out[0].is_null() && array.is_array() &&
                !event.value.contains("arrayCut") && static_cast<int64_t>(array.size()) < out[1].get<int64_t>()) {
                Say(event.line, "selection",
                    "GetSelectedArt's array holds " + std::to_string(array.size()) + " entries, fewer than its count " +
                        out[1].dump());
            }
        } else if (function == "MenuSuite.AddMenuItem" && success && out.size() == 5) {
            if (out[4].is_null()) Say(event.line, "menu-item-null", "AddMenuItem succeeded with a null item");
            // A null item is stored as the text null, which matches nothing later because Finish
            // skips null items.
            items_.insert(out[4].dump());
        } else if (function == "ADMBasicSuite.GetIndexString" && success && out.size() == 5 && out[3].is_string() &&
                   args.size() == 5 && args[4].is_number_integer()) {
            const std::size_t written = Bytes(out[3], event.line).size();
            // Exactly maxLength bytes are allowed: with 8, a text of 8 bytes passes and one of 9
            // is reported.
            if (static_cast<int64_t>(written) > args[4].get<int64_t>()) {
                Say(event.line, "index-string",
                    "GetIndexString wrote " + std::to_string(written) + " bytes, more than its maxLength " +
                        args[4].dump());
            }
        } else if (function == "UserSuite.RealToString" && success && out.size() == 3 && out[2].is_string()) {
            if (!IsDecimal(Bytes(out[2], event.line))) {
                Say(event.line, "real-to-string", "RealToString wrote " + out[2].dump() + ", not a decimal number");
            }
        } else if (function == "ADMDialogSuite.Modal") {
            // More than one init is reported whatever the result. With none, the result decides
            // between the two rules, and exactly one init gives no finding.
            if (inits_ > 1) {
                Say(event.line, "modal-init",
                    "Modal called the dialog's init " + std::to_string(inits_) + " times, not once");
            } else if (inits_ == 0 && success) {
                Say(event.line, "modal-init", "Modal returned 0 without calling the dialog's init");
            } else if (inits_ == 0) {
                Say(event.line, "modal-failed",
                    "Modal returned " + result.dump() + " without calling the dialog's init");
            }
            inits_ = 0;
            // Back to null, so that a GetUserData after the dialog has closed is not compared with
            // its data. A Modal given null user data is not checked either, since null stands for
            // no dialog here.
            dataOfModal_ = json();
        } else if (function == "ADMDialogSuite.GetUserData" && args.size() == 1 && !dataOfModal_.is_null() &&
                   result != dataOfModal_) {
            Say(event.line, "user-data",
                "GetUserData answered " + result.dump() + ", not the user data " + dataOfModal_.dump() +
                    " Modal was given");
        }
    }

    // Loaded means no Startup yet. Unloaded is a pause and not a stage of its own, which is why
    // unloadedFrom_ remembers the state under it.
    enum class State { Loaded, Running, Unloaded, ShutDown };

    const SessionLog& log_;
    // By line; those of one line in the order they were found.
    std::multimap<std::size_t, ContractFinding> findings_;
    std::optional<OpenMessage> open_;
    std::vector<const Event*> calls_;
    json self_;
    json word_;  // the word the last message left, which the next must pass
    State state_ = State::Loaded;
    State unloadedFrom_ = State::Loaded;
    bool shutdownFailed_ = false;  // the last "Shutdown" returned a failure
    std::set<std::string> items_;
    std::set<std::string> served_;
    int inits_ = 0;
    json dataOfModal_;
};

}  // namespace

// The findings hold their own text and pointers to the static rules, so they stay valid after the
// Reader is gone, and do not refer to log.
std::vector<ContractFinding> CompareWithContract(const SessionLog& log) { return Reader(log).Read(); }

}  // namespace replay
