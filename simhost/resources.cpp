#include "simhost/resources.h"

#include <algorithm>
#include <stdexcept>

#include "simhost/file_bytes.h"

namespace simhost {

namespace {

// The fixed part of an entry's header: the two sizes, ordinal type and name, and the four fields
// after them. Every entry takes at least this much, so a walk over a file ends.
constexpr std::size_t kSmallestHeader = 32;
// A plug-in's resources are a few kilobytes; anything far beyond that is not one.
constexpr std::size_t kLargestResFile = std::size_t{64} << 20;

// Reads little-endian fields of bytes [0, limit), limit at most the size; never past it.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const std::string& origin)
        : bytes_(bytes), origin_(origin), limit_(bytes.size())
    {
    }

    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ >= bytes_.size(); }
    std::size_t Left() const { return limit_ - offset_; }
    // Fields read from here on must lie before end.
    void Limit(std::size_t end) { limit_ = std::min(end, bytes_.size()); }
    void Seek(std::size_t offset)
    {
        if (offset > limit_) Fail("offset " + std::to_string(offset) + " is past the end of the data");
        offset_ = offset;
    }
    uint16_t Word()
    {
        Need(2, "a 16-bit field");
        auto value = static_cast<uint16_t>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return value;
    }
    uint32_t Dword()
    {
        Need(4, "a 32-bit field");
        uint32_t low = Word();
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    // A resource type or name: 0xFFFF and an ordinal, or a zero-terminated UTF-16 string.
    std::string NameOrOrdinal()
    {
        uint16_t first = Word();
        if (first == 0xFFFF) return Ordinal(Word());
        std::u16string text;
        for (uint16_t unit = first; unit != 0; unit = Word()) text.push_back(static_cast<char16_t>(unit));
        return Narrow(text);
    }
    std::vector<uint8_t> Bytes(std::size_t count)
    {
        Need(count, "the data");
        std::vector<uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
                                 bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
        offset_ += count;
        return out;
    }
    [[noreturn]] void Fail(const std::string& what) const { FailAt(offset_, what); }
    [[noreturn]] void FailAt(std::size_t offset, const std::string& what) const
    {
        throw std::runtime_error(origin_ + ": offset " + std::to_string(offset) + ": " + what);
    }

private:
    void Need(std::size_t count, const char* what) const
    {
        if (Left() < count) {
            Fail(std::string(what) + " (" + std::to_string(count) + " bytes) runs past the end (" +
                 std::to_string(Left()) + " bytes left)");
        }
    }

    const std::vector<uint8_t>& bytes_;
    std::string origin_;
    std::size_t offset_ = 0;
    std::size_t limit_;
};

std::size_t AlignDword(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Walks a string block's sixteen counted UTF-16 strings: the text of entry index, or nothing when
// the entry is empty or the block ends first.
std::optional<std::u16string> BlockEntry(const std::vector<uint8_t>& data, uint32_t index)
{
    std::size_t offset = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (data.size() - offset < 2) return std::nullopt;
        std::size_t length = data[offset] | static_cast<std::size_t>(data[offset + 1]) << 8;
        offset += 2;
        if ((data.size() - offset) / 2 < length) return std::nullopt;
        if (i == index) {
            std::u16string text;
            for (std::size_t k = 0; k < length; ++k)
                text.push_back(static_cast<char16_t>(data[offset + 2 * k] | data[offset + 2 * k + 1] << 8));
            return text;
        }
        offset += 2 * length;
    }
    return std::nullopt;
}

// Checks that a string block holds its sixteen counted strings; start is the block's file offset.
void CheckStringBlock(const Reader& file, const std::vector<uint8_t>& data, std::size_t start)
{
    std::size_t offset = 0;
    for (int i = 0; i < 16; ++i) {
        if (data.size() - offset < 2)
            file.FailAt(start + offset, "string block ends before its string " + std::to_string(i));
        std::size_t length = data[offset] | static_cast<std::size_t>(data[offset + 1]) << 8;
        if ((data.size() - offset - 2) / 2 < length) {
            file.FailAt(start + offset, "string " + std::to_string(i) + " of " + std::to_string(length) +
                                            " characters runs past the end of its block");
        }
        offset += 2 + 2 * length;
    }
}

}  // namespace

