// What each command reads and writes, in one place: the module and its resources, a document or a
// log, and every output option. An output that would replace a file the command reads, or that
// names the same file as another output, is refused in the same words for every command, before
// anything is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/slewline-host/options.h"
#include "tools/slewline-host/output_files.h"

namespace slewline_host {

// A file the command reads; an output named by updates (run's --out for its document) may
// replace it, as an update in place.
struct CommandInput {
    std::string what;  // "the module", "the module's resources", "the document", "the session log"
    std::filesystem::path path;
    std::string updatedBy;
};

// An output option as given, and what is written to it.
struct CommandOutput {
    std::string option;
    std::optional<std::string> path;
    const char* extension;  // ".json"
    const char* format;     // "a JSON document"
};

std::vector<CommandInput> InputsOf(const Options& options, const std::filesystem::path& plugin);
// demo's picture is demo.svg when --svg is not given.
std::vector<CommandOutput> OutputsOf(const Options& options);

// The outputs of a command, checked and opened in files; index[k] is where outputs[k] went, when
// it was given. Throws InputError naming the path and the options.
struct OpenedOutputs {
    OutputFiles files;
    std::vector<CommandOutput> outputs;
    std::vector<std::optional<std::size_t>> index;

    std::optional<std::size_t> Of(const std::string& option) const;
    bool AnyToStandardOutput() const;
};
OpenedOutputs OpenOutputs(const Options& options, const std::filesystem::path& plugin);

// After the outputs are written: warns of each whose name says another format than its own.
void WarnExtensions(const std::vector<CommandOutput>& outputs);

}  // namespace slewline_host
