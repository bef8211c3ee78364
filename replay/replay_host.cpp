/*
 * Runs a plug-in module against a recorded session log, with this code in the host's place. Run
 * walks the log and sends each message line to the module's entry; the module's suite calls come
 * back through global function tables into OnCall, which compares them with the log's next line
 * and answers from the return line. Both sides advance one shared cursor, so lines must be
 * consumed in the log's order, callbacks included. Two maps tie the log's ids to pointers of this
 * process. The first difference, log end or log fault stops the comparison. The tables and
 * gReplayer are global, so one replay can run at a time.
 */
#include "replay/replay_host.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "record/call_values.h"
#include "replay/value_types.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace replay {

namespace {

using nlohmann::json;
using record::FunctionId;
using record::Kind;
// A value's type where the report knows it, or null.
using Type = const ValueType*;
// Show takes its type by pointer, so the type it passes down for the elements of a matrix needs an
// object with an address.
constexpr ValueType kRealType = ValueType::kReal;

// The answer to every call once the replay has stopped ("RPL!"): the module is run to the end of
// its message, and nothing it does is compared.
constexpr HostError kReplayStopped = 0x52504C21;

// The memory a block of the log stands for when the module did not say its size (a globals word
// of a log that begins after "Startup").
constexpr std::size_t kBlockBytes = 4096;
// The most entries a selection of the log is given, and the most memory the replay hands out for
// the log's blocks, selections and handles in all: a log may claim anything, the replay stays
// within these.
constexpr int64_t kMostSelected = 1 << 20;
// Spend checks its running total against this and prints it in MiB, shifting right by 20, so the
// value should stay a whole number of MiB.
constexpr std::size_t kMostMemory = std::size_t{256} << 20;

// The answer to a call once the replay has stopped: kReplayStopped, or null for a function that
// answers with a pointer.
template <class Result>
Result Stop()
{
    // The choice is made at compile time because an instantiation with a pointer Result could not
    // return the numeric kReplayStopped.
    if constexpr (std::is_pointer_v<Result>) {
        return nullptr;
    } else {
        return kReplayStopped;
    }
}

// The part of an id before its '#': "block#3" gives "block". Without a '#', find answers npos and
// the whole text is the kind.
std::string KindOf(const std::string& id) { return id.substr(0, id.find('#')); }

// Replays one log; its suite functions reach it through gReplayer.
class Replayer;
// Set by Replay while Run is working and null otherwise. The suite functions are plain function
// pointers with no argument for an object, so this is their way back to the replay.
Replayer* gReplayer = nullptr;

// One table for each suite type, in static storage: its members start null and its address stays
// valid after a Replayer is gone, so a module that keeps a suite pointer does not hold a dangling
// one.
template <class Table>
Table gTable;
// Acquired-only suites: a table no function of which is called.
SuiteSlot gAcquiredOnly[128];

// The module's arguments as the log writes them, through the ids this replay bound. A pointer the
// replay has not seen is written {"pointer": K}, the K-th of unknown, for Match to bind.
class JsonSink {
public:
    // Both ids and unknown are kept by reference and must outlive the sink. Id appends to unknown,
    // so the caller clears it before a new call is written.
    JsonSink(const std::map<const void*, std::string>& ids, std::vector<const void*>& unknown, int logPointerBytes)
        : ids_(ids), unknown_(unknown), logPointerBytes_(logPointerBytes)
    {
    }
    void Null() { Put(nullptr); }
    void Number(int64_t value) { Put(value); }
    void Size(uint64_t value)
    {
        // A size is compared in pointers when the log comes from a host of another pointer width.
        const auto native = static_cast<uint64_t>(sizeof(void*));
        const auto logged = static_cast<uint64_t>(logPointerBytes_);
        // With 8-byte pointers here and a 4-byte log, 24 becomes 24 / 8 * 4 = 12, the size of the
        // same three pointers there. A size that is no multiple of the native width, such as 10,
        // is compared as it stands.
        Put(native != logged && value % native == 0 ? value / native * logged : value);
    }
    void Bits(uint32_t bits)
    {
        // Eight digits and the terminator. The padding to eight matters, since HexBits refuses any
        // other length; 1.0 is written "3f800000".
        char text[9];
        (void)std::snprintf(text, sizeof text, "%08x", bits);
        Put(std::string(text));
    }
    void Text(const unsigned char* bytes, std::size_t size)
    {
        // Bytes from 0x80 up are written as the two-byte UTF-8 form of the code point with the
        // same number, so the JSON text is valid whatever the module's encoding: 0xE9 becomes 0xC3
        // 0xA9. No two byte strings give the same text, so nothing is lost to the comparison.
        std::string text;
        for (std::size_t k = 0; k < size; ++k) {
            const unsigned char byte = bytes[k];
            if (byte < 0x80) {
                text.push_back(static_cast<char>(byte));
            } else {
                text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
        Put(text);
    }
    void CString(const char* text) { Text(reinterpret_cast<const unsigned char*>(text), std::strlen(text)); }
    void Word(const char* word) { Put(std::string(word)); }
    void Id(const void* pointer, Kind kind)
    {
        if (pointer == nullptr) {
            Null();
            return;
        }
        // A pointer with an id is written as that id, so the comparison works on the log's names
        // and not on addresses, which differ from run to run.
        auto found = ids_.find(pointer);
        // The plug-in's own data is matched by where it is passed, not by its address.
        if (found != ids_.end() && (kind != record::kData || KindOf(found->second) != "data")) {
            Put(found->second);
            return;
        }
        // The size is read before the push below, so K is the index this pointer gets in unknown_,
        // where Match looks it up.
        Put(json{{"pointer", unknown_.size()}});
        unknown_.push_back(pointer);
    }
    void BeginArray() { Open(json::array()); }
    void EndArray() { Close(); }
    void BeginObject() { Open(json::object()); }
    // Held until the next Put or Open inside the object, which stores its value under this key.
    void Key(const char* key) { key_ = key; }
    void EndObject() { Close(); }

    // Moves the finished value out, so a sink serves for one value; OnCall and Send make a new one
    // each time.
    json Take() { return std::move(root_); }

private:
    // Places a value where the writing stands: as the root when no container is open, at the end
    // of an open array, or under the last key of an open object.
    void Put(json value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
        } else if (stack_.back()->is_array()) {
            stack_.back()->push_back(std::move(value));
        } else {
            (*stack_.back())[key_] = std::move(value);
        }
    }
    // Places an empty container as Put would and makes it the innermost one. The stack holds
    // pointers into the tree; they stay valid because nothing is added to a parent array, which
    // could move its elements, until the child is closed.
    void Open(json container)
    {
        if (stack_.empty()) {
            root_ = std::move(container);
            stack_.push_back(&root_);
        } else if (stack_.back()->is_array()) {
            stack_.back()->push_back(std::move(container));
            stack_.push_back(&stack_.back()->back());
        } else {
            json& slot = (*stack_.back())[key_];
            slot = std::move(container);
            stack_.push_back(&slot);
        }
    }
    void Close() { stack_.pop_back(); }

    const std::map<const void*, std::string>& ids_;
    std::vector<const void*>& unknown_;
    int logPointerBytes_;
    json root_;
    std::vector<json*> stack_;
    std::string key_;
};

// A real's bits as a decimal: the shortest that reads back to the same float.
std::string Decimal(uint32_t bits)
{
    float real = 0;
    // Copies the bits instead of converting the number: 3f800000 has to read as 1, not as
    // 1065353216.
    std::memcpy(&real, &bits, sizeof real);
    if (std::isnan(real)) return "NaN";
    if (std::isinf(real)) return real > 0 ? "infinity" : "-infinity";
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back to the same float:
    // 3dcccccd gives 0.1.
    const auto [end, error] = std::to_chars(text, text + sizeof text, real);
    return error == std::errc{} ? std::string(text, end) : std::string("?");
}

// The bits of a real of the log, "3f800000", when the text is one.
std::optional<uint32_t> HexBits(const json& value)
{
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // The full check comes before stoul, which would throw on other text or accept a sign, a "0x"
    // prefix or a number followed by junk. Eight hex digits also fit exactly in 32 bits.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// An empty type that carries a function's id, so that overloads of Remember can be chosen by
// function and not merely by argument types.
template <FunctionId F>
struct Tag {};

// The state of one replay. Each step takes its line at cursor_ and moves past it once accepted,
// and Stopped guards the steps, so the first thing reported is kept and what follows from it is
// not.
class Replayer {
public:
    Replayer(const SessionLog& log, PluginMainProc entry, const Reload& reload)
        : log_(log), entry_(entry), reload_(reload)
    {
    }

    ReplayResult Run()
    {
        // At this level the cursor stands between messages: Send consumes the lines from a message
        // up to its end, so anything here but a message or an unload is a fault of the log.
        while (cursor_ < log_.events.size() && !Stopped()) {
            const Event& event = log_.events[cursor_];
            if (event.at == "unload") {
                ++cursor_;
                // The module may come back at another address, so the entry is replaced. Without a
                // reload function the same entry goes on being used.
                if (reload_) entry_ = reload_();
                continue;
            }
            if (event.at != "message") {
                LogFault(event, "the log has a \"" + event.at + "\" line outside any message");
                break;
            }
            ++cursor_;
            Send(event);
        }
        // A log cut short after a complete message leaves nothing for Ended to notice, so the cut
        // is reported here, unless a difference or an earlier end has already been found.
        if (result_.logEnded.empty() && !log_.cut.empty() && result_.difference.empty()) result_.logEnded = log_.cut;
        return result_;
    }

    // A call of the module: compared with the log's next line and answered from the line after.
    template <FunctionId F, class Result, class... Values>
    Result OnCall(Values... values)
    {
        if (Stopped()) return Stop<Result>();
        // The {"pointer": K} marks in the arguments are indexes into unknown_, so it has to begin
        // empty for each call.
        unknown_.clear();
        JsonSink sink(ids_, unknown_, log_.pointerBytes);
        record::WriteArguments(sink, values...);
        json actual = sink.Take();
        const std::string name = record::kFunctionNames[F];
        const Event* next = Next();
        // Counted before any check, so a report made below numbers the failing call itself, from
        // 1.
        ++callInMessage_;
        if (next == nullptr) {
            Ended("the module called " + ShowCall(name, actual) + " after the log's last line");
            return Stop<Result>();
        }
        // Match comes last because it also binds ids: a call of another function must not tie the
        // log's names to its pointers.
        if (next->at != "call" || next->value["function"] != name || !Match(next->value["args"], actual)) {
            Differ("  the log has (" + ShowEvent(*next) + ")\n  the module called " + ShowCall(name, actual));
            return Stop<Result>();
        }
        ++cursor_;
        ++result_.calls;
        // Before the answer is read, since what is kept here is needed to make it: the block size,
        // the suite name and version, and the init callback that CallBack runs next.
        Remember(Tag<F>{}, values...);
        // In the log the callbacks stand between Modal's call and its return, so they must be run
        // and their lines consumed before the return line is looked for.
        if constexpr (F == record::kADMDialogSuite_Modal) CallBack();
        if (Stopped()) return Stop<Result>();
        const Event* answer = Next();
        if (answer == nullptr) {
            Ended("the log ends before the host's answer to " + ShowCall(name, actual));
            return Stop<Result>();
        }
        if (answer->at != "return" || answer->value["function"] != name) {
            if (answer->at == "callback") {
                LogFault(*answer, "the host calls back inside " + name + ", which calls nothing back");
            } else {
                Differ("  the log has (" + ShowEvent(*answer) + ")\n  the module is still in " + name +
                       ", which the host has not answered");
            }
            return Stop<Result>();
        }
        ++cursor_;
        // Mixing the logged value with an empty one yields a temporary copy, which the const
        // reference keeps alive to the end of the function.
        const json& out = answer->value.contains("out") ? answer->value["out"] : json();
        // Some Apply overloads need more than their own value: the line number for Bytes, or the
        // count and array of a selection.
        answer_ = answer;
        if (out.is_null() && answer->value.contains("handle")) AfterFailure(answer->value["handle"], values...);
        if (!out.is_null()) {
            // The answer's list has one entry for each argument, in-arguments included, so that
            // positions agree. AcquireSuite, with a name, a version and a suite pointer, needs
            // three entries, of which the last is written.
            if (out.size() != sizeof...(Values)) {
                LogFault(*answer, "the answer has " + std::to_string(out.size()) + " out-parameters where " + name +
                                      " has " + std::to_string(sizeof...(Values)));
                return Stop<Result>();
            }
            // The comma fold below runs from left to right, so position follows the order of the
            // arguments.
            std::size_t position = 0;
            (Apply(out[position++], values), ...);
            if constexpr (F == record::kMenuSuite_AddMenuItem) Label(next->value["args"], out);
        }
        // A missing result is passed as null: a function that answers with a pointer then returns
        // null, and for the others it is a log fault.
        return ResultOf<Result>(answer->value.contains("result") ? answer->value["result"] : json(), *answer);
    }

    void LogFault(const Event& event, const std::string& what)
    {
        if (Stopped()) return;
        result_.logFault = "line " + std::to_string(event.line) + ": " + what;
    }
    // A value of the log that cannot be answered, met while answering the module.
    void LogFault(const std::string& what)
    {
        // Keeps what stopped the replay first. The line comes from the cursor because the
        // exceptions reported through here carry no event.
        if (Stopped()) return;
        result_.logFault = "line " + std::to_string(AnswerLine()) + ": " + what;
    }
    // Goes into the difference, so the report also names the message and the call in which the
    // failure happened.
    void Fault(const std::string& what) { Differ("  the replaying host failed: " + what); }

private:
    // A value of the report as its type reads: an item with the label the log's AddMenuItem gave
    // it, a real with its decimal.
    std::string Show(const json& value, Type type) const
    {
        // This is the mark JsonSink writes for an unknown pointer. Its number is an index of no
        // use to a reader, so words replace it.
        if (value.is_object() && value.contains("pointer")) return "a pointer the host never handed out";
        std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
        // The quoted bits stay in front and the decimal follows: "3f800000" (1). A text that is
        // not eight hex digits is shown as it stands.
        if (type != nullptr && *type == ValueType::kReal) {
            if (const std::optional<uint32_t> bits = HexBits(value)) return text + " (" + Decimal(*bits) + ")";
        }
        if (type != nullptr && *type == ValueType::kId && value.is_string()) {
            auto label = labels_.find(value.get<std::string>());
            if (label != labels_.end()) return text + " (" + label->second + ")";
        }
        if (value.is_array()) {
            std::string items;
            // The elements of a matrix are shown as reals; those of any other array have no known
            // type.
            for (const json& item : value)
                items += (items.empty() ? "" : ", ") +
                         Show(item, type != nullptr && *type == ValueType::kMatrix ? &kRealType : nullptr);
            return "[" + items + "]";
        }
        return text;
    }

    std::string ShowCall(const std::string& function, const json& args, const FunctionTypes* types) const
    {
        if (!args.is_array()) return function + "(" + Show(args, nullptr) + ")";
        std::string text;
        for (std::size_t k = 0; k < args.size(); ++k) {
            // Arguments beyond those the report has types for, or of a function it does not know,
            // are shown without a type.
            const Type type = types != nullptr && k < types->args.size() ? &types->args[k] : nullptr;
            text += (k == 0 ? "" : ", ") + Show(args[k], type);
        }
        return function + "(" + text + ")";
    }
    std::string ShowCall(const std::string& function, const json& args) const
    {
        return ShowCall(function, args, FindFunction(function));
    }

    std::string ShowEvent(const Event& event) const
    {
        const json& value = event.value;
        const std::string where = "line " + std::to_string(event.line) + ": ";
        if (event.at == "call") return where + ShowCall(value["function"].get<std::string>(), value["args"]);
        if (event.at == "callback") {
            const std::string function = value["function"].get<std::string>();
            return where + "the host calls back " + ShowCall(function, value["args"], FindCallback(function));
        }
        if (event.at == "message end") return where + "the message returns " + value["result"].dump();
        if (event.at == "message")
            return where + "the next message, " + Show(value.value("caller", json()), nullptr) + "/" +
                   Show(value.value("selector", json()), nullptr);
        return where + "a \"" + event.at + "\" line";
    }

    // The label the log's AddMenuItem gave the item it answered with.
    void Label(const json& args, const json& out)
    {
        // The item's id is read from the fifth out-parameter. An answer without one, or with too
        // few entries, leaves no label, and Show then prints the bare id.
        if (!args.is_array() || args.size() < 3 || out.size() < 5 || !out[4].is_string()) return;
        const json& data = args[2];
        // The itemText of the third argument is preferred; without a string there, the second
        // argument serves.
        const json label = data.is_object() && data.value("itemText", json()).is_string() ? data["itemText"] : args[1];
        if (label.is_string())
            labels_[out[4].get<std::string>()] = label.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // The item of a menu message: on its message line in older logs, else on the first answer of
    // BasicSuite.IsEqual inside the message that carries it (where the host said the caller is
    // "AI Menu").
    const json* MenuItemOf(const Event& message) const
    {
        if (message.value.contains("menuItem")) return &message.value["menuItem"];
        // Only looks ahead: Run has already moved the cursor past the message line, and it stays
        // there, so the lines read here are still compared when the module makes its calls.
        for (std::size_t k = cursor_; k < log_.events.size(); ++k) {
            const Event& event = log_.events[k];
            // Stops at the message's own end, so an item of a later message is not taken for this
            // one.
            if (event.at == "message end" || event.at == "message") break;
            if (event.at == "return" &&
                event.value["function"] == record::kFunctionNames[record::kBasicSuite_IsEqual] &&
                event.value.contains("menuItem")) {
                return &event.value["menuItem"];
            }
        }
        return nullptr;
    }

    bool Stopped() const
    {
        return !result_.difference.empty() || !result_.logEnded.empty() || !result_.logFault.empty();
    }
    // The line being answered from: the last one read.
    std::size_t AnswerLine() const { return cursor_ > 0 ? log_.events[cursor_ - 1].line : 0; }

    // The pointer goes into the log's events, which the replay does not change, so it stays valid
    // while the cursor moves on.
    const Event* Next() const { return cursor_ < log_.events.size() ? &log_.events[cursor_] : nullptr; }

    void Differ(const std::string& what)
    {
        // A later difference is mostly a result of the first, so the first is the one kept.
        if (Stopped()) return;
        result_.difference = "first difference in message " + std::to_string(result_.messages) + " (" + message_ +
                             ", log line " + std::to_string(messageLine_) + "), call " +
                             std::to_string(callInMessage_) + " of that message:\n" + what;
    }
    void Ended(const std::string& what)
    {
        if (Stopped()) return;
        // When the log itself was cut short, its own description of the cut opens the text in
        // place of "the log ends".
        result_.logEnded = (log_.cut.empty() ? "the log ends" : log_.cut) + " in message " +
                           std::to_string(result_.messages) + " (" + message_ + "): " + what;
    }

    // The memory or token an id of the log stands for, made at its first use.
    void* Token(const json& id)
    {
        if (id.is_null()) return nullptr;
        if (!id.is_string()) throw LogError("an id that is not a string: " + id.dump());
        const std::string text = id.get<std::string>();
        auto found = byId_.find(text);
        // The same id gives the same pointer again, so the module can compare and store handles as
        // it would with the host.
        if (found != byId_.end()) return found->second;
        const std::string kind = KindOf(text);
        void* pointer = nullptr;
        if (kind == "block") {
            // blockSize_ is what Remember kept from AllocateBlock. At least one pointer's worth is
            // made, so a request for 0 bytes still gets memory with an address of its own.
            const std::size_t size = std::max<std::size_t>(blockSize_, sizeof(void*));
            Spend(size);
            // The bytes start as zero. Growing the deque at its end does not move the blocks
            // already handed out.
            pointer = blocks_.emplace_back(size).data();
            // The size belongs to this one block; a block first met elsewhere, such as a globals
            // word, falls back to the default.
            blockSize_ = kBlockBytes;
        } else if (kind == "selection") {
            Spend(sizeof(Selection));
            Selection& selection = selections_.emplace_back();
            selectionById_[text] = &selection;
            // The handle is the address of the array member, so the module reads the array by
            // dereferencing it, and Apply can fill or replace the array later without changing the
            // handle.
            pointer = &selection.array;
        } else {
            Spend(sizeof(std::array<std::byte, 16>));
            // Other kinds of id need just a distinct address to stand for them; the replay does
            // not read or write what is stored there.
            pointer = tokens_.emplace_back().data();
        }
        Bind(text, pointer);
        return pointer;
    }

    // Called before the memory is made, so a log that asks for too much is refused before it gets
    // it. The total never goes down, even when a selection is given back.
    void Spend(std::size_t bytes)
    {
        // The maps of ids cost about as much again.
        spent_ += 2 * bytes + 64;
        if (spent_ > kMostMemory) {
            throw LogError("the log's blocks, selections and handles need more than " +
                           std::to_string(kMostMemory >> 20) + " MiB, more than any session of this interface");
        }
    }

    void Bind(const std::string& id, const void* pointer)
    {
        auto old = byId_.find(id);
        // When an id moves to another pointer, the old pointer's entry goes as well; otherwise
        // JsonSink would still write the old address under this id.
        if (old != byId_.end()) ids_.erase(old->second);
        byId_[id] = const_cast<void*>(pointer);
        ids_[pointer] = id;
    }

    // Whether the module's value is the log's, binding the pointers the log names for the first time.
    bool Match(const json& expected, const json& actual)
    {
        if (actual.is_object() && actual.contains("pointer")) {
            // An unknown pointer can only stand for an id, and ids contain a '#'. A null or plain
            // text in the log is therefore a mismatch.
            if (!expected.is_string() || expected.get<std::string>().find('#') == std::string::npos) return false;
            const std::string id = expected.get<std::string>();
            const void* pointer = unknown_.at(actual["pointer"].get<std::size_t>());
            auto bound = byId_.find(id);
            // An id already tied to one pointer cannot be met at another, or the module passed the
            // wrong thing. Ids of kind "data" are exempt and are bound anew each time, as their
            // addresses may change from call to call.
            if (bound != byId_.end() && bound->second != pointer && KindOf(id) != "data") return false;
            Bind(id, pointer);
            return true;
        }
        if (actual.is_array()) {
            if (!expected.is_array() || expected.size() != actual.size()) return false;
            for (std::size_t k = 0; k < actual.size(); ++k) {
                if (!Match(expected[k], actual[k])) return false;
            }
            return true;
        }
        if (actual.is_object()) {
            // With equal sizes, finding each key of the module's object in the log's shows that
            // neither has a key the other lacks.
            if (!expected.is_object() || expected.size() != actual.size()) return false;
            return std::ranges::all_of(actual.items(), [&](const auto& item) {
                return expected.contains(item.key()) && Match(expected[item.key()], item.value());
            });
        }
        // Numbers compare by value here, so a signed 4 from the module equals an unsigned 4 parsed
        // from the log.
        return expected == actual;
    }

    void Send(const Event& event)
    {
        const json& value = event.value;
        // Both counters are set before the entry is called, because reports made during the
        // message quote them.
        ++result_.messages;
        callInMessage_ = 0;
        messageLine_ = event.line;
        const json caller = value["caller"];
        const json selector = value["selector"];
        message_ = (caller.is_null() ? "null" : Bytes(caller, event.line)) + "/" +
                   (selector.is_null() ? "null" : Bytes(selector, event.line));
        // These strings own the bytes the two pointers below refer to, so they must live until the
        // entry returns. A null in the log is passed as a null pointer, not as an empty text.
        const std::string callerBytes = caller.is_null() ? "" : Bytes(caller, event.line);
        const std::string selectorBytes = selector.is_null() ? "" : Bytes(selector, event.line);
        const char* callerText = caller.is_null() ? nullptr : callerBytes.c_str();
        const char* selectorText = selector.is_null() ? nullptr : selectorBytes.c_str();
        HostError result = 0;
        MenuMessage record{};
        // Only an explicit null means that the host passed no record; a message line without the
        // key still gets one.
        const bool withRecord = !(value.contains("record") && value["record"].is_null());
        if (withRecord) {
            const json check = value.value("check", json(0));
            record.d.check = check.is_number_integer() ? check.get<int32_t>() : 0;
            record.d.self = static_cast<PluginRef>(Token(value.value("self", json())));
            record.d.globals = Token(value.value("globals", json()));
            // The log tells only whether there was a basic suite. The module gets this replay's
            // own table, through which its calls reach OnCall.
            record.d.basic = value.value("basic", json()).is_null() ? nullptr : &gTable<BasicSuite>;
            // Must be known before the entry runs, although newer logs carry it on a later line;
            // hence the search ahead.
            if (const json* item = MenuItemOf(event)) record.menuItem = static_cast<MenuItemHandle>(Token(*item));
        }
        // Everything the module does happens inside this call, through OnCall, which moves the
        // cursor. If both sides agree, it stands on the message's end line afterwards.
        result = entry_(callerText, selectorText, withRecord ? &record : nullptr);
        if (Stopped()) return;
        const Event* end = Next();
        if (end == nullptr) {
            Ended("the module returned " + std::to_string(result) + " where the log has no more lines");
            return;
        }
        if (end->at != "message end") {
            // The return is numbered as the step after the last call: a module that returns after
            // three calls where the log has a fourth is reported at call 4.
            ++callInMessage_;
            Differ("  the log has (" + ShowEvent(*end) + ")\n  the module returned " + std::to_string(result) +
                   " from the message");
            return;
        }
        ++cursor_;
        if (end->value["result"] != result) {
            Differ("  the log has (line " + std::to_string(end->line) + "): the message returns " +
                   end->value["result"].dump() + "\n  the module returned " + std::to_string(result));
            return;
        }
        if (withRecord && end->value.contains("globals")) {
            // The word is written and matched like an argument. A pointer the module put there
            // itself is bound to the log's id here, so the next message that names this id hands
            // the module its own pointer back.
            unknown_.clear();
            JsonSink sink(ids_, unknown_, log_.pointerBytes);
            record::In(sink, record.d.globals);
            if (!Match(end->value["globals"], sink.Take())) {
                Differ("  the log has (line " + std::to_string(end->line) + "): the message leaves the globals word " +
                       end->value["globals"].dump() + "\n  the module left another value there");
            }
        }
    }

    // The callbacks the log has the host make inside Modal, made in its order.
    void CallBack()
    {
        // The next event is fetched again on each round, since the module's calls inside a
        // callback go through OnCall and move the cursor.
        for (const Event* event = Next(); event != nullptr && event->at == "callback" && !Stopped(); event = Next()) {
            const std::string function = event->value["function"].get<std::string>();
            const json& args = event->value["args"];
            ++cursor_;
            if (function == record::kDialogInitName && args.size() == 1) {
                auto* dialog = static_cast<DialogRef>(Token(args[0]));
                // If the module gave no init function, nothing is called and 0 is compared with
                // the result in the log.
                const HostError result = init_ != nullptr ? init_(dialog) : 0;
                if (!EndOfCallback(function, json(result))) return;
            } else if (function == record::kNotifyName && args.size() == 2) {
                auto* item = static_cast<ItemRef>(Token(args[0]));
                auto* notifier = static_cast<NotifierRef>(Token(args[1]));
                auto found = notify_.find(item);
                // An item without a notify function is passed over, but its end line in the log is
                // still read below.
                if (found != notify_.end() && found->second != nullptr) found->second(item, notifier);
                if (!EndOfCallback(function, json())) return;
            } else {
                LogFault(*event, "a callback " + function + " with " + std::to_string(args.size()) +
                                     " arguments, which the plug-in never hands the host");
                return;
            }
        }
    }

    bool EndOfCallback(const std::string& function, const json& result)
    {
        if (Stopped()) return false;
        const Event* end = Next();
        if (end == nullptr) {
            Ended("the log ends inside the callback " + function);
            return false;
        }
        if (end->at != "callback end" || end->value["function"] != function) {
            Differ("  the log has (" + ShowEvent(*end) + ")\n  the module returned from " + function);
            return false;
        }
        ++cursor_;
        // A null result means that the callback returns nothing, as with notify, so there is
        // nothing to compare.
        if (!result.is_null() && end->value.value("result", json()) != result) {
            Differ("  the log has (line " + std::to_string(end->line) + "): " + function + " returns " +
                   end->value["result"].dump() + "\n  the module's " + function + " returned " + result.dump());
            return false;
        }
        return true;
    }

    // What a matched call hands over for later: the callbacks, and which suite is asked for.
    template <FunctionId F, class... Values>
    void Remember(Tag<F> /*function*/, Values... /*values*/)
    {
    }
    // This and the overloads below are not templates, so they win over the empty template above
    // whenever the tag and arguments fit; other functions keep nothing.
    void Remember(Tag<record::kBasicSuite_AcquireSuite> /*function*/, const char* name, int32_t version,
                  const void** /*suite*/)
    {
        // Copied, because the name belongs to the module; TableFor uses it when the answer is
        // applied.
        suiteName_ = name != nullptr ? name : "";
        suiteVersion_ = version;
    }
    void Remember(Tag<record::kADMDialogSuite_Modal> /*function*/, PluginRef /*self*/, const char* /*name*/,
                  int32_t /*dialogId*/, int32_t /*style*/, DialogInitProc init, void* /*userData*/)
    {
        init_ = init;
    }
    void Remember(Tag<record::kBlocksSuite_AllocateBlock> /*function*/, std::size_t size, const char* /*name*/,
                  void** /*block*/)
    {
        // Taken by Token when the answer names a new block. The log's answer carries just the id,
        // so the size has to come from the module's call.
        blockSize_ = size;
    }
    // A selection given back no longer needs its entries.
    void Remember(Tag<record::kMdMemorySuite_DisposeHandle> /*function*/, void* handle)
    {
        // Only handles that stand for a selection are in both maps; any other handle given back
        // leaves the replay's state as it is.
        auto found = ids_.find(handle);
        if (found == ids_.end()) return;
        auto selection = selectionById_.find(found->second);
        if (selection == selectionById_.end()) return;
        selection->second->entries = {};
        // The Selection itself stays in the deque, so its address is not reused for another
        // handle, and dereferencing the old handle gives null.
        selection->second->array = nullptr;
    }
    void Remember(Tag<record::kADMItemSuite_SetNotifyProc> /*function*/, ItemRef item, NotifyProc proc)
    {
        // The latest function set for an item replaces the earlier one, and a null one turns its
        // notifications off in CallBack.
        notify_[item] = proc;
    }

    static const void* TableFor(const std::string& name, int32_t version)
    {
// Name and version must both agree. A known name at a version not in the list falls through to the
// end, as an unknown name does.
#define REPLAY_TABLE(row, suiteName, suiteVersion)          \
    if (name == (suiteName) && version == (suiteVersion)) { \
        if constexpr (record::kHasTable<::row##Suite>) {    \
            return &gTable<::row##Suite>;                   \
        } else {                                            \
            return gAcquiredOnly;                           \
        }                                                   \
    }
        SLEWLINE_SUITES(REPLAY_TABLE)
#undef REPLAY_TABLE
        // A suite the contract does not name: the module gets a table of nothing it may call.
        return gAcquiredOnly;
    }

    static uint32_t BitsOf(const json& value)
    {
        const std::optional<uint32_t> bits = HexBits(value);
        // Thrown inside a suite call, this is caught in ReplayCall and reported as a fault of the
        // log at the line being answered.
        if (!bits) throw LogError("a real that is not 8 hex digits: " + value.dump());
        return *bits;
    }
    static float RealOf(const json& value)
    {
        const uint32_t bits = BitsOf(value);
        float real = 0;
        std::memcpy(&real, &bits, sizeof real);
        return real;
    }
    template <class Integer>
    static Integer IntegerOf(const json& value)
    {
        // A real such as 3.0 is refused too, so a badly written log is reported instead of quietly
        // rounded.
        if (!value.is_number_integer()) throw LogError("a number that is not an integer: " + value.dump());
        return static_cast<Integer>(value.get<int64_t>());
    }

    // The out-parameters of the log's answer, written into the module's.
    template <class Value>
    void Apply(const json& /*value*/, Value /*in*/)
    {
    }
    void Apply(const json& value, Art* art)
    {
        // For handles a null in the log is an answer and is written as null; the number overloads
        // below take it as "nothing written" and leave the module's variable alone.
        if (art != nullptr) *art = static_cast<Art>(Token(value));
    }
    static void Apply(const json& value, int16_t* number)
    {
        if (number != nullptr && !value.is_null()) *number = IntegerOf<int16_t>(value);
    }
    static void Apply(const json& value, int32_t* number)
    {
        if (number != nullptr && !value.is_null()) *number = IntegerOf<int32_t>(value);
    }
    static void Apply(const json& value, float* real)
    {
        if (real != nullptr && !value.is_null()) *real = RealOf(value);
    }
    static void Apply(const json& value, TextMatrix* matrix)
    {
        if (matrix == nullptr || value.is_null()) return;
        // Checked before the first element is read, as the six are taken by position.
        if (!value.is_array() || value.size() != 6) throw LogError("a matrix that is not six reals");
        *matrix = {RealOf(value[0]), RealOf(value[1]), RealOf(value[2]),
                   RealOf(value[3]), RealOf(value[4]), RealOf(value[5])};
    }
    void Apply(const json& value, void** block)
    {
        if (block != nullptr) *block = Token(value);
    }
    void Apply(const json& value, const void** suite)
    {
        // The log's id for the suite is not bound to the table. The table is chosen by the name
        // and version that Remember kept from this same call.
        if (suite != nullptr) *suite = value.is_null() ? nullptr : TableFor(suiteName_, suiteVersion_);
    }
    void Apply(const json& value, MenuItemHandle* item)
    {
        if (item != nullptr) *item = static_cast<MenuItemHandle>(Token(value));
    }
    void Apply(const json& value, MenuGroupHandle* group)
    {
        if (group != nullptr) *group = static_cast<MenuGroupHandle>(Token(value));
    }
    void Apply(const json& value, char* buffer)
    {
        if (buffer == nullptr || value.is_null()) return;
        const std::string text = Bytes(value, answer_->line);
        // One byte is kept free for the terminator, and longer text is cut to fit. The module's
        // buffer must hold kIndexStringBufferSize bytes.
        const std::size_t size = std::min<std::size_t>(text.size(), kIndexStringBufferSize - 1);
        std::memcpy(buffer, text.data(), size);
        buffer[size] = '\0';
    }
    void Apply(const json& value, unsigned char* counted)
    {
        if (counted == nullptr || value.is_null()) return;
        const std::string text = Bytes(value, answer_->line);
        // The length has to fit the leading byte, so longer text is cut. "abc" is written as 3,
        // 'a', 'b', 'c', without a terminator.
        const std::size_t size = std::min<std::size_t>(text.size(), kCountedStringMax);
        counted[0] = static_cast<unsigned char>(size);
        std::memcpy(counted + 1, text.data(), size);  // NOLINT(bugprone-not-null-terminated-result): counted
    }
    void Apply(const json& value, Art*** matches)
    {
        if (matches == nullptr) return;
        *matches = static_cast<Art**>(Token(value));
        if (value.is_null()) return;
        // Token has already refused an id that is not a string, so get cannot fail here. An id of
        // another kind has a token but no Selection to fill.
        auto found = selectionById_.find(value.get<std::string>());
        if (found == selectionById_.end())
            throw LogError("the selection " + value.dump() + " is another kind of handle");
        Selection& selection = *found->second;
        const json& out = answer_->value["out"];
        const json array = answer_->value.value("array", json());
        // Read from the answer's own list, because the fold in OnCall applies this parameter
        // before the count that follows it.
        int64_t count = out.size() > 1 && out[1].is_number_integer() ? out[1].get<int64_t>() : 0;
        count = std::clamp<int64_t>(count, 0, kMostSelected);
        // The larger of the two, so that the array covers the logged entries as well as the count:
        // two logged entries with a count of 3 give three, the last of them null.
        const std::size_t entries =
            std::max<std::size_t>(array.is_array() ? array.size() : 0, static_cast<std::size_t>(count));
        Spend(entries * sizeof(Art));
        selection.entries.assign(entries, nullptr);
        if (array.is_array()) {
            for (std::size_t k = 0; k < array.size(); ++k) selection.entries[k] = static_cast<Art>(Token(array[k]));
        }
        // Taken after the entries have their final size, since assign may move them. An answer
        // without an array leaves the handle pointing to null.
        selection.array = array.is_null() ? nullptr : selection.entries.data();
    }

    // The selection handle a failing GetSelectedArt left, which the module gives back.
    template <class... Values>
    void AfterFailure(const json& /*handle*/, Values... /*values*/)
    {
    }
    // Chosen by the argument types, an Art*** followed by a count; a failing call with other
    // arguments uses the empty template above.
    void AfterFailure(const json& handle, Art*** matches, int32_t* /*count*/)
    {
        if (matches != nullptr) *matches = static_cast<Art**>(Token(handle));
    }

    template <class Result>
    Result ResultOf(const json& value, const Event& answer)
    {
        if constexpr (std::is_pointer_v<Result>) {
            return static_cast<Result>(Token(value));
        } else {
            // LogFault stops the replay, so the kReplayStopped returned here is the answer later
            // calls get as well.
            if (!value.is_number_integer()) {
                LogFault(answer, "the answer's result is not an integer");
                return kReplayStopped;
            }
            return value.get<Result>();
        }
    }

    // The memory behind one selection handle. It must not move once handed out, as the module
    // holds the address of array and selectionById_ that of the whole.
    struct Selection {
        Art* array = nullptr;  // the handle points here
        std::vector<Art> entries;
    };

    const SessionLog& log_;
    PluginMainProc entry_;
    const Reload& reload_;
    ReplayResult result_;
    // The index of the next line not yet consumed; equal to the number of events when the log is
    // used up.
    std::size_t cursor_ = 0;
    std::string message_;
    std::size_t messageLine_ = 0;
    std::size_t callInMessage_ = 0;
    // The return line being applied, set in OnCall before any Apply runs.
    const Event* answer_ = nullptr;
    // From an id to its pointer; ids_ below is the way back. Change them through Bind, which keeps
    // the two in step.
    std::map<std::string, void*> byId_;
    std::vector<const void*> unknown_;  // the pointers of the call being matched that had no id
    std::map<const void*, std::string> ids_;
    // These are deques because the module keeps addresses into them, and adding at the end of a
    // deque leaves the earlier elements in place.
    std::deque<std::array<std::byte, 16>> tokens_;
    std::deque<std::vector<std::byte>> blocks_;
    std::deque<Selection> selections_;
    std::map<std::string, Selection*> selectionById_;
    std::size_t spent_ = 0;
    std::size_t blockSize_ = kBlockBytes;
    std::string suiteName_;
    int32_t suiteVersion_ = 0;
    // From the latest Modal call; null until then, or when that call passed none.
    DialogInitProc init_ = nullptr;
    std::map<ItemRef, NotifyProc> notify_;
    std::map<std::string, std::string> labels_;  // item id: its label, as the report quotes it
};

template <FunctionId F, auto Member>
struct ReplayCall;

// Takes the type of the table's member apart, so that Call gets exactly the result, arguments and
// calling convention of the slot it fills, without writing them out for each function.
template <FunctionId F, class Table, class Result, class... Values, Result (HOSTCALL* Table::*Member)(Values...)>
struct ReplayCall<F, Member> {
    // The module calls this through a C-style function pointer, and an exception must not pass
    // through its frames. Whatever is thrown becomes a report and a stop answer.
    static Result HOSTCALL Call(Values... values) noexcept
    {
        try {
            return gReplayer->OnCall<F, Result>(values...);
        } catch (const LogError& error) {
            // A LogError means the log holds a value that cannot be answered. The handlers below
            // report other exceptions as failures of the replaying host.
            gReplayer->LogFault(error.what());
        } catch (const std::exception& error) {
            gReplayer->Fault(error.what());
        } catch (...) {
            gReplayer->Fault("an unknown exception");
        }
        return Stop<Result>();
    }
};

void FillTables()
{
// The list of suite functions is expanded into one assignment for each member, so a function added
// to that list gets its replay without a change here.
#define REPLAY_FILL(table, member, position, result) \
    gTable<table>.member = &ReplayCall<record::k##table##_##member, &table::member>::Call;
    SLEWLINE_SUITE_FUNCTIONS(REPLAY_FILL)
#undef REPLAY_FILL
}

}  // namespace

ReplayResult Replay(const SessionLog& log, PluginMainProc entry, const Reload& reload)
{
    // Must come before Run, as a message hands the module a table at once. Filling again on a
    // later replay stores the same pointers.
    FillTables();
    Replayer replayer(log, entry, reload);
    // Points at a local, so it has to be cleared on both ways out, before the replayer is gone.
    gReplayer = &replayer;
    ReplayResult result;
    try {
        // What is thrown outside a suite call, such as a LogError for a message's self or globals
        // id, is not turned into a report and goes on to the caller.
        result = replayer.Run();
    } catch (...) {
        gReplayer = nullptr;
        throw;
    }
    gReplayer = nullptr;
    return result;
}

}  // namespace replay
