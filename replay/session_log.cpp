/*
 * Turns the bytes of a session log into a header, a list of typed events and the proxy's notes,
 * throwing LogError with the line and the fault when something does not fit. The bytes are first
 * tested for other file formats, then cut at newlines; a line is checked as UTF-8, parsed as JSON
 * and sorted by its "at" member. The first line must come first because its pointer width sets the
 * range of sizes in the lines after it. Events are checked against the contract's types before
 * they are kept, and a line cut short or marked as lost ends the list early without an error.
 */
#include "replay/session_log.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>

#include "replay/value_types.h"
#include "simhost/file_bytes.h"

namespace replay {

namespace {

using nlohmann::json;

// A value as a message quotes it, cut when it is long.
std::string Shown(const json& value)
{
    // A value whose JSON text is at most 60 bytes is shown whole, quotes included; a string of 100
    // plain letters dumps to 102 bytes and is shown as its first 40 and "... (102 characters)".
    constexpr std::size_t kShown = 60;
    // The replace handler puts a substitute for invalid UTF-8 where dump would otherwise throw its
    // own exception in the middle of composing an error message.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() <= kShown) return text;
    // The cut moves back while it stands on a continuation byte, so the character it falls in is
    // dropped whole and the message stays valid UTF-8.
    std::size_t cut = kShown - 20;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " characters)";
}

// Each value of one line against the C type it stands for; a value outside its type is refused
// with the line, what the value is and what it must be.
class ValueCheck {
public:
    // Only a reference to the event is kept, so the event must outlive the checker; Check builds
    // one per line for the time of its own call.
    ValueCheck(const Event& event, int pointerBytes) : event_(event), pointerBytes_(pointerBytes) {}

    // Returns quietly when the value fits and throws through Refuse when it does not. Matrix and
    // ItemData call back into it for their parts, so a nested value is held to the same rules;
    // "what" names the value at the start of the message.
    void operator()(const json& value, ValueType type, const std::string& what) const
    {
        switch (type) {
            case ValueType::kInt16:
                Integer(value, type, what, INT16_MIN, INT16_MAX);
                break;
            case ValueType::kInt32:
            case ValueType::kCode:
                Integer(value, type, what, INT32_MIN, INT32_MAX);
                break;
            case ValueType::kSize:
                // The limit follows the pointer width in the log's first line, not that of this
                // program: with 4-byte pointers 4294967295 passes and 4294967296 is refused.
                Integer(value, type, what, 0, pointerBytes_ == 4 ? UINT32_MAX : UINT64_MAX);
                break;
            case ValueType::kReal:
                if (!IsReal(value)) Refuse(what, " is " + Shown(value) + ", not " + Words(type));
                break;
            case ValueType::kText:
            case ValueType::kId:
                // Only the JSON type is tested here, with no limit on length; whether an id was
                // handed out before is not looked at.
                Expect(value.is_string() || value.is_null(), value, type, what);
                break;
            case ValueType::kCounted:
                Text(value, type, what, 255);
                break;
            case ValueType::kBuffer:
                Text(value, type, what, 256);
                break;
            case ValueType::kMatrix:
                Matrix(value, what);
                break;
            case ValueType::kMenuItemData:
                ItemData(value, what);
                break;
            case ValueType::kProc:
                // The log writes a fixed word or null in this place, so any other string is
                // refused; the "out" and "table" cases work the same way.
                Expect(value.is_null() || value == "proc", value, type, what);
                break;
            case ValueType::kOut:
                Expect(value.is_null() || value == "out", value, type, what);
                break;
            case ValueType::kTable:
                Expect(value.is_null() || value == "table", value, type, what);
                break;
            case ValueType::kNothing:
                Expect(value.is_null(), value, type, what);
                break;
        }
    }

    // The arguments of a call or a callback: as many as the function takes, each of its type.
    void Arguments(const json& args, const FunctionTypes& function, const char* kind) const
    {
        // The count is compared first because the loop below indexes the function's types by the
        // position in args.
        if (args.size() != function.args.size()) {
            Refuse("", std::string("a ") + kind + " of " + function.name + " with " + std::to_string(args.size()) +
                           " arguments, where it takes " + std::to_string(function.args.size()));
        }
        for (std::size_t k = 0; k < args.size(); ++k)
            (*this)(args[k], function.args[k], "argument " + std::to_string(k + 1) + " of " + function.name);
    }

