// slewline-host check: every group of runs in a process of its own, a line per scenario, a summary;
// the same as JSON and as JUnit XML for other tools.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <thread>

#include "checks/child_process.h"
#include "checks/finding.h"
#include "checks/memory_faults.h"
#include "checks/rules.h"
#include "checks/runs.h"
#include "simhost/module_image.h"
#include "tools/slewline-host/command_files.h"
#include "tools/slewline-host/commands.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/mistakes.h"
#include "tools/slewline-host/text.h"

#if defined(_WIN32)
#include <io.h>
#define IsTerminal(stream) (_isatty(_fileno(stream)) != 0)
#else
#include <unistd.h>
#define IsTerminal(stream) (isatty(fileno(stream)) != 0)
#endif

namespace slewline_host {

namespace {

// The merged findings a group's line shows; the JSON report has every one.
constexpr std::size_t kShownFindings = 8;

// Findings of one rule in one group: the first as it was found, and how many were alike.
struct Merged {
    checks::Finding first;
    int count = 0;
};

struct GroupReport {
    std::string id;
    std::string name;
    int runs = 0;
    double seconds = 0;
    std::vector<checks::Finding> findings;

    // One entry per rule, in the order each rule was first broken.
    std::vector<Merged> MergedFindings() const
    {
        std::vector<Merged> out;
        std::map<std::string, std::size_t> at;
        for (const checks::Finding& finding : findings) {
            auto [place, added] = at.try_emplace(finding.rule, out.size());
            if (added) out.push_back({finding, 0});
            ++out[place->second].count;
        }
        return out;
    }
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

// Keeps the last lines a checking process printed, each cut short, and
// the first line of a sanitizer's report.
void Keep(std::deque<std::string>& printed, std::string& sanitizer, std::string line)
{
    constexpr std::size_t kLines = 4;
    constexpr std::size_t kWidth = 200;
    if (line.empty()) return;
    if (line.size() > kWidth) line = line.substr(0, kWidth) + "...";
    if (sanitizer.empty()) {
        for (const char* tool :
             {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "MemorySanitizer"}) {
            const std::size_t at = line.find(std::string("ERROR: ") + tool);
            if (at != std::string::npos) sanitizer = line.substr(at + 7);
        }
        // The undefined behaviour sanitizer's report is one line of its own.
        if (const std::size_t at = line.find(": runtime error: "); sanitizer.empty() && at != std::string::npos)
            sanitizer = "UndefinedBehaviorSanitizer: " + line.substr(at + 17);
    }
    printed.push_back(std::move(line));
    if (printed.size() > kLines) printed.pop_front();
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

std::optional<std::string> FromHex(const std::string& hex)
{
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(hex.data() + k, hex.data() + k + 2, value, 16);
        if (error != std::errc{} || end != hex.data() + k + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

// Runs the groups in as few processes as it takes: a process runs them one after another until a
// step crashes or hangs; that is reported, and the next process goes on from the step after it
// (from the next group when the step was the group's only one). A message that hangs joins hung,
// and is not sent again in this group or any later one. done hears each group's report once it
// is whole; progress, each run.
void RunGroups(const std::filesystem::path& module, const std::vector<checks::Group>& groups, int timeout,
               std::set<std::string>& hung, const std::function<void(std::size_t, int)>& progress,
               const std::function<void(GroupReport&&)>& done)
{
    std::size_t current = 0;
    int from = 0;
    GroupReport report;
    auto started = std::chrono::steady_clock::now();
    auto begin = [&](std::size_t g) {
        report = {groups[g].Id(), groups[g].Name(), 0, 0, {}};
        started = std::chrono::steady_clock::now();
    };
    auto finish = [&] {
        report.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        done(std::move(report));
    };
    if (!groups.empty()) begin(0);
    while (current < groups.size()) {
        std::string ids;
        for (std::size_t g = current; g < groups.size(); ++g) ids += (ids.empty() ? "" : ",") + groups[g].Id();
        std::vector<std::string> args = {"check", "--plugin", module.string(),     "--child",
                                         ids,     "--from",   std::to_string(from)};
        for (const std::string& message : hung) args.insert(args.end(), {"--hung", Hex(message)});
        // What the process printed: the last few lines, and a sanitizer's report line, quoted when
        // it crashes or ends.
        std::deque<std::string> printed;
        std::string sanitizer;
        checks::ChildProcess child(args, [&](std::string line) { Keep(printed, sanitizer, std::move(line)); });
        Running running;
        bool all = false;
        // What the process said its end is, when it stopped in memory the host made unreadable.
        std::optional<checks::Finding> announced;
        // Takes one line of the report; true when it was the last group's end.
        auto take = [&](const std::string& line) {
            const std::size_t mark = line.find(checks::kLineMark);
            if (mark == std::string::npos) return false;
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
                if (std::optional<checks::Finding> finding = checks::DecodeFinding(std::string(said.substr(8))))
                    report.findings.push_back(std::move(*finding));
            } else if (said.starts_with("stopped ")) {
                announced = checks::DecodeFinding(std::string(said.substr(8)));
            } else if (said.starts_with("done ")) {
                ++report.runs;
                progress(current, report.runs);
                running.step = -1;
            } else if (said == "end") {
                // The group is whole; the process goes on with the next.
                finish();
                running = {};
                printed.clear();
                if (++current == groups.size()) return true;
                begin(current);
            }
            return false;
        };
        std::string line;
        checks::ChildProcess::Read read = checks::ChildProcess::Read::Line;
        while (!all && (read = child.NextLine(line, std::chrono::seconds(timeout))) == checks::ChildProcess::Read::Line)
            all = take(line);
        child.Kill();
        if (all) return;
        // The step and the message it stopped in, which it keeps in its record, not in its report.
        for (const std::string& unsent : child.Unsent()) take(unsent);
        const checks::Group& group = groups[current];
        if (read == checks::ChildProcess::Read::Timeout && !running.message.empty()) hung.insert(running.message);
        // The module's load, where its initialisers run, is no message.
        const bool atLoad = running.message == checks::kModuleLoad;
        if (atLoad) running.message.clear();
        checks::Finding stopped{"", running.message, "", std::nullopt,
                                Where(group, running) + (atLoad ? "at load, the module " : "")};
        if (read == checks::ChildProcess::Read::Timeout) {
            stopped.rule = "hang";
            stopped.text += "did not return within " + std::to_string(timeout) + " s";
        } else {
            const std::string ending = child.Ending();
            // A sanitizer ends the process with a status of its own after its report: a crash.
            stopped.rule = ending.starts_with("crashed") || !sanitizer.empty() ? "crash" : "exit";
            const std::string end = !sanitizer.empty() ? "crashed (" + sanitizer + ")"
                                    : ending.empty()   ? "ended the process with exit status 0"
                                                       : ending;
            // A fault in memory the host made unreadable is the finding of what the module read there.
            if (announced) stopped.rule = announced->rule;
            stopped.text += announced ? announced->text + ": " + end : end;
        }
        if (!printed.empty()) {
            std::string last;
            for (const std::string& kept : printed) last += (last.empty() ? "" : " / ") + kept;
            stopped.text += "; it printed last: " + last;
        }
        report.findings.push_back(std::move(stopped));
        ++report.runs;
        progress(current, report.runs);
        // Without the count of the run before the faults, or in a group of one step, there is no
        // next step: the next process begins with the next group.
        if (running.step <= 0) {
            finish();
            from = 0;
            if (++current < groups.size()) begin(current);
        } else {
            from = running.step + 1;
        }
    }
}

// How long a group takes, roughly, to share the groups out among processes: a sweep runs the
// scenario once per host call.
int Weight(const checks::Group& group)
{
    return group.kind == checks::GroupKind::Sweep || group.kind == checks::GroupKind::TwoFaults ? 25 : 1;
}

// Runs the groups in up to jobs processes at once, each taking a run of consecutive groups of about
// the same weight; done hears each report in the groups' order, on this thread.
void RunInParallel(const std::filesystem::path& module, const std::vector<checks::Group>& groups, int timeout,
                   std::set<std::string>& hung, int jobs, const std::function<void(GroupReport&&)>& done)
{
    int total = 0;
    for (const checks::Group& group : groups) total += Weight(group);
    const int shares = std::max(1, std::min(jobs, static_cast<int>(groups.size())));
    std::vector<std::pair<std::size_t, std::size_t>> chunks;  // [first, last) of groups
    std::size_t first = 0;
    int weight = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        weight += Weight(groups[g]);
        const bool last = g + 1 == groups.size();
        const int share = static_cast<int>(chunks.size()) + 1;
        if (last || (share < shares && weight * shares >= total * share)) {
            chunks.emplace_back(first, g + 1);
            first = g + 1;
        }
    }
    std::mutex lock;
    std::condition_variable ready;
    std::vector<std::optional<GroupReport>> reports(groups.size());
    std::vector<std::set<std::string>> hungIn(chunks.size(), hung);
    std::vector<std::thread> workers;
    workers.reserve(chunks.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        workers.emplace_back([&, c] {
            const auto [from, to] = chunks[c];
            const std::vector<checks::Group> mine(groups.begin() + static_cast<std::ptrdiff_t>(from),
                                                  groups.begin() + static_cast<std::ptrdiff_t>(to));
            std::size_t next = from;
            try {
                RunGroups(
                    module, mine, timeout, hungIn[c], [](std::size_t, int) {},
                    [&](GroupReport&& report) {
                        const std::lock_guard<std::mutex> hold(lock);
                        reports[next++] = std::move(report);
                        ready.notify_all();
                    });
            } catch (const std::exception& error) {
                // A process that cannot be started: the groups left say so.
                const std::lock_guard<std::mutex> hold(lock);
                for (; next < to; ++next)
                    reports[next] = GroupReport{
                        groups[next].Id(), groups[next].Name(), 0, 0, {{"host", "", "", std::nullopt, error.what()}}};
                ready.notify_all();
            }
        });
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::unique_lock<std::mutex> hold(lock);
        ready.wait(hold, [&] { return reports[g].has_value(); });
        GroupReport report = std::move(*reports[g]);
        hold.unlock();
        done(std::move(report));
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::set<std::string>& more : hungIn) hung.insert(more.begin(), more.end());
}

std::string Seconds(double seconds)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#if defined(_WIN32)
    const bool known = gmtime_s(&parts, &now) == 0;
#else
    const bool known = gmtime_r(&now, &parts) != nullptr;
#endif
    if (!known) return "";
    char text[32];
    (void)std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

struct Run {
    std::filesystem::path module;
    int level = 0;
    std::string started;
    double seconds = 0;
    std::vector<GroupReport> reports;

    int Failed() const
    {
        int failed = 0;
        for (const GroupReport& report : reports) failed += report.findings.empty() ? 0 : 1;
        return failed;
    }
};

void WriteJson(std::ostream& out, const Run& run)
{
    nlohmann::ordered_json scenarios = nlohmann::ordered_json::array();
    for (const GroupReport& report : run.reports) {
        nlohmann::ordered_json findings = nlohmann::ordered_json::array();
        for (const Merged& merged : report.MergedFindings()) {
            const checks::Finding& f = merged.first;
            const checks::Rule* rule = checks::FindRule(f.rule);
            findings.push_back(
                {{"rule", f.rule},
                 {"scenario", report.id},
                 {"message", f.message.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.message)},
                 {"call", f.call.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.call)},
                 {"code", f.code ? nlohmann::ordered_json(*f.code) : nlohmann::ordered_json()},
                 {"count", merged.count},
                 {"text", f.text},
                 {"says", rule != nullptr ? rule->says : ""},
                 {"contract",
                  rule != nullptr ? std::string(rule->header) + ": \"" + rule->words + "\"" : std::string()}});
        }
        scenarios.push_back({{"id", report.id},
                             {"name", report.name},
                             {"passed", report.findings.empty()},
                             {"runs", report.runs},
                             {"seconds", report.seconds},
                             {"findings", findings}});
    }
    const int failed = run.Failed();
    nlohmann::ordered_json doc = {{"tool", "slewline-host"},
                                  {"version", SLEWLINE_VERSION},
                                  {"module", run.module.string()},
                                  {"level", run.level},
                                  {"started", run.started},
                                  {"seconds", run.seconds},
                                  {"passed", static_cast<int>(run.reports.size()) - failed},
                                  {"failed", failed},
                                  {"scenarios", scenarios}};
    out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// Text for XML: the five special characters escaped, other bytes outside printable ASCII written as
// \xNN, since a module's labels may be in any encoding.
std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (byte < 0x20 || byte > 0x7E) {
                    char escaped[8];
                    (void)std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

void WriteJunit(std::ostream& out, const Run& run)
{
    const std::string suite = "slewline-host check --level " + std::to_string(run.level);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"" << Xml(suite) << "\" tests=\"" << run.reports.size() << "\" failures=\""
        << run.Failed() << "\" time=\"" << Seconds(run.seconds) << "\">\n";
    out << "  <testsuite name=\"" << Xml(run.module.string()) << "\" tests=\"" << run.reports.size() << "\" failures=\""
        << run.Failed() << "\" errors=\"0\" time=\"" << Seconds(run.seconds) << "\" timestamp=\"" << run.started
        << "\">\n";
    for (const GroupReport& report : run.reports) {
        out << "    <testcase classname=\"" << Xml(suite) << "\" name=\"" << Xml(report.id + ": " + report.name)
            << "\" time=\"" << Seconds(report.seconds) << "\">\n";
        const std::vector<Merged> merged = report.MergedFindings();
        if (!merged.empty()) {
            out << "      <failure type=\"" << Xml(merged.front().first.rule) << "\" message=\""
                << Xml(merged.front().first.text) << "\">";
            for (const Merged& m : merged) {
                out << Xml("[" + m.first.rule + "] " + m.first.text);
                if (m.count > 1) out << Xml(" (and " + std::to_string(m.count - 1) + " more alike)");
                out << "\n";
            }
            out << "</failure>\n";
        }
        out << "      <system-out>" << report.runs << (report.runs == 1 ? " run" : " runs") << "</system-out>\n";
        out << "    </testcase>\n";
    }
    out << "  </testsuite>\n</testsuites>\n";
}

void PrintGroup(std::ostream& out, const GroupReport& report)
{
    out << (report.findings.empty() ? "PASS  " : "FAIL  ") << report.name << "  (" << report.id << ", " << report.runs
        << (report.runs == 1 ? " run" : " runs") << ")\n";
    const std::vector<Merged> merged = report.MergedFindings();
    for (std::size_t k = 0; k < merged.size() && k < kShownFindings; ++k) {
        // A finding quotes what the module passed, which may hold any bytes: printed escaped.
        out << "      [" << merged[k].first.rule << "] " << Printable(merged[k].first.text);
        if (merged[k].count > 1) out << " (and " << merged[k].count - 1 << " more alike)";
        out << "\n";
    }
    if (merged.size() > kShownFindings)
        out << "      ... and " << merged.size() - kShownFindings << " more rules broken (all of them with --json)\n";
}

// Whether text matches a shell pattern: * any run of characters, ? any one.
bool Matches(std::string_view pattern, std::string_view text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The groups --only and --skip leave at this level, in the listed order; for a run the module's
// own group stays, first, whatever they say. Throws InputError for a pattern that names none.
std::vector<checks::Group> Chosen(const Options& options, const std::vector<checks::Group>& groups, bool forRun)
{
    for (const auto& [option, patterns] : {std::pair{"--only", &options.only}, std::pair{"--skip", &options.skip}}) {
        for (const std::string& pattern : *patterns) {
            if (pattern.empty())
                throw InputError(std::string(option) +
                                 ": an empty pattern; give an id, or a pattern such as \"start*\"");
            bool any = false;
            for (const checks::Group& group : groups) any = any || Matches(pattern, group.Id());
            if (!any)
                throw InputError(std::string(option) + " \"" + Shortened(pattern) + "\" names no scenario" +
                                 (forRun ? " at level " + std::to_string(options.level) : "") +
                                 " (check --list shows them)");
        }
    }
    std::vector<checks::Group> out;
    for (const checks::Group& group : groups) {
        const std::string id = group.Id();
        bool chosen = options.only.empty();
        for (const std::string& pattern : options.only) chosen = chosen || Matches(pattern, id);
        for (const std::string& pattern : options.skip) chosen = chosen && !Matches(pattern, id);
        if (chosen || (forRun && group.kind == checks::GroupKind::Module)) out.push_back(group);
    }
    // For a run the module's own group is no choice of theirs; but one they chose is a scenario to run.
    const bool moduleChosen =
        !options.only.empty() && std::ranges::any_of(options.only, [](const std::string& pattern) {
            return Matches(pattern, checks::Group{.kind = checks::GroupKind::Module}.Id());
        });
    const bool none = !moduleChosen && std::ranges::none_of(out, [](const checks::Group& group) {
        return group.kind != checks::GroupKind::Module;
    });
    if (none) {
        std::string typed;
        for (const auto& [option, patterns] : {std::pair{"--only", &options.only}, std::pair{"--skip", &options.skip}})
            for (const std::string& pattern : *patterns)
                typed += " " + std::string(option) + " \"" + Shortened(pattern) + "\"";
        throw InputError("the choice" + typed + " leaves no scenario to run" +
                         (forRun ? " at level " + std::to_string(options.level) : "") +
                         ": choose at least one (check --list shows them)");
    }
    // The module's own group runs first in every run: skipping it would drop the option unsaid.
    for (const std::string& pattern : options.skip) {
        if (forRun && Matches(pattern, checks::Group{.kind = checks::GroupKind::Module}.Id()))
            throw InputError("--skip \"" + Shortened(pattern) +
                             "\" names the module's own scenario, which every check runs first; skip the others by "
                             "their ids (check --list shows them)");
    }
    return out;
}

// The groups after the module's own in an order shuffled by seed: the same for the same seed on
// every system (a Fisher-Yates shuffle drawing from mt19937, whose numbers the standard fixes).
void Shuffle(std::vector<checks::Group>& groups, uint32_t seed)
{
    const std::size_t first = !groups.empty() && groups.front().kind == checks::GroupKind::Module ? 1 : 0;
    std::mt19937 draw(seed);
    for (std::size_t k = groups.size(); k > first + 1; --k) {
        const std::size_t pick = first + static_cast<std::size_t>(draw() % (k - first));
        std::swap(groups[k - 1], groups[pick]);
    }
}

void PrintList(const Options& options)
{
    for (const checks::Group& group : Chosen(options, checks::GroupsOf(3), false)) {
        int level = 3;
        for (int l = 2; l >= 1; --l) {
            for (const checks::Group& at : checks::GroupsOf(l)) level = at.Id() == group.Id() ? l : level;
        }
        std::cout << group.Id() << "\t" << level << "\t" << group.Name() << "\n";
    }
}

// Writes a group's raw lines to standard output as they come, for a person at a debugger, and
// keeps the rules of the findings among them for the exit status.
class ForegroundLines : public std::streambuf {
public:
    std::vector<std::string> rules;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        std::cout.put(ch);
        if (ch != '\n') {
            line_ += ch;
            return c;
        }
        std::cout.flush();
        const std::string finding = std::string(checks::kLineMark) + "finding ";
        if (line_.starts_with(finding)) {
            if (std::optional<checks::Finding> found = checks::DecodeFinding(line_.substr(finding.size())))
                rules.push_back(found->rule);
        }
        line_.clear();
        return c;
    }
    int sync() override
    {
        std::cout.flush();
        return 0;
    }

private:
    std::string line_;
};

// A message that hangs is reported once, where it first hung in the scenarios' order; a later run
// that met it too, in a process of its own that did not know yet, says it was not sent, as it
// says in one process. So the report is the same for any number of processes.
void ReportHangOnce(GroupReport& report, std::set<std::string>& reported)
{
    for (checks::Finding& finding : report.findings) {
        if (finding.rule != "hang" || finding.message.empty() ||
            finding.text.find(" did not return within ") == std::string::npos)
            continue;
        if (!reported.insert(finding.message).second) finding = checks::NotSentAgainFinding(finding.message);
    }
}

}  // namespace

int RunCheck(const Options& options, const std::filesystem::path& plugin)
{
    if (options.listRules) {
        for (const checks::Rule& rule : checks::Rules())
            std::cout << rule.id << "\t" << rule.says << "\t" << rule.header << ": \"" << rule.words << "\"\n";
        return 0;
    }
    if (options.list) {
        PrintList(options);
        return 0;
    }
    const std::filesystem::path module = std::filesystem::absolute(plugin);
    if (options.foreground) {
        if (std::optional<std::string> problem = simhost::ModuleFileProblem(module))
            throw InputError("cannot load the plug-in: " + *problem);
    }
    if (options.child) {
        checks::EndOnUnhandledException();
        checks::ReportMemoryFaults();
        // One id, or several separated by commas, run in order; --from is the first one's step.
        std::vector<checks::Group> groups;
        for (std::size_t start = 0; start <= options.child->size();) {
            std::size_t comma = options.child->find(',', start);
            if (comma == std::string::npos) comma = options.child->size();
            const std::string id = options.child->substr(start, comma - start);
            std::optional<checks::Group> group = checks::Group::FromId(id);
            if (!group) throw InputError("no scenario \"" + id + "\" (check --list shows them)");
            groups.push_back(*group);
            start = comma + 1;
        }
        std::set<std::string> hung;
        for (const std::string& hex : options.hung) {
            if (std::optional<std::string> message = FromHex(hex)) hung.insert(*message);
        }
        ForegroundLines lines;
        std::ostream foreground(&lines);
        std::ostream& out = options.foreground ? foreground : checks::ReportStream();
        for (std::size_t g = 0; g < groups.size(); ++g)
            checks::RunGroup(module, groups[g], g == 0 ? options.from : 0, out, hung);
        out.flush();
        if (std::ranges::find(lines.rules, "module-load") != lines.rules.end())
            throw InputError(plugin.string() + " is not a module of this interface: it did not load");
        return lines.rules.empty() ? 0 : 1;
    }
    // The checking processes this one starts take their groups of runs by options of their own.
#if defined(_WIN32)
    (void)_putenv_s(kCheckerChild, "1");
#else
    (void)setenv(kCheckerChild, "1", 1);
#endif
    // A file that is no module of this platform is refused before anything runs.
    if (std::optional<std::string> problem = simhost::ModuleFileProblem(module))
        throw InputError("cannot load the plug-in: " + *problem);
    const std::vector<checks::Group> chosen = Chosen(options, checks::GroupsOf(options.level), true);
    OpenedOutputs outputs = OpenOutputs(options, plugin);
    OutputFiles& files = outputs.files;
    const std::optional<std::size_t> json = outputs.Of("--json");
    const std::optional<std::size_t> junit = outputs.Of("--junit");
    const bool reportsToStandardOutput = outputs.AnyToStandardOutput();
    std::ostream& out = reportsToStandardOutput ? std::cerr : std::cout;

    Run run{plugin, options.level, UtcNow(), 0, {}};
    std::map<std::string, std::size_t> reportOf;
    std::set<std::string> hung;
    std::set<std::string> hangsReported;
    const bool showProgress = IsTerminal(stderr);
    const auto started = std::chrono::steady_clock::now();
    for (int repetition = 1; repetition <= options.repeat; ++repetition) {
        std::vector<checks::Group> groups = chosen;
        // The module's own group is the refusal: once is enough.
        if (repetition > 1) groups.erase(groups.begin());
        // Each repetition's order has a seed of its own, printed, so that any one can be run again.
        const bool shuffled = options.seed.has_value();
        const uint32_t seed = shuffled ? options.seed.value_or(0) + static_cast<uint32_t>(repetition - 1) : 0;
        if (shuffled) Shuffle(groups, seed);
        if (repetition > 1) {
            out << "Repetition " << repetition << " of " << options.repeat;
            if (shuffled) out << ", in the order of --seed " << seed;
            out << "\n";
        }
        std::size_t g = 0;
        auto progress = [&](std::size_t at, int groupRuns) {
            if (!showProgress) return;
            std::string line = "[" + std::to_string(at + 1) + "/" + std::to_string(groups.size()) + "] run " +
                               std::to_string(groupRuns) + " of " + groups[at].Name();
            if (line.size() > 78) line = line.substr(0, 75) + "...";
            std::cerr << "\r" << line << std::string(78 - line.size(), ' ') << std::flush;
        };
        auto done = [&](GroupReport&& report) {
            if (showProgress) std::cerr << "\r" << std::string(78, ' ') << "\r" << std::flush;
            // The module's own group runs first: a file that does not load as a module of this
            // interface is refused before any scenario runs.
            if (repetition == 1 && g++ == 0) {
                for (const checks::Finding& finding : report.findings) {
                    if (finding.rule == "module-load")
                        throw InputError(plugin.string() + " is not a module of this interface: " + finding.text);
                }
                out << "Checking " << plugin.string() << " at level " << options.level << " with slewline-host "
                    << SLEWLINE_VERSION << ": " << chosen.size() << " scenarios";
                if (options.repeat > 1) out << ", " << options.repeat << " times";
                if (shuffled) out << ", in the order of --seed " << seed;
                out << "\n";
                if (options.repeat > 1) {
                    out << "Repetition 1 of " << options.repeat;
                    if (shuffled) out << ", in the order of --seed " << seed;
                    out << "\n";
                }
            }
            ReportHangOnce(report, hangsReported);
            PrintGroup(out, report);
            auto [at, added] = reportOf.try_emplace(report.id, run.reports.size());
            if (added) {
                run.reports.push_back(std::move(report));
            } else {
                GroupReport& kept = run.reports[at->second];
                kept.runs += report.runs;
                kept.seconds += report.seconds;
                kept.findings.insert(kept.findings.end(), report.findings.begin(), report.findings.end());
            }
        };
        // The module's own group alone first: a file that is refused runs nothing more.
        if (repetition == 1) {
            RunGroups(module, {groups.front()}, options.timeout, hung, progress, done);
            groups.erase(groups.begin());
        }
        if (options.jobs > 1) {
            RunInParallel(module, groups, options.timeout, hung, options.jobs, done);
        } else {
            RunGroups(module, groups, options.timeout, hung, progress, done);
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int runs = 0;
    for (const GroupReport& report : run.reports) runs += report.runs;
    const int failed = run.Failed();
    out << "Summary: " << run.reports.size() - static_cast<std::size_t>(failed) << " of " << run.reports.size()
        << " scenarios passed, " << failed << " failed (" << runs << " runs in " << Seconds(run.seconds) << " s)\n";
    if (json) WriteJson(files.Stream(*json), run);
    if (junit) WriteJunit(files.Stream(*junit), run);
    files.Commit();
    WarnExtensions(outputs.outputs);
    return failed == 0 ? 0 : 1;
}

}  // namespace slewline_host
