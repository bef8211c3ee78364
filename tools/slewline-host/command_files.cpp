#include "tools/slewline-host/command_files.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "record/set_aside.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

std::vector<CommandInput> InputsOf(const Options& options, const std::filesystem::path& plugin)
{
    std::vector<CommandInput> inputs;
    if (options.command == "replay") {
        inputs.push_back({"the session log", options.log, ""});
        if (options.againstContract) return inputs;
    }
    inputs.push_back({"the module", plugin, ""});
#if !defined(_WIN32)
    // A native module reads its strings and dialogs from the .res file of its name beside it.
    std::filesystem::path resources = plugin;
    resources.replace_extension(".res");
    inputs.push_back({"the module's resources", resources, ""});
#endif
    // A recorder given as the module loads the plug-in set aside beside it.
    inputs.push_back({"the plug-in a recorder beside it loads", plugin.parent_path() / RECORD_SET_ASIDE_TEXT, ""});
    if (options.command == "run") inputs.push_back({"the document", options.document, "--out"});
    return inputs;
}

std::vector<CommandOutput> OutputsOf(const Options& options)
{
    const CommandOutput picture{"--svg", options.svg, ".svg", "an SVG picture"};
    if (options.command == "run") return {{"--out", options.out, ".json", "a JSON document"}, picture};
    if (options.command == "about") return {picture};
    if (options.command == "demo") return {{"--svg", options.svg.value_or("demo.svg"), ".svg", "an SVG picture"}};
    if (options.command == "check")
        return {{"--json", options.json, ".json", "a JSON report"}, {"--junit", options.junit, ".xml", "JUnit XML"}};
    return {};
}

std::optional<std::size_t> OpenedOutputs::Of(const std::string& option) const
{
    for (std::size_t k = 0; k < outputs.size(); ++k)
        if (outputs[k].option == option) return index[k];
    return std::nullopt;
}

bool OpenedOutputs::AnyToStandardOutput() const
{
    return std::ranges::any_of(
        index, [this](const std::optional<std::size_t>& at) { return at && files.ToStandardOutput(*at); });
}

OpenedOutputs OpenOutputs(const Options& options, const std::filesystem::path& plugin)
{
    OpenedOutputs opened;
    opened.outputs = OutputsOf(options);
    const std::vector<CommandInput> inputs = InputsOf(options, plugin);
    // Every clash is refused before any temporary file is made.
    for (std::size_t k = 0; k < opened.outputs.size(); ++k) {
        const CommandOutput& output = opened.outputs[k];
        if (!output.path) continue;
        for (std::size_t j = 0; j < k; ++j) {
            if (!opened.outputs[j].path || !WouldWrite(*opened.outputs[j].path, *output.path)) continue;
            const std::string both = opened.outputs[j].option + " and " + output.option;
            if (*output.path == "-")
                throw InputError(both + " both name standard output (\"-\"); give one of them a file");
            throw InputError(*output.path + ": " + both + " name the same file; give each a file of its own");
        }
        for (const CommandInput& input : inputs) {
            if (input.path.empty() || input.updatedBy == output.option || !WouldWrite(*output.path, input.path))
                continue;
            throw InputError(*output.path + ": " + output.option + " names " + input.what + ", " + input.path.string() +
                             ", which " + options.command + " reads; the output would replace it");
        }
    }
    for (const CommandOutput& output : opened.outputs)
        opened.index.push_back(output.path ? std::optional(opened.files.Add(output.option, *output.path))
                                           : std::nullopt);
    return opened;
}

void WarnExtensions(const std::vector<CommandOutput>& outputs)
{
    for (const CommandOutput& output : outputs) {
        if (!output.path || *output.path == "-") continue;
        std::string given = std::filesystem::path(*output.path).extension().string();
        for (char& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (given.empty() || given == output.extension) continue;
        std::cerr << "slewline-host: " << Printable(*output.path) << ": written as " << output.format
                  << ", though its name ends in " << Printable(given) << "\n";
    }
}

}  // namespace slewline_host