    // Never returns, which the callers rely on: code after a failed check may index or convert the
    // value without testing it again. With an empty "what" the text stands alone; otherwise it
    // continues the name, as in "argument 2 of F" followed by " is null, not ...".
    [[noreturn]] void Refuse(const std::string& what, const std::string& text) const
    {
        throw LogError("line " + std::to_string(event_.line) + ": " + what + text);
    }

private:
    std::string Words(ValueType type) const { return TypeWords(type, pointerBytes_); }

    void Expect(bool fits, const json& value, ValueType type, const std::string& what) const
    {
        if (!fits) Refuse(what, " is " + Shown(value) + ", not " + Words(type));
    }

    // The low bound is signed and the high one unsigned so that one method covers both INT32_MIN
    // and UINT64_MAX.
    void Integer(const json& value, ValueType type, const std::string& what, int64_t low, uint64_t high) const
    {
        // An integer too big for 64 bits is also refused here, since the JSON parser stores it as
        // a floating-point number.
        if (!value.is_number_integer()) Refuse(what, " is " + Shown(value) + ", not an integer: it is " + Words(type));
        // The parser keeps non-negative integers as unsigned and negative ones as signed, and the
        // two must not be mixed: -1 read as uint64_t would look huge. For a size, -1 skips the
        // test against high and is then found below the low bound 0, so the message says too
        // small.
        const bool tooLarge = value.is_number_unsigned()
                                  ? value.get<uint64_t>() > high
                                  : value.get<int64_t>() >= 0 && static_cast<uint64_t>(value.get<int64_t>()) > high;
        const bool tooSmall = !value.is_number_unsigned() && value.get<int64_t>() < low;
        if (tooLarge) Refuse(what, " is " + value.dump() + ", too large for " + Words(type));
        if (tooSmall) Refuse(what, " is " + value.dump() + ", too small for " + Words(type));
    }

    void Text(const json& value, ValueType type, const std::string& what, std::size_t longest) const
    {
        // The type is settled before the length, because Bytes can only convert a string. A null
        // counts as 0 bytes and passes.
        Expect(value.is_string() || value.is_null(), value, type, what);
        // The length is that of the bytes the text stands for, not of its UTF-8: a text of 255
        // characters U+00E9 takes 510 bytes in the log and still fits a limit of 255.
        const std::size_t size = value.is_string() ? Bytes(value, event_.line).size() : 0;
        if (size > longest) Refuse(what, " is a text of " + std::to_string(size) + " bytes, not " + Words(type));
    }

    static bool IsReal(const json& value)
    {
        if (!value.is_string()) return false;
        const std::string& text = value.get_ref<const std::string&>();
        // A real is written as exactly eight hex digits in a string, upper or lower case:
        // "3f800000" passes, while "3f8" and the JSON number 1.0 are refused.
        return text.size() == 8 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    }

    void Matrix(const json& value, const std::string& what) const
    {
        // A null stands in for the whole matrix and is accepted; an array must hold six values,
        // and a null among them is refused as a real.
        if (value.is_null()) return;
        Expect(value.is_array(), value, ValueType::kMatrix, what);
        if (value.size() != 6)
            Refuse(what, " is a matrix of " + std::to_string(value.size()) + " values, where a matrix has six reals");
        for (std::size_t k = 0; k < value.size(); ++k)
            (*this)(value[k], ValueType::kReal, "real " + std::to_string(k + 1) + " of " + what);
    }

    void ItemData(const json& value, const std::string& what) const
    {
        if (value.is_null()) return;
        // Two members in all and both names present means there are no others. This must hold
        // before the lines below, as operator[] on a const object may not be used with a missing
        // key.
        const bool fits =
            value.is_object() && value.size() == 2 && value.contains("groupName") && value.contains("itemText");
        Expect(fits, value, ValueType::kMenuItemData, what);
        (*this)(value["groupName"], ValueType::kText, "the group name of " + what);
        (*this)(value["itemText"], ValueType::kCounted, "the item text of " + what);
    }

