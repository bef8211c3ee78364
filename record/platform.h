// What the recording proxy needs of the system: its own folder, loading the plug-in, a log file
// created new and written line by line, clocks, and whether host memory can be read. Each
// function reports failure by its result and never throws.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace record {

#if defined(_WIN32)
typedef wchar_t PathChar;  // the system's paths are UTF-16
#define RECORD_PATH(text) L##text
#else
typedef char PathChar;
#define RECORD_PATH(text) text
#endif

// The folder this module was loaded from, ending in a separator; 0 when it cannot be told (or
// does not fit). The length in characters, the terminator written after it.
size_t OwnFolder(PathChar* path, size_t capacity);
// The user's temporary folder, ending in a separator; 0 when there is none.
size_t TemporaryFolder(PathChar* path, size_t capacity);
// Keeps this module loaded for the rest of the process, so that what it recorded so far
// survives the host's unloading it between "Unload" and "Reload".
void KeepLoaded();

// Whether a module of this file name, from any folder, is loaded in the process (by the host
// itself), this module aside; its path as UTF-8 in where (cut to fit), when it is.
bool LoadedByName(const PathChar* fileName, char* where, size_t capacity);
// Whether a file of this path exists; whether it is this module's own file.
bool FileExists(const PathChar* path);
bool IsOwnFile(const PathChar* path);
// Loads the module and finds its exported entry point; the module's handle, and the entry point in
// *entry, or null with the loader's reason (a C string) in reason.
void* LoadEntryPoint(const PathChar* path, const char* name, void** entry, char* reason, size_t reasonCapacity);
// Gives a module LoadEntryPoint loaded back to the loader.
void UnloadModule(void* module);

// An open file: the system's handle on Windows, a descriptor elsewhere.
struct LogFile {
    void* handle;
    int descriptor;
};
// Creates a file new, never one that exists; false when it cannot.
bool CreateNewFile(const PathChar* path, LogFile* file);
// Writes the bytes whole with one call, so that a line is in the file or not at all.
bool WriteBytes(const LogFile& file, const char* bytes, size_t size);

// Microseconds from some fixed moment, never going back.
uint64_t Microseconds();
// The time now in UTC: year, month, day, hours, minutes, seconds.
void UtcNow(int fields[6]);
uint32_t ProcessId();

// Whether size bytes from address can be read.
bool Readable(const void* address, size_t size);

// The path as UTF-8 (as bytes, where the system's paths are bytes) in out, terminated; its length,
// 0 when it does not fit.
size_t PathText(const PathChar* path, char* out, size_t capacity);

}  // namespace record
