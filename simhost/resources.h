// The plug-in's Windows resources: read from a compiled .res file beside the native module, or (on
// Windows) from the loaded module itself. Types and names are "#N" for ordinals, text otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

inline constexpr int kStringType = 6;
inline constexpr int kDialogType = 5;
inline constexpr int kBitmapType = 2;

struct Resource {
    std::string type;
    std::string name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

std::string Ordinal(int id);

// UTF-16 text as the 8-bit text the plug-in reads: code units above 255 become '?'.
std::string Narrow(const std::u16string& text);

class ResourceSet {
public:
    // Parses the standard 32-bit .res format; throws std::runtime_error naming the file and offset.
    static ResourceSet FromResFile(const std::filesystem::path& path);
    static ResourceSet FromResBytes(const std::vector<uint8_t>& bytes, const std::string& origin);

    void Add(Resource resource) { resources_.push_back(std::move(resource)); }
    const Resource* Find(const std::string& type, const std::string& name) const;
    // String id of the string table, if present.
    std::optional<std::string> String(uint32_t id) const;

private:
    std::vector<Resource> resources_;
};

}  // namespace simhost
