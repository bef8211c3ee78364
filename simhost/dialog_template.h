// A plain Windows DIALOG template, decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct DialogItemTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int16_t id = 0;
    std::string className;                // "Button", "Static", ... for the predefined classes
    std::string text;                     // empty when the text is an ordinal
    std::optional<uint16_t> textOrdinal;  // a resource id, as a picture control names its bitmap
};

struct DialogTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    std::string windowClass;
    std::string caption;
    uint16_t pointSize = 0;
    std::string font;
    std::vector<DialogItemTemplate> items;
};

// Throws std::runtime_error "offset N: what" when the bytes are not a plain dialog template; reads
// nothing outside them.
DialogTemplate ParseDialogTemplate(const std::vector<uint8_t>& bytes);

}  // namespace simhost
