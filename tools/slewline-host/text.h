// Texts for people: the plug-in's are 8-bit, in the Windows code page, while terminals and SVG
// want UTF-8; and what a document or a file holds is escaped before it reaches a terminal.
#pragma once

#include <cstdio>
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

// UTF-8 text safe to print: control characters (C0, DEL and C1) become \xNN or \u{NN}, and every
// byte that is not part of a well-formed UTF-8 sequence becomes \xNN, so that nothing a file holds
// can move a terminal's cursor or change its state.
inline std::string Printable(std::string_view text)
{
    std::string out;
    auto hex = [&out](const char* format, unsigned value) {
        char escaped[12];
        (void)std::snprintf(escaped, sizeof escaped, format, value);
        out += escaped;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                hex("\\x%02x", byte);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, 0 if none.
        std::size_t length = 0;
        unsigned code = 0;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07u;
        }
        bool wellFormed = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0u) == 0x80u;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (wellFormed && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                           (code >= 0xD800 && code <= 0xDFFF)))
            wellFormed = false;
        if (!wellFormed) {
            hex("\\x%02x", byte);
            ++i;
        } else if (code >= 0x80 && code <= 0x9F) {
            hex("\\u{%02x}", code);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace slewline_host
