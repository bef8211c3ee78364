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

// The exit status of a log that cannot show whether anything differs.
constexpr int kNothingToConclude = 3;

// Several lines of the replay's own, each made printable.
void PrintLines(const std::string& text)
{
    // An end of line at the very end of the text yields one more, empty line, because the loop
    // still runs when start equals the size. For "a\nb" (size 3) it prints "a" from 0 to 1, then
    // "b" from 2 to 3, and stops at start 4. An empty text prints one blank line.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::cout << Printable(std::string_view(text).substr(start, end - start)) << "\n";
        start = end + 1;
    }
}

// Turns a LogError into a runtime_error that starts with "replay: ", so the caller of RunReplay
// sees one form of message for a bad path and an unreadable log.
replay::SessionLog ReadLog(const std::string& path)
{
    if (path == "-") {
        throw std::runtime_error(
            "replay: \"-\" names no file: give the path of a session log (standard input is not read)");
    }
    if (path.empty()) throw std::runtime_error("replay: an empty path names no log: give the path of a session log");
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

// Why the log cannot show that nothing differs, or "": the proxy noted that the recording is not
// whole, or the log holds no message.
std::string NothingToConclude(const replay::SessionLog& log, std::size_t messages)
{
    // The line numbers of the failed notes, joined as "4, 9". The comma doubles as the sign of
    // more than one number, which picks "line" or "lines" below.
    std::string failed;
    for (const replay::ProxyNote& note : log.notes)
        if (note.failed) failed += (failed.empty() ? "" : ", ") + std::to_string(note.line);
    // Only a log with no failed note and at least one message gets "". Callers test that emptiness
    // to decide whether status 0 is possible.
    if (failed.empty() && messages > 0) return "";
    if (failed.empty()) return "nothing was compared: the log holds no message";
    const std::string notWhole = "the recording is not whole (the proxy says so on line" +
                                 std::string(failed.find(',') == std::string::npos ? " " : "s ") + failed + ")";
    return messages == 0 ? notWhole + ": nothing was compared, the log holds no message" : notWhole;
}

// The proxy's notes, each with its line, printed before a report that concludes nothing or that
// comes from a recording that is not whole.
void PrintNotes(const replay::SessionLog& log)
{
    // Prints every note, not just the failed ones, since the others may help explain the
    // recording.
    for (const replay::ProxyNote& note : log.notes) {
        std::cout << "the proxy noted on line " << note.line << (note.failed ? " that the recording is not whole" : "")
                  << ": " << Printable(note.text) << "\n";
    }
}

void ListContractRules()
{
    for (const replay::ContractRule& rule : replay::ContractRules()) {
        std::cout << rule.id << "\t" << (rule.note ? "note" : "breach") << "\t" << rule.says << "\t" << rule.header
                  << ": \"" << rule.words << "\"\n";
    }
}

// Returns 1 when there is a finding, else kNothingToConclude when unknowable is not empty, else 0.
// Notes are printed and counted but never change the status.
int RunAgainstContract(const replay::SessionLog& log, std::size_t messages, const std::string& unknowable)
{
    const std::vector<replay::ContractFinding> found = replay::CompareWithContract(log);
    if (!unknowable.empty()) PrintNotes(log);
    std::size_t findings = 0;
    std::size_t notes = 0;
    for (const replay::ContractFinding& finding : found) {
        (finding.rule->note ? notes : findings) += 1;
        std::cout << "line " << finding.line << (finding.rule->note ? " note" : "") << " [" << finding.rule->id
                  << "]: " << Printable(finding.text) << "\n";
    }
    if (!log.cut.empty()) std::cout << "read up to its end: " << log.cut << "\n";
    const std::string counts = ": " + Counted(findings, "finding") + ", " + Counted(notes, "note");
    // Findings are tested before unknowable: a breach that was read stands even if the rest of the
    // recording is missing, while agreement needs the whole of it.
    if (findings > 0) {
        std::cout << "the host's side of " << Counted(messages, "message") << " differs from the contract" << counts
                  << "\n";
        return 1;
    }
    if (!unknowable.empty()) {
        // With no messages, unknowable already says that nothing was compared, so nothing is added
        // to it.
        std::cout << unknowable
                  << (messages == 0 ? ""
                                    : ": the host's side of its " + Counted(messages, "message") +
                                          " agrees with the contract, but what it lacks was not read")
                  << "\n";
        return kNothingToConclude;
    }
    // The counts appear only when there are notes. Findings are 0 by now, so two notes end the
    // line with ": 0 findings, 2 notes".
    std::cout << "the host's side of " << Counted(messages, "message") << " agrees with the contract"
              << (log.cut.empty() ? "" : " up to where the log ends") << (notes == 0 ? "" : counts) << "\n";
    return 0;
}

// A native module reads its strings and dialogs from the .res file of its name beside it.
void NeedResources([[maybe_unused]] const simhost::PluginModule& module)
{
#if !defined(_WIN32)
    std::error_code error;
    const std::filesystem::path resources = module.ResourceOrigin();
    // A module that is itself absent is passed over here and left to Load, so the message about
    // resources appears only when the module file is there.
    if (std::filesystem::exists(module.Path(), error) && !std::filesystem::exists(resources, error)) {
        throw simhost::LoadError(module.Path().string() + " needs its resources beside it, " + resources.string() +
                                 ", which is not there");
    }
#endif
}

}  // namespace

