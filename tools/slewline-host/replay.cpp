// slewline-host replay: a session log played against a module, or read against the contract.
#include <algorithm>
#include <iostream>

#include "replay/against_contract.h"
#include "replay/replay_host.h"
#include "simhost/module.h"
#include "tools/slewline-host/commands.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

namespace {

// Several lines of the replay's own, each made printable.
void PrintLines(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::cout << Printable(std::string_view(text).substr(start, end - start)) << "\n";
        start = end + 1;
    }
}

replay::SessionLog ReadLog(const std::string& path)
{
    try {
        return replay::ReadSessionLog(path);
    } catch (const replay::LogError& error) {
        throw std::runtime_error(std::string("replay: ") + error.what());
    }
}

// "1 finding", "2 notes".
std::string Counted(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

int ReadAgainstContract(const Options& options)
{
    if (options.listRules) {
        for (const replay::ContractRule& rule : replay::ContractRules()) {
            std::cout << rule.id << "\t" << (rule.note ? "note" : "breach") << "\t" << rule.says << "\t" << rule.header
                      << ": \"" << rule.words << "\"\n";
        }
        return 0;
    }
    const replay::SessionLog log = ReadLog(options.log);
    std::size_t messages = 0;
    for (const replay::Event& event : log.events) messages += event.at == "message" ? 1 : 0;
    std::size_t findings = 0;
    std::size_t notes = 0;
    for (const replay::ContractFinding& finding : replay::CompareWithContract(log)) {
        (finding.rule->note ? notes : findings) += 1;
        std::cout << "line " << finding.line << (finding.rule->note ? " note" : "") << " [" << finding.rule->id
                  << "]: " << Printable(finding.text) << "\n";
    }
    if (!log.cut.empty()) std::cout << "read up to its end: " << log.cut << "\n";
    const std::string counts = ": " + Counted(findings, "finding") + ", " + Counted(notes, "note");
    std::cout << "the host's side of " << messages << " messages "
              << (findings == 0 ? "agrees with the contract" : "differs from the contract")
              << (findings + notes == 0 ? "" : counts) << "\n";
    return findings == 0 ? 0 : 1;
}

}  // namespace

int RunReplay(const Options& options, const std::filesystem::path& plugin)
{
    if (options.againstContract) return ReadAgainstContract(options);
    const replay::SessionLog log = ReadLog(options.log);
    simhost::PluginModule module(plugin);
    module.Load();
    replay::ReplayResult result;
    try {
        result = replay::Replay(log, module.Entry(), [&module] {
            module.Unload();
            module.Load();
            return module.Entry();
        });
    } catch (const replay::LogError& error) {
        throw std::runtime_error(std::string("replay: ") + log.path.filename().string() + ": " + error.what());
    }
    if (!result.logFault.empty()) {
        throw std::runtime_error("replay: " + log.path.filename().string() + ": " + result.logFault +
                                 " (no host answers so; replayed " + std::to_string(result.messages) + " messages, " +
                                 std::to_string(result.calls) + " calls before it)");
    }
    if (!result.difference.empty()) {
        PrintLines(result.difference);
        std::cout << "replayed " << result.messages << " messages, " << result.calls
                  << " calls before the first difference\n";
        return 1;
    }
    if (!result.logEnded.empty()) {
        std::cout << "replayed up to the log's end: " << Printable(result.logEnded) << "\n";
    }
    std::cout << "replayed " << result.messages << " messages, " << result.calls << " calls, no difference\n";
    return 0;
}

}  // namespace slewline_host
