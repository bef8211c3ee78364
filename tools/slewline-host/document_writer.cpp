/*
 * Turns the simulated host's document into JSON text in two steps. Snapshot walks the live nodes
 * and reduces each to a plain spec, so that WriteDocument works from a list of specs and never
 * touches a node. WriteDocument keeps the list's order and hands strings and matrix numbers to two
 * helpers, which take care of JSON's escaping and of exact floats.
 */
#include "tools/slewline-host/document_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace slewline_host {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; the UTF-8 the reader checked
// passes as it is.
void WriteString(std::ostream& out, const std::string& text)
{
    out << '"';
    for (char c : text) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test below 0x20; as unsigned they are 0x80 or more and go out unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20) {
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

// The shortest decimal that reads back as the same 32-bit real. JSON readers take "-0" for the
// integer 0, so negative zero is written as a real.
void WriteReal(std::ostream& out, float value)
{
    // Zero and negative zero compare equal, so the sign bit has to tell them apart.
    if (value == 0 && std::signbit(value)) {
        out << "-0.0";
        return;
    }
    char text[32];
    // to_chars writes no terminator and ignores the locale; the length comes from the end pointer.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.write(text, error == std::errc{} ? end - text : 0);
}

}  // namespace

std::vector<simhost::ArtSpec> Snapshot(const simhost::Document& document)
{
    std::vector<simhost::ArtSpec> out;
    out.reserve(document.Objects().size());
    for (const simhost::ArtNode* node : document.Objects()) {
        simhost::ArtSpec art{node->id, node->type, node->selected, node->text, std::nullopt};
        // Without a path the spec keeps nullopt, which WriteDocument prints as null.
        if (node->textPath != nullptr)
            art.textPath = simhost::TextPathSpec{node->textPath->matrix, node->textPath->firstChild != nullptr};
        out.push_back(std::move(art));
    }
    return out;
}

void WriteDocument(std::ostream& out, const std::vector<simhost::ArtSpec>& objects)
{
    out << "{\n  \"objects\": [";
    // The separator goes before each object, and becomes a comma after the first, so none trails
    // the last.
    const char* separator = "\n";
    for (const simhost::ArtSpec& art : objects) {
        out << separator << "    {\"id\": ";
        separator = ",\n";
        WriteString(out, art.id);
        out << ", \"kind\": ";
        WriteString(out, KindName(art.type));
        out << ", \"selected\": " << (art.selected ? "true" : "false");
        if (!art.text.empty()) {
            out << ", \"text\": ";
            WriteString(out, art.text);
        }
        // A text object has this key even when it has no path; other kinds leave it out.
        if (art.type == simhost::kTextArt) {
            out << ", \"textPath\": ";
            if (art.textPath) {
                const TextMatrix& m = art.textPath->matrix;
                out << "{\"matrix\": [";
                const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
                for (int i = 0; i < 6; ++i) {
                    if (i > 0) out << ", ";
                    WriteReal(out, values[i]);
                }
                out << "], \"hasChild\": " << (art.textPath->hasChild ? "true" : "false") << "}";
            } else {
                out << "null";
            }
        }
        out << "}";
    }
    // An empty list closes on the same line, as "objects": [].
    out << (objects.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace slewline_host
