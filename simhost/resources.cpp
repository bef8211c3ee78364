#include "simhost/resources.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace simhost {

namespace {

class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const std::string& origin) : bytes_(bytes), origin_(origin) {}

    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ >= bytes_.size(); }
    void Seek(std::size_t offset)
    {
        if (offset > bytes_.size()) Fail("offset past the end");
        offset_ = offset;
    }
    uint16_t Word()
    {
        Need(2);
        uint16_t value = static_cast<uint16_t>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return value;
    }
    uint32_t Dword()
    {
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
        Need(count);
        std::vector<uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
                                 bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
        offset_ += count;
        return out;
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(origin_ + ": offset " + std::to_string(offset_) + ": " + what);
    }

private:
    void Need(std::size_t count) const
    {
        if (bytes_.size() - offset_ < count) Fail("truncated resource data");
    }

    const std::vector<uint8_t>& bytes_;
    std::string origin_;
    std::size_t offset_ = 0;
};

std::size_t AlignDword(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot open the resource file");
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FromResBytes(bytes, path.string());
}

ResourceSet ResourceSet::FromResBytes(const std::vector<uint8_t>& bytes, const std::string& origin)
{
    ResourceSet set;
    Reader reader(bytes, origin);
    while (!reader.AtEnd()) {
        std::size_t start = reader.Offset();
        uint32_t dataSize = reader.Dword();
        uint32_t headerSize = reader.Dword();
        Resource resource;
        resource.type = reader.NameOrOrdinal();
        resource.name = reader.NameOrOrdinal();
        reader.Seek(AlignDword(reader.Offset()));
        reader.Dword();  // data version
        reader.Word();   // memory flags
        resource.language = reader.Word();
        reader.Seek(start + headerSize);
        resource.data = reader.Bytes(dataSize);
        reader.Seek(std::min(AlignDword(reader.Offset()), bytes.size()));
        // The file starts with an empty entry that marks it as a 32-bit resource file.
        if (dataSize == 0 && resource.type == Ordinal(0)) continue;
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
    Reader reader(block->data, "string block " + block->name);
    for (uint32_t i = 0; i < 16; ++i) {
        uint16_t length = reader.Word();
        std::u16string text;
        for (uint16_t k = 0; k < length; ++k) text.push_back(static_cast<char16_t>(reader.Word()));
        if (i == id % 16) {
            if (length == 0) return std::nullopt;
            return Narrow(text);
        }
    }
    return std::nullopt;
}

}  // namespace simhost
