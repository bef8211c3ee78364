/*
 * Turns the bytes of a recorded session into a SessionLog whose events can be replayed in order.
 * ReadSessionLog loads the file and hands it to ParseSessionLog, which splits it at newlines,
 * parses each piece as JSON, takes the first as the header and passes later events through Check
 * before storing them. Input that breaks the format throws LogError, while a cut tail or a "lost"
 * line ends the reading early and leaves the reason in cut.
 */
#include "replay/session_log.h"

#include <set>

#include "simhost/file_bytes.h"

namespace replay {

namespace {

// Every kind of line and the members each must have, with their JSON types checked by Check.
void Check(const Event& event)
{
    static const std::set<std::string> kinds = {"message",  "message end",  "call",  "return",
                                                "callback", "callback end", "unload"};
    const std::string where = "line " + std::to_string(event.line);
    if (!kinds.contains(event.at)) throw LogError(where + " is a \"" + event.at + "\" line, which no session log has");
    // The test runs only once the key is found, so a missing member and one of the wrong type give
    // the same message. event.value must be an object here, which ParseSessionLog makes sure of.
    auto need = [&](const char* key, auto test, const char* what) {
        auto found = event.value.find(key);
        if (found == event.value.end() || !test(*found)) {
            throw LogError(where + " (a \"" + event.at + "\" line) lacks " + what + " \"" + key + "\"");
        }
    };
    auto string = [](const nlohmann::json& value) { return value.is_string(); };
    auto stringOrNull = [](const nlohmann::json& value) { return value.is_string() || value.is_null(); };
    auto integer = [](const nlohmann::json& value) { return value.is_number_integer(); };
    auto array = [](const nlohmann::json& value) { return value.is_array(); };
    if (event.at == "unload") {
        // The proxy gave the plug-in back to the loader after "Unload"; nothing else to read.
    } else if (event.at == "message") {
        need("caller", stringOrNull, "the text");
        need("selector", stringOrNull, "the text");
    } else if (event.at == "message end") {
        need("result", integer, "the integer");
    } else {
        need("function", string, "the name");
        if (event.at == "call" || event.at == "callback") need("args", array, "the array");
        if (event.at == "callback end" && event.value.contains("result")) need("result", integer, "the integer");
    }
    if (event.value.contains("out")) need("out", array, "the array");
    // Every text of the line stands for bytes.
    std::vector<const nlohmann::json*> pending = {&event.value};
    // An explicit stack walks the whole value, so deep nesting grows this vector and not the call
    // stack. Iterating an object gives its values, so member names are not checked.
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            (void)Bytes(*value, event.line);
        } else if (value->is_structured()) {
            for (const nlohmann::json& item : *value) pending.push_back(&item);
        }
    }
}

}  // namespace

std::string Bytes(const nlohmann::json& text, std::size_t line)
{
    // The value must already be known to be a string; otherwise get throws the JSON library's own
    // exception and not LogError.
    const std::string utf8 = text.get<std::string>();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        const auto byte = static_cast<unsigned char>(utf8[k]);
        if (byte < 0x80) {
            // Characters U+0080 to U+00FF take two bytes in UTF-8, led by 0xC2 or 0xC3. For
            // U+00E9, stored as C3 A9, the low two bits of C3 give 0xC0 and the low six of A9 give
            // 0x29, together the byte 0xE9.
            bytes.push_back(static_cast<char>(byte));
        } else if ((byte == 0xC2 || byte == 0xC3) && k + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++k]);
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
        bytes = simhost::ReadRegularFile(path, kLargestLog);
    } catch (const std::exception& error) {
        throw LogError(error.what());
    }
    SessionLog log = ParseSessionLog(bytes, path.filename().string());
    log.path = path;
    return log;
}

SessionLog ParseSessionLog(std::span<const uint8_t> bytes, const std::string& name)
{
    SessionLog log;
    log.path = name;
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        ++number;
        const bool whole = end < bytes.size();
        const std::string where = name + ", line " + std::to_string(number);
        if (end - start > kLongestLine)
            throw LogError(where + " is longer than " + std::to_string(kLongestLine) + " bytes");
        nlohmann::json value = nlohmann::json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        // Without a final newline this goes one past the size, which still ends the loop.
        start = end + 1;
        // Tested before the JSON check, since a cut piece would otherwise be refused as malformed.
        // A last line without its newline is dropped even if it parses, but a lone header is still
        // read.
        if (!whole && number > 1) {
            // The host stopped while the proxy wrote this line (or the file was cut): what came
            // before is replayed.
            log.cut = "the log ends in the middle of line " + std::to_string(number);
            break;
        }
        if (value.is_discarded() || !value.is_object()) {
            if (number == 1) throw LogError(name + " is not a session log: its first line is not a JSON object");
            throw LogError(where + " is not a JSON object");
        }
        auto at = value.find("at");
        if (number == 1) {
            // value() gives null for a missing member, and null compares unequal to the text
            // without throwing.
            if (at == value.end() || *at != "log" || value.value("log", nlohmann::json()) != "Slewline session") {
                throw LogError(name + " is not a session log: its first line does not say \"Slewline session\"");
            }
            if (value.value("format", nlohmann::json()) != 1) {
                throw LogError(name + " is a session log of format " + value.value("format", nlohmann::json()).dump() +
                               "; this program reads format 1");
            }
            const auto width = value.find("pointerBytes");
            // The integer test matters because the JSON library compares 4.0 equal to 4.
            if (width == value.end() || !width->is_number_integer() || (*width != 4 && *width != 8)) {
                throw LogError(where + " does not say whether pointers were 4 or 8 bytes (\"pointerBytes\")");
            }
            log.pointerBytes = width->get<int>();
            log.header = std::move(value);
            continue;
        }
        if (at == value.end() || !at->is_string()) throw LogError(where + " has no \"at\" saying what it is");
        if (*at == "proxy") continue;
        // Calls are replayed in order, so nothing after a missing one could be matched; the events
        // before it are kept.
        if (*at == "lost") {
            log.cut = "line " + std::to_string(number) + " stands for a call the proxy could not write whole";
            break;
        }
        // Braces evaluate left to right, so at, which points into value, is read before value is
        // moved away.
        Event event{number, at->get<std::string>(), std::move(value)};
        Check(event);
        log.events.push_back(std::move(event));
    }
    if (number == 0) throw LogError(name + " is empty: no session log");
    return log;
}

}  // namespace replay