    const Event& event_;
    int pointerBytes_;
};

// The kinds of line that follow the first, but for the proxy's own notes.
const std::set<std::string>& Kinds()
{
    // The "proxy" and "lost" lines are absent because ParseSessionLog deals with them before it
    // calls Check. The same set tells it that a log begins with an ordinary line, its header gone.
    static const std::set<std::string> kinds = {"message",  "message end",  "call",  "return",
                                                "callback", "callback end", "unload"};
    return kinds;
}

// Every kind of line and the members each must have, with their JSON types, and every value of the
// contract's functions of its C type.
void Check(const Event& event, int pointerBytes)
{
    const std::string where = "line " + std::to_string(event.line);
    // An unknown kind is refused first, so the last branch further down can take whatever is left
    // to be a call, a return or one of the two callback lines.
    if (!Kinds().contains(event.at))
        throw LogError(where + " is a \"" + event.at + "\" line, which no session log has");
    // Demands that the member exists and passes the test. Code after it may then use operator[] on
    // that key of the const event without looking again.
    auto need = [&](const char* key, auto test, const char* what) {
        auto found = event.value.find(key);
        if (found == event.value.end() || !test(*found)) {
            throw LogError(where + " (a \"" + event.at + "\" line) lacks " + what + " \"" + key + "\"");
        }
    };
    auto string = [](const json& value) { return value.is_string(); };
    auto stringOrNull = [](const json& value) { return value.is_string() || value.is_null(); };
    auto integer = [](const json& value) { return value.is_number_integer(); };
    auto array = [](const json& value) { return value.is_array(); };
    auto any = [](const json& /*value*/) { return true; };
    const ValueCheck check(event, pointerBytes);
    // A member the line may have, checked when it is there.
    auto optional = [&](const char* key, ValueType type, const std::string& what) {
        // An absent member is accepted, but one that is present with null still goes through the
        // type check, where an id may be null and an integer may not.
        if (event.value.contains(key)) check(event.value[key], type, what);
    };
    // Every text of the line stands for bytes.
    std::vector<const json*> pending = {&event.value};
    // Walks the line with a list of its own instead of recursion, so deep nesting does not use up
    // the call stack. It covers the values of objects and arrays, not the member names, and
    // includes members that no later check reads; the converted bytes are dropped, as only the
    // exception matters.
    while (!pending.empty()) {
        const json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            (void)Bytes(*value, event.line);
        } else if (value->is_structured()) {
            for (const json& item : *value) pending.push_back(&item);
        }
    }
    if (event.at == "unload") {
        // The proxy gave the plug-in back to the loader after "Unload" or "Shutdown"; nothing else to read.
    } else if (event.at == "message") {
        // The caller and the selector may be null, but the members themselves must be there.
        need("caller", stringOrNull, "the text");
        need("selector", stringOrNull, "the text");
        optional("check", ValueType::kInt32, "the message's \"check\"");
        optional("self", ValueType::kId, "the message's plug-in reference \"self\"");
        optional("globals", ValueType::kId, "the message's globals word");
        optional("menuItem", ValueType::kId, "the message's menu item");
    } else if (event.at == "message end") {
        need("result", integer, "the integer");
        check(event.value["result"], ValueType::kCode, "the message's result");
        optional("globals", ValueType::kId, "the globals word the message left");
    } else {
        need("function", string, "the name");
        const std::string name = event.value["function"].get<std::string>();
        if (event.at == "call" || event.at == "callback") need("args", array, "the array");
        if (event.at == "return") need("result", any, "the value");
        // The end of a callback may lack a result; when it has one, it must be an integer, whereas
        // a "return" line must carry the member even if its value is null.
        if (event.at == "callback end" && event.value.contains("result")) need("result", integer, "the integer");
        if (event.value.contains("out")) need("out", array, "the array");
        const bool callback = event.at == "callback" || event.at == "callback end";
        const FunctionTypes* types = callback ? FindCallback(name) : FindFunction(name);
        // A function the contract does not list is left to the replay, which shows it as a difference.
        if (types == nullptr) return;
        if (event.at == "call" || event.at == "callback") {
            check.Arguments(event.value["args"], *types, event.at == "call" ? "call" : "callback");
        } else if (event.at == "callback end") {
            // Given its own words here; the general check would only say that the value is of the
            // wrong type.
            if (types->result == ValueType::kNothing && event.value.contains("result"))
                check.Refuse("", "the callback " + name + " returns nothing, but the line has a result");
            optional("result", types->result, "the result of the callback " + name);
        } else {
            check(event.value["result"], types->result, "the result of " + name);
            if (event.value.contains("out")) {
                const json& out = event.value["out"];
                // Compared before the loop, which uses the position in the answer as an index into
                // the types.
                if (out.size() != types->outs.size()) {
                    check.Refuse("", "the answer of " + name + " has " + std::to_string(out.size()) +
                                         " out-parameters, where it takes " + std::to_string(types->outs.size()) +
                                         " arguments");
                }
                for (std::size_t k = 0; k < out.size(); ++k)
                    check(out[k], types->outs[k], "out-parameter " + std::to_string(k + 1) + " of " + name);
            }
            if (event.value.contains("array")) {
                const json& entries = event.value["array"];
                if (!entries.is_array() && !entries.is_null())
                    check.Refuse("the selection of " + name, " is " + Shown(entries) + ", not an array of ids or null");
                // The array test in the condition lets a null selection through with no entries to
                // check.
                for (std::size_t k = 0; entries.is_array() && k < entries.size(); ++k)
                    check(entries[k], ValueType::kId,
                          "entry " + std::to_string(k + 1) + " of the selection of " + name);
            }
            optional("arrayCut", ValueType::kInt32, "the entries written of the selection of " + name);
            optional("handle", ValueType::kId, "the handle a failing " + name + " left");
            optional("menuItem", ValueType::kId, "the message's menu item, on the answer of " + name + ",");
        }
    }
}

// The first byte of the line that is not part of well-formed UTF-8 (from 0), or npos.
std::size_t FirstNonUtf8(std::span<const uint8_t> bytes)
{
    std::size_t k = 0;
    while (k < bytes.size()) {
        const uint8_t lead = bytes[k];
        std::size_t length = 1;
        uint32_t point = lead;
        // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
        // character. They end in the last branch together with stray continuation bytes and leads
        // above 0xF4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else if (lead >= 0x80) {
            return k;
        }
        // A character cut off by the end of the line is reported at its lead byte; the test also
        // keeps the loop below within the span.
        if (k + length > bytes.size()) return k;
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[k + i] & 0xC0) != 0x80) return k;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            point = point << 6 | (bytes[k + i] & 0x3F);
        }
        // Neither a longer form than the character needs, nor a surrogate, nor beyond U+10FFFF.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below the 0x800 that three bytes require; ED A0 80 gives the
        // surrogate 0xD800, and F4 90 80 80 gives 0x110000. Each is refused at its lead byte.
        if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return k;
        k += length;
    }
    return std::string::npos;
}

