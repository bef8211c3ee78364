// The command line: subcommand, its arguments, and the options every subcommand takes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/messages.h"

namespace slewline_host {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --fail OPERATION[:N][=CODE]: the Nth call (default 1) of OPERATION fails with CODE (default
// -108). OPERATION may be "AcquireSuite@NAME" for the acquisition of one suite; N may be "all".
struct FailSpec {
    std::string operation;
    std::string suite;
    int nth = 1;
    HostError code = -108;
};

struct Options {
    std::string command;
    std::vector<std::string> arguments;         // positional, after the subcommand
    std::map<std::string, std::string> values;  // --name value
    std::vector<FailSpec> failures;
    std::optional<std::filesystem::path> plugin;
    bool help = false;
};

// The operations a --fail may name: every suite call that answers with a code.
const std::vector<std::string>& FailableOperations();

FailSpec ParseFailSpec(const std::string& text);
HostError ParseCode(const std::string& text);
Options ParseOptions(int argc, char** argv);

}  // namespace slewline_host
