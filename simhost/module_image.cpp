/*
 * Checks the headers and tables of a module file and answers with the first problem as text, or
 * with nullopt when it finds none. ModuleFileProblemOnce skips a file whose size and time match
 * those of an earlier pass; otherwise ModuleFileProblem reads the file and hands its bytes to the
 * PE check on Windows and to the ELF check elsewhere. Both checks read through Fields and
 * TableFits, which hold offsets taken from the file against its size.
 */
#include "simhost/module_image.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "simhost/file_bytes.h"

namespace simhost {

namespace {

// A plug-in module is tens of kilobytes; this bounds what the header check reads.
constexpr std::size_t kLargestModule = std::size_t{256} << 20;

// Little-endian fields of the bytes; reads outside them are reported, never made.
class Fields {
public:
    explicit Fields(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool Has(uint64_t offset, uint64_t count) const
    {
        // Subtracting on the right avoids offset + count, which could wrap with a 64-bit offset
        // from the file. Of 100 bytes, offset 90 with count 10 fits and count 11 does not.
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    uint64_t Read(uint64_t offset, int size) const
    {
        uint64_t value = 0;
        // A field outside the bytes reads as 0, just like a stored 0, so a caller that must tell
        // them apart asks Has first.
        if (!Has(offset, static_cast<uint64_t>(size))) return 0;
        // Runs from the highest byte down: the bytes 4D 5A read as 0x5A4D.
        for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes_[static_cast<std::size_t>(offset) + i];
        return value;
    }
    uint64_t Size() const { return bytes_.size(); }

private:
    // Held by reference, so the vector must outlive this object.
    const std::vector<uint8_t>& bytes_;
};

std::string Text(uint64_t value) { return std::to_string(value); }

// A table of count entries of size bytes at offset, within the file.
bool TableFits(const Fields& file, uint64_t offset, uint64_t count, uint64_t size)
{
    // Bounding count by division first keeps count * size from overflowing. In a 6400-byte file,
    // 100 entries of 64 bytes pass, but only at offset 0.
    return count <= file.Size() / (size == 0 ? 1 : size) && file.Has(offset, count * size);
}

}  // namespace

// Goes from the fixed header to the segments, the dynamic table and last the sections; each step
// relies on the bounds the earlier ones established.
std::optional<std::string> ElfImageProblem(const std::vector<uint8_t>& bytes)
{
    constexpr uint64_t kHeader = 64;
    constexpr uint64_t kProgramHeader = 56;
    constexpr uint64_t kSectionHeader = 64;
    constexpr uint64_t kSharedObject = 3;
    constexpr uint64_t kX8664 = 62;
    constexpr uint64_t kLoad = 1;
    constexpr uint64_t kDynamic = 2;
    constexpr uint64_t kDynamicEntry = 16;
    constexpr uint64_t kNoBits = 8;
    const Fields file(bytes);
    // A Windows module is the likeliest wrong file: the DLL built beside this one.
    if (file.Has(0, 2) && file.Read(0, 2) == 0x5A4D)
        return "it is a Windows DLL, not a Linux module: slewline-host.exe loads it under Wine (wine "
               "build/win32/slewline-host.exe), and this host loads Slewline.so";
    // The last fixed field read below starts at 62 and ends at byte 64, so this one test covers
    // them all.
    if (!file.Has(0, kHeader)) return "it has " + Text(file.Size()) + " bytes, fewer than an ELF header";
    if (file.Read(0, 4) != 0x464C457Fu) return "it is not an ELF file";
    if (file.Read(4, 1) != 2 || file.Read(5, 1) != 1) return "it is not a 64-bit little-endian ELF file";
    if (file.Read(16, 2) != kSharedObject) return "it is not a shared object";
    if (file.Read(18, 2) != kX8664) return "it is not built for x86-64";
    const uint64_t phoff = file.Read(32, 8);
    const uint64_t shoff = file.Read(40, 8);
    const uint64_t phentsize = file.Read(54, 2);
    const uint64_t phnum = file.Read(56, 2);
    const uint64_t shentsize = file.Read(58, 2);
    const uint64_t shnum = file.Read(60, 2);
    const uint64_t shstrndx = file.Read(62, 2);
    // The entry size must match exactly because the loop reads fields at fixed offsets within each
    // entry. Once the table fits, phoff + i * phentsize cannot wrap.
    if (phnum == 0 || phentsize != kProgramHeader || !TableFits(file, phoff, phnum, phentsize))
        return "its program headers (" + Text(phnum) + " at offset " + Text(phoff) + ") do not fit the file";
    // The loader maps the loadable segments and then reads the dynamic table from memory, up to
    // its end entry: the table must lie in a loadable segment and end within its own bytes.
    struct Range {
        uint64_t start;
        uint64_t size;
        bool Holds(const Range& inner) const
        {
            // The first two comparisons keep the subtractions from going below zero, and no start
            // + size is formed that could wrap. A range of 0x1000 bytes at 0x2000 holds 0x200
            // bytes at 0x2E00 (0xE00 <= 0xE00), but not at 0x2E01.
            return inner.start >= start && inner.size <= size && inner.start - start <= size - inner.size;
        }
    };
    std::vector<Range> loads;
    std::optional<Range> dynamic;
    uint64_t dynamicOffset = 0;
    uint64_t dynamicFileSize = 0;
    for (uint64_t i = 0; i < phnum; ++i) {
        const uint64_t at = phoff + i * phentsize;
        const uint64_t type = file.Read(at, 4);
        const uint64_t offset = file.Read(at + 8, 8);
        const uint64_t address = file.Read(at + 16, 8);
        const uint64_t fileSize = file.Read(at + 32, 8);
        const uint64_t memorySize = file.Read(at + 40, 8);
        // Tested before the type matters, so segments of every type must lie within the file. The
        // walk over the dynamic table below depends on this.
        if (!file.Has(offset, fileSize)) {
            return "segment " + Text(i) + " (" + Text(fileSize) + " bytes at offset " + Text(offset) +
                   ") runs past the end of the file (" + Text(file.Size()) + " bytes)";
        }
        if (type == kLoad && fileSize > memorySize)
            return "segment " + Text(i) + " is larger in the file than in memory";
        if (type == kLoad) loads.push_back({address, memorySize});
        if (type == kDynamic) {
            // If several segments have this type, the last one is the one checked.
            dynamic = Range{address, memorySize};
            dynamicOffset = offset;
            dynamicFileSize = fileSize;
        }
    }
    if (loads.empty()) return "it has no loadable segment";
    if (!dynamic) return "it has no dynamic segment";
    // Compares memory addresses, not file offsets, and one single segment must hold the whole
    // table.
    if (std::none_of(loads.begin(), loads.end(), [&](const Range& load) { return load.Holds(*dynamic); }))
        return "its dynamic segment lies outside its loadable segments";
    bool ended = false;
    // A tag of 0 ends the table. Only whole entries within the segment's file bytes count: of 40
    // bytes, those at 0 and 16 are read, while one at 32 would need 48.
    for (uint64_t entry = 0; !ended && entry + kDynamicEntry <= dynamicFileSize; entry += kDynamicEntry)
        ended = file.Read(dynamicOffset + entry, 8) == 0;
    if (!ended) return "its dynamic table has no end entry";
    // Loading works from the segments, so a module without section headers passes.
    if (shnum == 0) return std::nullopt;
    if (shentsize != kSectionHeader || !TableFits(file, shoff, shnum, shentsize) || shstrndx >= shnum)
        return "its section headers (" + Text(shnum) + " at offset " + Text(shoff) + ") do not fit the file";
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t at = shoff + i * shentsize;
        const uint64_t type = file.Read(at + 4, 4);
        const uint64_t offset = file.Read(at + 24, 8);
        const uint64_t size = file.Read(at + 32, 8);
        // A section of this type takes up no bytes in the file, so its offset and size say nothing
        // about the file's length.
        if (type != kNoBits && !file.Has(offset, size)) {
            return "section " + Text(i) + " (" + Text(size) + " bytes at offset " + Text(offset) +
                   ") runs past the end of the file (" + Text(file.Size()) + " bytes)";
        }
    }
    return std::nullopt;
}

// Follows the chain of headers, each locating the next: the DOS header gives the PE header's
// offset, and the file header gives the optional header's size, behind which the section table
// starts.
std::optional<std::string> PeImageProblem(const std::vector<uint8_t>& bytes)
{
    constexpr uint64_t kDosHeader = 64;
    constexpr uint64_t kFileHeader = 20;
    constexpr uint64_t kSection = 40;
    constexpr uint64_t kI386 = 0x14C;
    constexpr uint64_t kDll = 0x2000;
    const Fields file(bytes);
    if (file.Has(0, 4) && file.Read(0, 4) == 0x464C457Fu)
        return "it is a Linux module, not a Windows DLL: the native slewline-host loads it, and this host loads "
               "Slewline.aip";
    if (!file.Has(0, kDosHeader) || file.Read(0, 2) != 0x5A4D) return "it is not a Windows module (no MZ header)";
    const uint64_t nt = file.Read(0x3C, 4);
    if (!file.Has(nt, 4 + kFileHeader) || file.Read(nt, 4) != 0x4550)
        return "it is not a Windows module (no PE header within the file)";
    const uint64_t machine = file.Read(nt + 4, 2);
    const uint64_t sections = file.Read(nt + 6, 2);
    const uint64_t optionalSize = file.Read(nt + 20, 2);
    const uint64_t characteristics = file.Read(nt + 22, 2);
    if (machine != kI386) return "it is not built for 32-bit x86";
    if ((characteristics & kDll) == 0) return "it is not a DLL";
    const uint64_t optional = nt + 4 + kFileHeader;
    // The minimum of 64 covers the four-byte field at offset 60 that is read next.
    if (optionalSize < 64 || !file.Has(optional, optionalSize))
        return "its optional header (" + Text(optionalSize) + " bytes) does not fit the file";
    if (file.Read(optional + 60, 4) > file.Size()) return "its headers are larger than the file";
    // The size comes from the file, not from a constant. With nt at 128 and an optional header of
    // 224 bytes, optional is 152 and the table starts at 376.
    const uint64_t table = optional + optionalSize;
    if (sections == 0 || !TableFits(file, table, sections, kSection))
        return "its section table (" + Text(sections) + " sections) does not fit the file";
    for (uint64_t i = 0; i < sections; ++i) {
        const uint64_t at = table + i * kSection;
        const uint64_t size = file.Read(at + 16, 4);
        const uint64_t offset = file.Read(at + 20, 4);
        // A section with no bytes in the file may carry any offset, so it is passed over.
        if (size != 0 && !file.Has(offset, size)) {
            return "section " + Text(i) + " (" + Text(size) + " bytes at offset " + Text(offset) +
                   ") runs past the end of the file (" + Text(file.Size()) + " bytes)";
        }
    }
    return std::nullopt;
}

// Uses the error-code overloads, so a missing or unreadable file gives nullopt instead of an
// exception.
std::optional<FileStamp> StampOf(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{size, time};
}

std::optional<std::string> ModuleFileProblemOnce(const std::filesystem::path& path)
{
    static std::map<std::string, FileStamp> sound;
    // Taken before the file is read: if the file changes during the check, the older stamp is
    // stored and the next call checks again.
    const std::optional<FileStamp> stamp = StampOf(path);
    auto known = sound.find(path.string());
    if (stamp && known != sound.end() && known->second == *stamp) return std::nullopt;
    std::optional<std::string> problem = ModuleFileProblem(path);
    // Only passes are remembered, so a file with a problem is read again on each call and its
    // reason reported each time. Without a stamp nothing is stored.
    if (!problem && stamp) sound[path.string()] = *stamp;
    return problem;
}

std::optional<std::string> ModuleFileProblem(const std::filesystem::path& path)
{
    std::optional<std::string> problem;
    try {
        const std::vector<uint8_t> bytes = ReadRegularFile(path, kLargestModule);
#if defined(_WIN32)
        problem = PeImageProblem(bytes);
#else
        problem = ElfImageProblem(bytes);
#endif
    } catch (const std::runtime_error& error) {
        // A failed read is answered with its own text, without the prefix added below. Exceptions
        // of other kinds, such as std::bad_alloc, go on to the caller.
        return error.what();
    }
    if (problem) return path.string() + ": not a loadable module: " + *problem;
    return std::nullopt;
}

}  // namespace simhost
