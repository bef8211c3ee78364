// The simulated drawing host: loads the compiled plug-in, serves its suites and records what it did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/call_log.h"
#include "simhost/dialogs.h"
#include "simhost/document.h"
#include "simhost/faults.h"
#include "simhost/ledger.h"
#include "simhost/menus.h"
#include "simhost/module.h"
#include "simhost/released_tables.h"
#include "slewline/messages.h"

namespace simhost {

// How the host answers where a careful host and a hostile one differ.
enum class EmptySelection { NullHandle, EmptyArray };
// Which of a message's two names the host passes as a null pointer, as the contract allows.
enum class NullName { None, Caller, Selector };
// How a null name reads in the log and in a message's name.
inline constexpr const char* kNullNameText = "(null)";
enum class StringAnswer {
    Careful,          // at most maxLength - 1 bytes and a terminator
    Unterminated,     // the string's bytes up to maxLength, and no terminator
    SuccessUnwritten  // success, but nothing written
};

// One message the host sent and what the plug-in returned.
struct SentMessage {
    std::string caller;
    std::string selector;
    HostError result = 0;
    // The strings PluginMain was passed, which differ from the caller and selector in case when
    // the host's strings are lower case.
    std::string passedCaller;
    std::string passedSelector;
};

struct HostBehaviour {
    EmptySelection emptySelection = EmptySelection::NullHandle;
    StringAnswer strings = StringAnswer::Careful;
    // The count the selection query reports, whatever it holds; with it above the selection, the
    // array has that many entries, the rest null.
    std::optional<int32_t> selectionCount;
    std::optional<HostError> selectionFailure;  // the query hands out its handle, then fails with this
    bool nullSelectionArray = false;            // the selection handle leads to a null array
    bool moveSelectionArrays = false;           // every art call moves the arrays behind live handles
    // After the counted text, the number conversion leaves non-zero bytes up to the 256 a counted
    // string may take, as a host that formats into a buffer it reuses does.
    bool numberTextLeftovers = false;
    // The first acquisition of a suite already held succeeds with a null table, and only the first.
    bool nullWhenHeld = false;
    // Each message's record has a basic suite of its own, made unreadable once the message returns.
    bool freshBasic = false;
    int nullSuiteSkip = 0;                     // acquisitions of nullSuite answered as usual before the null one
    std::optional<std::string> numberText;     // what the number-to-text conversion writes, whatever the number
    std::optional<std::string> throwIn;        // this operation throws inside the host, as one out of memory does
    std::optional<std::string> nullSuite;      // acquiring this suite succeeds with a null table
    std::optional<float> numberFailureWrites;  // every text-to-number conversion writes this, then fails
    // What the contract leaves to the host, answered otherwise than the usual way:
    // the host's strings are its callers and selectors in lower case, and its IsEqual ignores case;
    bool caseBlindStrings = false;
    // a message of any caller but "AI Menu" gets a record of HostMessage's size alone;
    bool shortRecords = false;
    // every message but "Unload" and "Shutdown", the two that write the globals word, gets its
    // record in memory the plug-in cannot write;
    bool readOnlyRecords = false;
    // a failed AddMenuItem writes into *item an item the host never gives out;
    bool markFailedItems = false;
    // IsEqual answers this for equal strings, a flag that may be any nonzero value;
    int32_t equalAnswer = 1;
    // the record carries this many words of the host's own after the contract's fields;
    std::size_t recordExtraWords = 0;
    // GetItem answers only the items of these ids, and null for the others.
    std::optional<std::vector<int32_t>> itemsAnswered;
};

// A C++ exception that escaped the module's PluginMain: no exception may cross the entry point of a
// host of this interface, which is C, so a real host ends there. what() says what it was ("saying
// \"...\"", or "one that is no std::exception").
class ModuleThrew : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Host {
public:
    // Loads the plug-in (the .res beside it on Linux); throws LoadError with the loader's reason.
    explicit Host(const std::filesystem::path& module);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host serving the suite calls now: the one sending a message, else the newest. Hosts are
    // destroyed in the reverse order of their making.
    static Host& Active();

    // Sends one message the way the host does: a fresh record with the plug-in's globals word,
    // which the host keeps from whatever the plug-in left in it. Throws ModuleThrew when an
    // exception escapes the module, with the host no longer in the message. null passes one of the
    // names as a null pointer; its text is then kNullNameText wherever the message is named.
    HostError Send(const std::string& caller, const std::string& selector, MenuItemHandle item = nullptr,
                   NullName null = NullName::None);
    HostError Startup() { return Send(kSPInterfaceCaller, kStartupSelector); }
    HostError About() { return Send(kSPInterfaceCaller, kAboutSelector); }
    HostError Shutdown() { return Send(kSPInterfaceCaller, kShutdownSelector); }
    // Sends the message with no record (nullRecord), or with a record whose basic suite is null, as
    // a broken host might; the globals word is left as it was.
    HostError SendBroken(const std::string& caller, const std::string& selector, bool nullRecord);
    // "SP Access"/"Unload", then the module goes back to the loader.
    HostError Unload();
    // The module is loaded anew, then "SP Access"/"Reload".
    HostError Reload();
    // "AI Menu"/"AI Go" (or "AI Update") with the item that has this label; throws when none has.
    HostError Choose(const std::string& label);
    HostError Update(const std::string& label);

