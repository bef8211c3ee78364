// The session log the proxy writes: one JSON object per line, each line written whole with one
// write as soon as it is complete, so that a host that crashes loses at most the call in progress.
// Handles and pointers become stable ids ("art#3"); text is written byte for byte, each byte one
// character from U+0000 to U+00FF, so that the log holds the bytes whatever their encoding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "record/call_values.h"
#include "record/platform.h"

namespace record {

// The line being written. The contract has one call at a time; a module that calls the host from
// a thread of its own still gets whole lines, one after the other.
class Line {
public:
    // Starts a line of the kind at ("call", "return" ...), with its number and time, once no other
    // thread is writing one.
    void Begin(const char* at);
    // Writes the line to the log, if one is open, and forgets it; another line may begin.
    void End();

    // The sink of call_values.h.
    void Null();
    void Number(int64_t value);
    void Size(uint64_t value);
    void Bits(uint32_t bits);
    void Text(const unsigned char* bytes, size_t size);
    // The host's strings (a caller, a selector) are read only as far as memory can be read, and at
    // most kLongestString bytes: a string without its terminator is written cut.
    void CString(const char* text);
    static constexpr size_t kLongestString = 65536;
    void Word(const char* word);
    // The log's own flags (a note that says the recording failed).
    void Boolean(bool value);
    void Id(const void* pointer, Kind kind);
    void BeginArray();
    void EndArray();
    void BeginObject();
    void Key(const char* key);
    void EndObject();

    // UTF-8 text as it is (the log's own notes and paths).
    void Utf8(const char* text);

    // A call's values; a selection's array is written only as far as it fits.
    static constexpr size_t kCapacity = 1 << 20;

private:
    void Raw(const char* text, size_t size);
    void Raw(const char* text);
    void Separate();
    void Unsigned(uint64_t value);

    std::atomic_flag busy_;
    char text_[kCapacity];
    size_t length_;
    bool overflow_;
    bool comma_;  // a value came before in the array or object being written
};

// Opens the log: beside the proxy when that folder takes a new file, else in the user's temporary
// folder; writes the first line. False when neither does.
bool OpenLog(const char* recorder, const char* plugin);
// The log's path as UTF-8 and where it is ("beside the proxy", "in the temporary folder").
const char* LogPath();
const char* LogPlace();

Line& CurrentLine();

}  // namespace record
