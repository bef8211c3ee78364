// The plug-in's texts are 8-bit, in the Windows code page; people's terminals and SVG want UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace slewline_host {

// Latin-1 to UTF-8: the printable range Slewline's texts use is the same in Windows-1252.
inline std::string AnsiToUtf8(std::string_view text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

}  // namespace slewline_host
