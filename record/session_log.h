// The session log the proxy writes: one JSON object per line, each line written whole with one
// write as soon as it is complete, so that a host that crashes loses at most the call in progress.
// Handles and pointers become stable ids ("art#3"); text is written byte for byte, each byte one
// character from U+0000 to U+00FF, so that the log holds the bytes whatever their encoding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "record/call_values.h"
#include "record/platform.h"

namespace record {

// The line being written; one at a time (the plug-in is called one call at a time).
class Line {
public:
    // Starts a line of the kind at ("call", "return" ...), with its number and time.
    static void Begin(const char* at);
    // Writes the line to the log, if one is open, and forgets it.
    static void End();

    // The sink of call_values.h.
    static void Null();
    static void Number(int64_t value);
    static void Size(uint64_t value);
    static void Bits(uint32_t bits);
    static void Text(const unsigned char* bytes, size_t size);
    static void Word(const char* word);
    static void Id(const void* pointer, Kind kind);
    static void BeginArray();
    static void EndArray();
    static void BeginObject();
    static void Key(const char* key);
    static void EndObject();

    // UTF-8 text as it is (the log's own notes and paths).
    static void Utf8(const char* text);
};

// Opens the log: beside the proxy when that folder takes a new file, else in the user's temporary
// folder; writes the first line. False when neither does.
bool OpenLog(const char* recorder, const char* plugin);
// The log's path as UTF-8 and where it is ("beside the proxy", "in the temporary folder").
const char* LogPath();
const char* LogPlace();

Line& CurrentLine();

}  // namespace record