    PluginModule& module() { return module_; }
    PluginRef Self() const { return self_; }
    // Whether self is the reference the host passes in every message; any other is a misuse.
    bool IsSelf(PluginRef self, const char* function);
    void* GlobalsWord() const { return globalsWord_; }
    // Puts another value in the word the host keeps for the plug-in, as a host that loses it would.
    void SetGlobalsWord(void* word) { globalsWord_ = word; }

    CallLog& log() { return log_; }
    Faults& faults() { return faults_; }
    Ledger& ledger() { return ledger_; }
    TableCopies& tables() { return tables_; }
    // The suite calls that came from a thread other than the host's since the last time, which the
    // host refused; counts from 0 again.
    static int TakeForeignCalls();
    Document& document() { return document_; }
    MenuBar& menus() { return menus_; }
    DialogManager& dialogs() { return *dialogs_; }
    void UseDialogs(std::unique_ptr<DialogManager> dialogs) { dialogs_ = std::move(dialogs); }
    HostBehaviour& behaviour() { return behaviour_; }
    const HostBehaviour& behaviour() const { return behaviour_; }
    const std::vector<std::string>& Alerts() const { return alerts_; }
    void ClearAlerts() { alerts_.clear(); }
    // What went wrong inside the host itself while it served the plug-in: an exception a suite
    // function caught, a dialog template that did not decode. Each is one line for people.
    const std::vector<std::string>& Problems() const { return problems_; }
    // Problem k's rule of the checker (checks/rules.h): "host" for the host's own failures, or the
    // rule of the module's that it shows, such as a dialog template that does not decode.
    const std::string& ProblemRule(std::size_t k) const { return problemRules_.at(k); }
    void Problem(std::string text, std::string rule = "host")
    {
        problems_.push_back(std::move(text));
        problemRules_.push_back(std::move(rule));
    }
    void ClearProblems()
    {
        problems_.clear();
        problemRules_.clear();
    }
    // Turns the call log off (and on): benchmarks measure the plug-in, not the log.
    void Logging(bool on) { logging_ = on; }
    bool IsLogging() const { return logging_; }
    // Every message sent so far, in order; a call's message field counts into it from 1.
    const std::vector<SentMessage>& Sent() const { return sent_; }

    // Replaces a string list of the plug-in's resources: entries[i] is entry i (0 is the header).
    void ReplaceList(int32_t listId, std::vector<std::string> entries) { lists_[listId] = std::move(entries); }
    // Entry index of list listId: the replaced list, or string listId + index of the resources.
    std::optional<std::string> IndexString(int32_t listId, int32_t index) const;
    std::optional<std::vector<uint8_t>> DialogTemplateBytes(int32_t id) const;

    // Serves one suite call that answers with a code: logs it, fails it when a fault says so,
    // otherwise runs serve.
    template <class Answer>
    HostError Serve(const char* operation, std::string detail, Answer&& serve)
    {
        if (std::optional<HostError> fault = faults_.Check(operation, detail)) {
            Record(operation, std::move(detail), *fault, true);
            return *fault;
        }
        // Logged as it starts, so the calls made while it runs (a dialog's) follow it.
        std::size_t entry = log_.Calls().size();
        Record(operation, std::move(detail), 0, false);
        if (behaviour_.throwIn == operation) throw std::runtime_error(std::string(operation) + " ran out of memory");
        HostError result = serve();
        if (logging_) log_.SetResult(entry, result);
        return result;
    }
    // Logs a call that answers with no code.
    void Note(const char* operation, std::string detail) { Record(operation, std::move(detail), 0, false); }
    void Alert(std::string text) { alerts_.push_back(std::move(text)); }
    // Looks at the guard past every block and selection array handed out; a broken one is a
    // violation, found at where (a call's name).
    void CheckGuards(const std::string& where);
    // Whether IsEqual answers equal for the two strings: never for a null, and with the case of
    // ASCII letters ignored when the host's strings are its callers and selectors in lower case.
    bool SameStrings(const char* a, const char* b) const;
    // Whether text is the caller or the selector the host passed with the message being sent.
    bool IsSentString(const char* text) const
    {
        if (text == nullptr) return nullSent_;
        return text == sentCaller_ || text == sentSelector_;
    }
    // The last call logged, as people find it: "call 9 of AI Menu/AI Go".
    std::string CallPlace() const;
    // Adds a call to the log, in the message being sent.
    void Record(const char* operation, std::string detail, HostError result, bool injected);

private:
    MenuItem& ItemLabelled(const std::string& label);
    // Calls the module's entry point; an exception out of it is a ModuleThrew.
    HostError Enter(const char* caller, const char* selector, void* record);

    PluginModule module_;
    PluginRef self_;
    void* globalsWord_ = nullptr;
    CallLog log_;
    Faults faults_;
    Ledger ledger_;
    TableCopies tables_;
    Document document_;
    MenuBar menus_;
    std::unique_ptr<DialogManager> dialogs_;
    HostBehaviour behaviour_;
    std::vector<std::string> alerts_;
    std::vector<std::string> problems_;
    std::vector<std::string> problemRules_;
    std::vector<SentMessage> sent_;
    std::map<int32_t, std::vector<std::string>> lists_;
    bool logging_ = true;
    bool inMessage_ = false;
    const char* sentCaller_ = nullptr;
    const char* sentSelector_ = nullptr;
    bool nullSent_ = false;     // the message being sent has a null name
    Host* previous_ = nullptr;  // the host that served before this one was made
};

}  // namespace simhost
