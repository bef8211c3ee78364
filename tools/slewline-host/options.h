// The command line: the subcommand and the options it takes, parsed by CLI11.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "slewline/messages.h"

namespace slewline_host {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --fail OPERATION[:N][=CODE]: the Nth call (default 1) of OPERATION fails with CODE (default
// -108). OPERATION may be "AcquireSuite@NAME" for the acquisition of one suite; N may be "all".
struct FailSpec {
    std::string text;  // as typed
    std::string operation;
    std::string suite;
    int nth = 1;
    HostError code = -108;
};

struct Options {
    std::string command;
    std::optional<std::filesystem::path> plugin;
    std::vector<FailSpec> failures;
    bool pressOk = false;  // real dialogs: OK pressed at once instead of by a person
    // run
    std::string document;
    std::string choose;
    std::optional<std::string> select;
    std::optional<std::string> out;
    // run, about, demo
    std::optional<std::string> svg;
    // check: the reports for other tools; which scenarios, in what order, how often; and, in a
    // process the checker started, the group of runs to run, its first step and the messages that
    // hung in an earlier run (as hex bytes)
    std::optional<std::string> json;
    std::optional<std::string> junit;
    std::vector<std::string> only;
    std::vector<std::string> skip;
    std::optional<std::string> child;
    std::vector<std::string> hung;
    std::optional<uint32_t> seed;
    int level = 2;
    int timeout = 10;  // the seconds a message may take
    int repeat = 1;
    int jobs = 1;
    int from = 0;
    bool foreground = false;  // the one scenario in this process, for a person at a debugger
    bool list = false;
    bool listRules = false;
    // replay: the session log, and whether to read its host answers against the contract instead
    std::string log;
    bool againstContract = false;
    // run, demo: every object's line whatever the document's size, or the summary lines alone
    bool objects = false;
    bool summary = false;
};

// The environment variable the checker sets for its own processes, which alone take the options
// that hand them their groups of runs.
inline constexpr const char* kCheckerChild = "SLEWLINE_HOST_CHECKER_CHILD";

// The operations a --fail may name: every suite call that answers with a code.
const std::vector<std::string>& FailableOperations();
// The contract's suites, by name: what AcquireSuite@NAME may name.
const std::vector<std::string>& SuiteNames();

// Each throws UsageError saying exactly what is wrong; ParseFailSpecs also refuses two --fail that
// name the same call.
FailSpec ParseFailSpec(const std::string& text);
std::vector<FailSpec> ParseFailSpecs(const std::vector<std::string>& texts);
HostError ParseCode(const std::string& text);

// What parsing the command line asks for: run the command, or exit at once with a status after
// printing help or the version. Throws UsageError, a whole line that points to the help to read.
struct ParsedCommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
};
ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace slewline_host
