// The headers of a module file, checked before the system loader maps it: a loader trusts them, and
// a truncated or forged file can make it read past the file's end (a bus error, not a message).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

// Why the bytes are not a 64-bit little-endian ELF shared object whose header, program headers,
// segments, section headers and sections all lie within the file; nothing when they are.
std::optional<std::string> ElfImageProblem(const std::vector<uint8_t>& bytes);

// The same for a 32-bit x86 PE DLL: DOS and NT headers, section table, each section's raw data.
std::optional<std::string> PeImageProblem(const std::vector<uint8_t>& bytes);

// Why the module file at path cannot be handed to this platform's loader (it cannot be read, is not
// a regular file, or its headers do not fit it), naming the file; nothing when it can.
std::optional<std::string> ModuleFileProblem(const std::filesystem::path& path);
// The same, but a file found sound is read again only once its size or time changed: a checker
// loads one module thousands of times.
std::optional<std::string> ModuleFileProblemOnce(const std::filesystem::path& path);

// A file's size and time, which tell whether it changed since it was read.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

}  // namespace simhost
