// A session log as the recording proxy writes it, read as untrusted input: one JSON object per
// line, the first saying what the file is. A file that is no session log is refused, and so is a
// line that breaks the format or holds a value outside the C type it stands for (a result that no
// host error code is, a matrix of five reals); a log that ends in the middle of a line (the host
// stopped while it was written) is read up to its last whole line, and says so.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace replay {

// A file that is not a session log, or a line that breaks the format; the text says where.
class LogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Event {
    std::size_t line = 0;  // from 1
    std::string at;        // "message", "message end", "call", "return", "callback", "callback end", "unload"
    nlohmann::json value;  // the whole object
};

// A note of the proxy's own ("proxy" lines): where it failed, or what it did besides passing calls.
struct ProxyNote {
    std::size_t line = 0;
    std::string text;     // UTF-8, as the proxy wrote it
    bool failed = false;  // the recording is not whole: the plug-in did not load, the log has gaps
};

struct SessionLog {
    std::filesystem::path path;
    nlohmann::json header;
    int pointerBytes = 4;
    // Every event but the proxy's own notes, in order.
    std::vector<Event> events;
    std::vector<ProxyNote> notes;
    // Empty, or how the file ended early: "the last line is cut short (line N)".
    std::string cut;
    // Whether the proxy cut it (a lost line, a selection cut), rather than the file's end.
    bool proxyCut = false;
};

// Throws LogError when the file cannot be read, is larger than the limit, is not a session log, or
// holds a line that breaks the format or a value outside its type.
SessionLog ReadSessionLog(const std::filesystem::path& path);
// The same for a log's bytes; name is the file's name, for the messages.
SessionLog ParseSessionLog(std::span<const uint8_t> bytes, const std::string& name);

// The largest log read, and the longest line.
inline constexpr std::size_t kLargestLog = std::size_t{128} << 20;
inline constexpr std::size_t kLongestLine = std::size_t{4} << 20;

// A string of the log as the bytes it stands for (each character U+0000 to U+00FF one byte);
// throws LogError naming the line when a character is above U+00FF.
std::string Bytes(const nlohmann::json& text, std::size_t line);

}  // namespace replay
