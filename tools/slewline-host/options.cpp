#include "tools/slewline-host/options.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace slewline_host {

const std::vector<std::string>& FailableOperations()
{
    static const std::vector<std::string> operations = {
        "AcquireSuite",          "ReleaseSuite",   "AllocateBlock",  "FreeBlock",
        "DisposeHandle",         "GetArtType",     "SetArtUserAttr", "GetArtFirstChild",
        "GetTextPath",           "GetTextMatrix",  "SetTextMatrix",  "RealToString",
        "StringToReal",          "GetSelectedArt", "AddMenuItem",    "UpdateMenuItemAutomatically",
        "AddMenuGroupAsSubMenu", "GetIndexString", "ErrorAlert",     "Modal",
        "SetNotifyProc",         "DefaultNotify",  "SetText",
    };
    return operations;
}

HostError ParseCode(const std::string& text)
{
    // Four characters in quotes or bare, as the host writes codes: 'STOP'.
    std::string body = text;
    if (body.size() == 6 && body.front() == '\'' && body.back() == '\'') body = body.substr(1, 4);
    if (body.size() == 4 &&
        !std::all_of(body.begin(), body.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); })) {
        uint32_t code = 0;
        for (char c : body) code = code << 8 | static_cast<unsigned char>(c);
        return static_cast<HostError>(code);
    }
    int64_t value = 0;
    int base = 10;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    bool negative = begin != end && *begin == '-';
    if (negative) ++begin;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [stop, error] = std::from_chars(begin, end, value, base);
    if (error != std::errc{} || stop != end || begin == end) throw UsageError("not a code: \"" + text + "\"");
    if (negative) value = -value;
    if (value < INT32_MIN || value > UINT32_MAX) throw UsageError("code out of 32-bit range: \"" + text + "\"");
    return static_cast<HostError>(static_cast<uint32_t>(value));
}

FailSpec ParseFailSpec(const std::string& text)
{
    FailSpec fault;
    std::string rest = text;
    if (auto equals = rest.find('='); equals != std::string::npos) {
        fault.code = ParseCode(rest.substr(equals + 1));
        rest = rest.substr(0, equals);
    }
    if (auto colon = rest.rfind(':'); colon != std::string::npos) {
        std::string nth = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        if (nth == "all") {
            fault.nth = 0;
        } else {
            auto [stop, error] = std::from_chars(nth.data(), nth.data() + nth.size(), fault.nth);
            if (error != std::errc{} || stop != nth.data() + nth.size() || fault.nth < 1) {
                throw UsageError("--fail " + text + ": N must be a whole number from 1, or \"all\"");
            }
        }
    }
    if (auto at = rest.find('@'); at != std::string::npos) {
        fault.suite = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (rest != "AcquireSuite") throw UsageError("--fail " + text + ": only AcquireSuite takes @SUITE");
    }
    const auto& known = FailableOperations();
    if (std::find(known.begin(), known.end(), rest) == known.end()) {
        std::string list;
        for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
        throw UsageError("--fail " + text + ": unknown operation \"" + rest + "\"; one of " + list);
    }
    fault.operation = rest;
    return fault;
}

Options ParseOptions(int argc, char** argv)
{
    static const std::set<std::string> valued = {"--choose", "--select", "--out", "--svg", "--dialog-svg"};
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--plugin") {
            options.plugin = next();
        } else if (arg == "--fail") {
            options.failures.push_back(ParseFailSpec(next()));
        } else if (valued.contains(arg)) {
            if (options.values.contains(arg)) throw UsageError(arg + " given twice");
            options.values[arg] = next();
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.arguments.push_back(arg);
        }
    }
    return options;
}

}  // namespace slewline_host