// The line as a JSON value, or why it is none, in words: "byte 17 is not UTF-8".
std::string Parse(std::span<const uint8_t> line, json& value)
{
    // An empty answer means success and a filled value; on any other answer the caller must not
    // use the value.
    if (line.empty()) return "the line is empty";
    // Tested before parsing so that the message can give the position of the bad byte, counted
    // from 1.
    if (const std::size_t bad = FirstNonUtf8(line); bad != std::string::npos)
        return "byte " + std::to_string(bad + 1) + " is not UTF-8";
    try {
        value = json::parse(line.begin(), line.end());
        return "";
    } catch (const json::parse_error& error) {
        // The parser counts bytes from 1 and goes past the last one when it runs out of input, so
        // such a position has no byte to show.
        if (error.byte == 0 || error.byte > line.size()) return "the line ends before its value does";
        // The parser stops within a word it cannot read ("not" for null stops at 'o'): the fault
        // is the word's first byte.
        std::size_t at = error.byte;
        // Positions count from 1 here, hence the k - 1. In {"a":not} the parser stops at byte 7,
        // the 'o'; the loop steps back to byte 6, the 'n', and halts there because byte 5 is a
        // colon.
        const auto letter = [&line](std::size_t k) { return std::isalpha(line[k - 1]) != 0; };
        while (at > 1 && letter(at) && letter(at - 1)) --at;
        const uint8_t byte = line[at - 1];
        char shown[8];
        (void)std::snprintf(shown, sizeof shown, byte >= 0x20 && byte < 0x7F ? "'%c'" : "0x%02x", byte);
        return "byte " + std::to_string(at) + " (" + shown + ") cannot come there";
    } catch (const json::out_of_range& error) {
        // "number overflow parsing '1e400'": the number is between the quotes.
        const std::string what = error.what();
        const std::size_t open = what.find('\'');
        // The last quote must lie after the first, or there is no number between them to show and
        // the general sentence below is used.
        const std::size_t close = what.rfind('\'');
        if (open != std::string::npos && close > open)
            return "the number " + what.substr(open + 1, close - open - 1) + " is too large for a real";
        return "a number too large for a real";
    }
}

}  // namespace