int RunReplay(const Options& options, const std::filesystem::path& plugin)
{
    // Handled before the log is read, so listing the rules needs no log path.
    if (options.againstContract && options.listRules) {
        ListContractRules();
        return 0;
    }
    const replay::SessionLog log = ReadLog(options.log);
    // Counts the messages the log holds. The replay keeps its own count in result.messages, which
    // is smaller when it stops early.
    const std::size_t messages = static_cast<std::size_t>(
        std::ranges::count_if(log.events, [](const replay::Event& event) { return event.at == "message"; }));
    const std::string unknowable = NothingToConclude(log, messages);
    // Reading against the contract returns before the module is constructed, so plugin plays no
    // part in it.
    if (options.againstContract) return RunAgainstContract(log, messages, unknowable);
    if (messages == 0) {
        PrintNotes(log);
        std::cout << unknowable << "\n";
        return kNothingToConclude;
    }
    simhost::PluginModule module(plugin);
    // Must come before Load, so that missing resources are reported by name before any of the
    // module's code runs.
    NeedResources(module);
    module.Load();
    replay::ReplayResult result;
    try {
        // The callback lets the replay start the module afresh. It returns Entry() again because
        // an entry point taken before Unload may no longer be valid after the second Load.
        result = replay::Replay(log, module.Entry(), [&module] {
            module.Unload();
            module.Load();
            return module.Entry();
        });
    } catch (const replay::LogError& error) {
        throw std::runtime_error(std::string("replay: ") + log.path.filename().string() + ": " + error.what());
    }
    // A fault in the log itself is thrown, not returned as 1, so that it isn't taken for a
    // difference in the module's behaviour. It is tested before the difference for the same
    // reason.
    if (!result.logFault.empty()) {
        throw std::runtime_error("replay: " + log.path.filename().string() + ": " + result.logFault +
                                 " (no host answers so; replayed " + std::to_string(result.messages) + " messages, " +
                                 std::to_string(result.calls) + " calls before it)");
    }
    if (!unknowable.empty()) PrintNotes(log);
    // As with the contract, a difference outranks an incomplete recording and gives 1.
    if (!result.difference.empty()) {
        PrintLines(result.difference);
        std::cout << "replayed " << Counted(result.messages, "message") << ", " << Counted(result.calls, "call")
                  << " before the first difference\n";
        return 1;
    }
    if (!result.logEnded.empty()) {
        std::cout << (log.proxyCut ? "replayed up to where the recording stops: " : "replayed up to the log's end: ")
                  << Printable(result.logEnded) << "\n";
    }
    // The log has at least one message here, as an empty one returned earlier, so unknowable can
    // only be the text about a recording that is not whole.
    if (!unknowable.empty()) {
        std::cout << unknowable << ": its " << Counted(result.messages, "message") << " ("
                  << Counted(result.calls, "call") << ") replay as recorded, but what it lacks was not compared\n";
        return kNothingToConclude;
    }
    // A log cut short says no difference only of what it holds.
    std::cout << "replayed " << Counted(result.messages, "message") << ", " << Counted(result.calls, "call")
              << (result.logEnded.empty() ? ", no difference" : ", no difference up to where the log ends") << "\n";
    return 0;
}

}  // namespace slewline_host
