// slewline-host check: every group of runs in a process of its own, a line per scenario, a summary.
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "checks/child_process.h"
#include "checks/runs.h"
#include "simhost/module_image.h"
#include "tools/slewline-host/commands.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/output_files.h"

#if defined(_WIN32)
#include <io.h>
#define IsTerminal(stream) (_isatty(_fileno(stream)) != 0)
#else
#include <unistd.h>
#define IsTerminal(stream) (isatty(fileno(stream)) != 0)
#endif

namespace slewline_host {

namespace {

// The findings a group's line shows; the JSON report has them all.
constexpr std::size_t kShownFindings = 8;

struct GroupReport {
    std::string name;
    int runs = 0;
    std::vector<std::string> findings;
};

// What a step of the group was running when its process stopped answering or ended.
struct Running {
    int step = -1;
    std::string what;
    std::string message;
};

std::string Where(const checks::Group& group, const Running& running)
{
    std::string where;
    const bool sweep = group.kind == checks::GroupKind::Sweep || group.kind == checks::GroupKind::TwoFaults;
    if (sweep && running.step > 0) where = running.what + ": ";
    if (!running.message.empty()) where += running.message + " ";
    return where;
}

// Runs one group in as many processes as it takes: a step that crashes or hangs is reported and
// the next process goes on from the step after it.
GroupReport RunIsolated(const std::filesystem::path& module, const checks::Group& group, int timeout,
                        const std::function<void(int)>& progress)
{
    GroupReport report{group.Name(), 0, {}};
    int from = 0;
    for (;;) {
        checks::ChildProcess child(
            {"check", "--plugin", module.string(), "--child", group.Id(), "--from", std::to_string(from)});
        Running running;
        bool ended = false;
        std::string line;
        checks::ChildProcess::Read read = checks::ChildProcess::Read::Line;
        while ((read = child.NextLine(line, std::chrono::seconds(timeout))) == checks::ChildProcess::Read::Line) {
            // Only the checker's own lines count; a module may print anything.
            const std::size_t mark = line.find(checks::kLineMark);
            if (mark == std::string::npos) continue;
            const std::string_view said = std::string_view(line).substr(mark + std::strlen(checks::kLineMark));
            if (said.starts_with("step ")) {
                const std::string_view rest = said.substr(5);
                int step = 0;
                std::from_chars(rest.data(), rest.data() + rest.size(), step);
                const std::size_t space = rest.find(' ');
                running = {step, std::string(space == std::string_view::npos ? "" : rest.substr(space + 1)), ""};
            } else if (said.starts_with("message ")) {
                running.message = said.substr(8);
            } else if (said.starts_with("finding ")) {
                report.findings.emplace_back(said.substr(8));
            } else if (said.starts_with("done ")) {
                ++report.runs;
                progress(report.runs);
                running.step = -1;
            } else if (said == "end") {
                ended = true;
            }
        }
        if (ended) {
            child.Kill();
            return report;
        }
        if (read == checks::ChildProcess::Read::Timeout) {
            child.Kill();
            report.findings.push_back(Where(group, running) + "did not return within " + std::to_string(timeout) +
                                      " s");
        } else {
            const std::string ending = child.Ending();
            report.findings.push_back(Where(group, running) +
                                      (ending.empty() ? "ended before its scenario did" : ending));
        }
        ++report.runs;
        // Without the count of the run before the faults, or in a group of one step, there is no next step.
        if (running.step <= 0) return report;
        from = running.step + 1;
    }
}

void WriteJson(OutputFiles& files, std::size_t index, const std::filesystem::path& module, int level,
               const std::vector<GroupReport>& reports)
{
    nlohmann::ordered_json scenarios = nlohmann::ordered_json::array();
    int failed = 0;
    for (const GroupReport& report : reports) {
        failed += report.findings.empty() ? 0 : 1;
        scenarios.push_back({{"name", report.name},
                             {"passed", report.findings.empty()},
                             {"runs", report.runs},
                             {"findings", report.findings}});
    }
    nlohmann::ordered_json doc = {{"module", module.string()},
                                  {"level", level},
                                  {"passed", static_cast<int>(reports.size()) - failed},
                                  {"failed", failed},
                                  {"scenarios", scenarios}};
    files.Stream(index) << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

int RunCheck(const Options& options, const std::filesystem::path& plugin)
{
    const std::filesystem::path module = std::filesystem::absolute(plugin);
    if (options.child) {
        checks::EndOnUnhandledException();
        std::optional<checks::Group> group = checks::Group::FromId(*options.child);
        if (!group) throw InputError("--child: no group \"" + *options.child + "\"");
        checks::RunGroup(module, *group, options.from, std::cout);
        return 0;
    }
    // A file that is no module of this platform is refused before anything runs.
    if (std::optional<std::string> problem = simhost::ModuleFileProblem(module)) throw InputError(*problem);
    OutputFiles files;
    std::optional<std::size_t> json;
    if (options.json) json = files.Add("--json", *options.json);
    std::ostream& out = json && files.ToStandardOutput(*json) ? std::cerr : std::cout;

    const std::vector<checks::Group> groups = checks::GroupsOf(options.level);
    const bool showProgress = IsTerminal(stderr);
    const auto started = std::chrono::steady_clock::now();
    out << "Checking " << plugin.string() << " at level " << options.level << ": " << groups.size() << " scenarios\n";
    std::vector<GroupReport> reports;
    int runs = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto progress = [&](int groupRuns) {
            if (!showProgress) return;
            std::string line = "[" + std::to_string(g + 1) + "/" + std::to_string(groups.size()) + "] run " +
                               std::to_string(groupRuns) + " of " + groups[g].Name();
            if (line.size() > 78) line = line.substr(0, 75) + "...";
            std::cerr << "\r" << line << std::string(78 - line.size(), ' ') << std::flush;
        };
        reports.push_back(RunIsolated(module, groups[g], options.timeout, progress));
        if (showProgress) std::cerr << "\r" << std::string(78, ' ') << "\r" << std::flush;
        const GroupReport& report = reports.back();
        runs += report.runs;
        out << (report.findings.empty() ? "PASS  " : "FAIL  ") << report.name << "\n";
        for (std::size_t k = 0; k < report.findings.size() && k < kShownFindings; ++k)
            out << "      " << report.findings[k] << "\n";
        if (report.findings.size() > kShownFindings)
            out << "      ... and " << report.findings.size() - kShownFindings << " more (all of them with --json)\n";
    }
    int failed = 0;
    for (const GroupReport& report : reports) failed += report.findings.empty() ? 0 : 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char elapsed[32];
    (void)std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
    out << "Summary: " << reports.size() - static_cast<std::size_t>(failed) << " of " << reports.size()
        << " scenarios passed, " << failed << " failed (" << runs << " runs in " << elapsed << " s)\n";
    if (json) WriteJson(files, *json, plugin, options.level, reports);
    files.Commit();
    return failed == 0 ? 0 : 1;
}

}  // namespace slewline_host