// Undoes the log's way of writing bytes as characters U+0000 to U+00FF, one byte per character.
// The text must be a JSON string of well-formed UTF-8, which Parse has ensured for a log's lines;
// the line number serves only the message.
std::string Bytes(const nlohmann::json& text, std::size_t line)
{
    const std::string utf8 = text.get<std::string>();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        const auto byte = static_cast<unsigned char>(utf8[k]);
        if (byte < 0x80) {
            bytes.push_back(static_cast<char>(byte));
        } else if ((byte == 0xC2 || byte == 0xC3) && k + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++k]);
            // The lead's low two bits become the top two of the byte: C3 A9 gives 0xC0 | 0x29,
            // which is 0xE9. The ++k above has already consumed the second byte.
            bytes.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
        } else {
            throw LogError("line " + std::to_string(line) +
                           " has text with a character above U+00FF, which stands for no byte");
        }
    }
    return bytes;
}

SessionLog ReadSessionLog(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    try {
        // Reading is limited to kLargestLog, and whatever exception it throws is turned into a
        // LogError, so a caller has one type to catch for an unreadable file and a faulty log.
        bytes = simhost::ReadRegularFile(path, kLargestLog);
    } catch (const std::exception& error) {
        throw LogError(error.what());
    }
    SessionLog log = ParseSessionLog(bytes, path.string());
    // Replaces the path that ParseSessionLog made from the name, which is meant for messages, with
    // the one the caller gave.
    log.path = path;
    return log;
}