std::string Ordinal(int id) { return "#" + std::to_string(id); }

std::string Narrow(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) out.push_back(unit < 256 ? static_cast<char>(unit) : '?');
    return out;
}

ResourceSet ResourceSet::FromResFile(const std::filesystem::path& path)
{
    return FromResBytes(ReadRegularFile(path, kLargestResFile), path.string());
}

ResourceSet ResourceSet::FromResBytes(const std::vector<uint8_t>& bytes, const std::string& origin)
{
    if (bytes.empty()) throw std::runtime_error(origin + ": not a resource file: it is empty");
    ResourceSet set;
    Reader reader(bytes, origin);
    bool first = true;
    while (!reader.AtEnd()) {
        const std::size_t start = reader.Offset();
        if (reader.Left() < kSmallestHeader) {
            reader.Fail("an entry's header takes at least " + std::to_string(kSmallestHeader) + " bytes, " +
                        std::to_string(reader.Left()) + " are left");
        }
        const uint32_t dataSize = reader.Dword();
        const uint32_t headerSize = reader.Dword();
        if (headerSize < kSmallestHeader || headerSize > bytes.size() - start) {
            reader.FailAt(start + 4, "header size " + std::to_string(headerSize) + " is not between " +
                                         std::to_string(kSmallestHeader) + " and the " +
                                         std::to_string(bytes.size() - start) + " bytes left");
        }
        const std::size_t dataStart = start + headerSize;
        if (dataSize > bytes.size() - dataStart) {
            reader.FailAt(start, "data size " + std::to_string(dataSize) + " runs past the end (" +
                                     std::to_string(bytes.size() - dataStart) + " bytes left)");
        }
        // The type, name and fields after them lie within the header.
        reader.Limit(dataStart);
        Resource resource;
        resource.type = reader.NameOrOrdinal();
        resource.name = reader.NameOrOrdinal();
        reader.Seek(AlignDword(reader.Offset()));
        reader.Dword();  // data version
        reader.Word();   // memory flags
        resource.language = reader.Word();
        reader.Limit(bytes.size());
        reader.Seek(dataStart);
        resource.data = reader.Bytes(dataSize);
        reader.Seek(std::min(AlignDword(reader.Offset()), bytes.size()));
        // A 32-bit resource file begins with an empty entry of type and name 0 that marks it.
        const bool marker = dataSize == 0 && resource.type == Ordinal(0) && resource.name == Ordinal(0);
        if (first && !marker) reader.FailAt(0, "not a 32-bit resource file: it does not begin with the empty entry");
        first = false;
        if (marker) continue;
        if (resource.type == Ordinal(kStringType)) CheckStringBlock(reader, resource.data, dataStart);
        set.Add(std::move(resource));
    }
    return set;
}

const Resource* ResourceSet::Find(const std::string& type, const std::string& name) const
{
    for (const Resource& resource : resources_) {
        if (resource.type == type && resource.name == name) return &resource;
    }
    return nullptr;
}

std::optional<std::string> ResourceSet::String(uint32_t id) const
{
    // Strings live in blocks of sixteen: block (id / 16) + 1 holds them as counted UTF-16 texts.
    const Resource* block = Find(Ordinal(kStringType), Ordinal(static_cast<int>(id / 16 + 1)));
    if (block == nullptr) return std::nullopt;
    std::optional<std::u16string> text = BlockEntry(block->data, id % 16);
    if (!text || text->empty()) return std::nullopt;
    return Narrow(*text);
}

}  // namespace simhost
