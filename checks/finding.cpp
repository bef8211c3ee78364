/*
 * Turns findings into tab-separated report lines and back, and words failure codes and findings
 * for people. The free text goes last and decoding takes all that follows the fourth tab as that
 * text, so both directions must keep the same field order. A tab or line end inside a field
 * becomes a space on encoding and is not restored.
 */
#include "checks/finding.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace checks {

namespace {

std::string Field(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

std::string EncodeFinding(const Finding& finding)
{
    return Field(finding.rule) + "\t" + Field(finding.message) + "\t" + Field(finding.call) + "\t" +
           (finding.code ? std::to_string(*finding.code) : "") + "\t" + Field(finding.text);
}

std::optional<Finding> DecodeFinding(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) return std::nullopt;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    Finding finding{fields[0], fields[1], fields[2], std::nullopt, line.substr(start)};
    // A finding needs a rule; message, call and code may be empty.
    if (finding.rule.empty()) return std::nullopt;
    if (!fields[3].empty()) {
        HostError code = 0;
        const char* end = fields[3].data() + fields[3].size();
        auto [at, error] = std::from_chars(fields[3].data(), end, code);
        // The field must be a number to its end: "12x" rejects the line.
        if (error != std::errc{} || at != end) return std::nullopt;
        finding.code = code;
    }
    return finding;
}

std::string CodeText(HostError code)
{
    std::string text = std::to_string(code);
    const auto bits = static_cast<uint32_t>(code);
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        // One byte outside printable ASCII leaves the number alone; 0x41424344 gives "1094861636
        // ('ABCD')".
        if (c < 0x20 || c > 0x7E) return text;
        chars += c;
    }
    return text + " ('" + chars + "')";
}

std::vector<std::string> Texts(const std::vector<Finding>& findings)
{
    std::vector<std::string> out;
    out.reserve(findings.size());
    for (const Finding& finding : findings) out.push_back("[" + finding.rule + "] " + finding.text);
    return out;
}

}  // namespace checks