// What a file that is no session log is instead, when its first bytes say so: what a user sending
// or editing a log makes of it most often.
void RefuseOtherKinds(std::span<const uint8_t> bytes, const std::string& name)
{
    const auto begins = [&](std::initializer_list<uint8_t> magic) {
        // The size is compared first, so a file shorter than the signature is not read past its
        // end.
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (begins({'P', 'K', 3, 4}))
        throw LogError(name + " is a zip archive, not a session log: unzip it and replay the .jsonl file inside");
    if (begins({0x1F, 0x8B})) throw LogError(name + " is compressed with gzip: gunzip it and replay what comes out");
    if (begins({0xFF, 0xFE}) || begins({0xFE, 0xFF})) {
        throw LogError(name +
                       " is UTF-16 text (an editor's \"Unicode\"), not a session log: save it as UTF-8, as the "
                       "proxy wrote it");
    }
}

// Whether the bytes are blanks alone: what an editor leaves after the last line.
bool Blank(std::span<const uint8_t> bytes)
{
    return std::ranges::all_of(
        bytes, [](uint8_t byte) { return byte == '\n' || byte == '\r' || byte == ' ' || byte == '\t'; });
}

// Lines are taken in order and the first fault throws, so no partly checked log is returned. Three
// things end the reading early and still give a log: an unfinished last line, a "lost" line and a
// selection that was cut; log.cut then says why.
SessionLog ParseSessionLog(std::span<const uint8_t> bytes, const std::string& name)
{
    SessionLog log;
    log.path = name;
    RefuseOtherKinds(bytes, name);
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < bytes.size()) {
        // Blanks are forgiven only when nothing else follows; an empty line between two events is
        // refused by Parse. With number still 0 the test is skipped, so a file of blanks alone is
        // refused for its first line.
        if (number > 0 && Blank(bytes.subspan(start))) break;
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        ++number;
        // Only a newline makes a line whole. A last line without one is dropped even if its JSON
        // happens to be complete.
        const bool whole = end < bytes.size();
        const std::string where = name + ", line " + std::to_string(number);
        if (end - start > kLongestLine)
            throw LogError(where + " is longer than " + std::to_string(kLongestLine) + " bytes");
        const std::span<const uint8_t> line = bytes.subspan(start, end - start);
        // For a line without a newline this goes one past the size, which ends the loop.
        start = end + 1;
        // The first line is exempt: a file holding just the header without a newline is parsed and
        // gives a log with no events.
        if (!whole && number > 1) {
            // The host stopped while the proxy wrote this line (or the file was cut): what came
            // before is replayed.
            log.cut = "the log ends in the middle of line " + std::to_string(number);
            break;
        }
        json value;
        const std::string fault = Parse(line, value);
        if (!fault.empty()) {
            if (number == 1) {
                std::string what = name;
                what += " is not a session log: its first line is not valid JSON: ";
                what += fault;
                throw LogError(what);
            }
            std::string what = where;
            what += " is not valid JSON: ";
            what += fault;
            throw LogError(what);
        }
        if (!value.is_object()) {
            if (number == 1) throw LogError(name + " is not a session log: its first line is not a JSON object");
            throw LogError(where + " is not a JSON object");
        }
        auto at = value.find("at");
        if (number == 1) {
            if (at != value.end() && at->is_string() && Kinds().contains(at->get<std::string>())) {
                throw LogError(name +
                               " lacks its first line, the one that says \"Slewline session\": it begins with a \"" +
                               at->get<std::string>() + "\" line; put the first line back as the proxy wrote it");
            }
            // A missing "log" member is replaced by null, which differs from the text, so absence
            // and a wrong value take the same path; "format" below is read alike.
            if (at == value.end() || *at != "log" || value.value("log", json()) != "Slewline session") {
                throw LogError(name + " is not a session log: its first line does not say \"Slewline session\"");
            }
            if (value.value("format", json()) != 1) {
                throw LogError(name + " is a session log of format " + value.value("format", json()).dump() +
                               "; this program reads format 1");
            }
            const auto width = value.find("pointerBytes");
            if (width == value.end() || !width->is_number_integer() || (*width != 4 && *width != 8)) {
                throw LogError(where + " does not say whether pointers were 4 or 8 bytes (\"pointerBytes\")");
            }
            // The iterator width points into value, so it must be read before the header is moved
            // out.
            log.pointerBytes = width->get<int>();
            log.header = std::move(value);
            continue;
        }
        if (at == value.end() || !at->is_string()) throw LogError(where + " has no \"at\" saying what it is");
        // Notes are kept apart from the events with their line number, and the replay's sequence
        // has no gap where they stood. A missing "failed" counts as false.
        if (*at == "proxy") {
            const auto note = value.find("note");
            if (note == value.end() || !note->is_string())
                throw LogError(where + " (a \"proxy\" line) lacks the text \"note\"");
            const auto failed = value.find("failed");
            if (failed != value.end() && !failed->is_boolean())
                throw LogError(where + " (a \"proxy\" line) has a \"failed\" that is neither true nor false");
            log.notes.push_back({number, note->get<std::string>(), failed != value.end() && failed->get<bool>()});
            continue;
        }
        if (*at == "lost") {
            // What follows cannot be compared: the module's calls go on from a call the log lacks.
            log.cut = "line " + std::to_string(number) + " stands for a call the proxy could not write whole";
            log.notes.push_back({number, log.cut + ", so the replay stops there", true});
            // Set when the proxy itself left something out, here and for a cut selection; a file
            // that merely ends in the middle of a line sets log.cut alone.
            log.proxyCut = true;
            break;
        }
        // Braces evaluate their parts from left to right, so the kind is copied out through at
        // before value, which at points into, is moved away.
        Event event{number, at->get<std::string>(), std::move(value)};
        try {
            Check(event, log.pointerBytes);
        } catch (const LogError& error) {
            throw LogError(name + ", " + error.what());
        }
        // Comes after Check, so the line must be sound in itself, and before the push, so this
        // answer is not among the events; the call it belongs to already is.
        if (event.at == "return" && event.value.contains("arrayCut")) {
            // The proxy wrote only the first ids of a selection too long for its line: what the
            // module does with the others cannot be compared, so the replay stops before it.
            log.cut = "line " + std::to_string(number) + " holds only the first " + event.value["arrayCut"].dump() +
                      " objects of the selection";
            log.notes.push_back({number, log.cut + ", so the replay stops there", true});
            log.proxyCut = true;
            break;
        }
        log.events.push_back(std::move(event));
    }
    // The count stays 0 only when there are no bytes at all, since the first pass through the loop
    // either counts a line or throws.
    if (number == 0) throw LogError(name + " is empty: no session log");
    return log;
}

}  // namespace replay
