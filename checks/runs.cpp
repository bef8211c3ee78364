/*
 * Runs one group of checks against a module and writes its progress and findings as marked lines.
 * RunGroup chooses the steps by the group's kind; scenario steps go through RunScenario, which
 * loads the module into a new simhost::Host, lets a prepare callback set faults or answers on it,
 * drives a Session and returns a RunResult. Begin must come before a step's work and Step after
 * it, so that an unfinished step can be recognised. The fault sweeps first make a run without
 * faults and take their steps from the calls it recorded. The set of hung names goes into each run
 * and is consulted before the load and before a message is sent.
 */
#include "checks/runs.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "checks/scenarios.h"
#include "simhost/host.h"
#include "slewline/resources.h"

namespace checks {

namespace {

// The code both faults of a two-fault step fail with. GroupsOf leaves Group::code at 0 for those
// groups, so RunGroup takes it from here.
constexpr HostError kOrdinaryCode = -108;

// One run of a scenario in a fresh host: what it found, and the calls a fault could have hit.
struct RunResult {
    std::vector<Finding> findings;
    // The names of the calls in order, kept for the counting run; their number sets how many steps
    // a sweep has.
    std::vector<std::string> calls;
    std::vector<std::string> failed;  // the calls the faults failed, as this run made them
    // Read from the host once the scenario has ended or stopped, so it is 0 when no fault was hit
    // and also when an exception ended the run first.
    int injected = 0;
    // False only after a LoadError. A load skipped because it hung before leaves this true and is
    // known by its "hang" finding instead.
    bool loaded = true;
};

// Keeps a text on one line of the report, since a line break inside it would begin a line without
// kLineMark. Characters are replaced one for one, so "\r\n" becomes two spaces.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// A finding that belongs to no message, host call or code; those fields stay empty.
Finding Plain(const char* rule, std::string text) { return {rule, "", "", std::nullopt, std::move(text)}; }

}  // namespace

// The rule id "hang" matters beyond the report: RunGroup searches for it to tell that a counting
// run was cut short.
Finding NotSentAgainFinding(const std::string& message)
{
    return {"hang", message, "", std::nullopt,
            message + " was not sent: it did not return in an earlier run, so the rest of this run was not made"};
}

namespace {

// Thrown before a message that hung in an earlier run: the scenario stops there.
struct NotSentAgain {
    // The type derives from nothing, so the std::exception handler would not catch it;
    // RunScenario's inner try has a handler of its own for it.
    std::string message;
};

// Says that the module is being loaded, where a crash or a hang belongs to no message; false when
// its load hung in an earlier run and is not made again.
bool AnnounceLoad(std::ostream& lines, const std::set<std::string>& hung)
{
    if (hung.contains(kModuleLoad)) return false;
    // Written before the host is built, so that a load that never returns is already named.
    lines << kLineMark << "message " << kModuleLoad << "\n";
    return true;
}

// Has the rule "hang" but no message, so a sweep sees its counting run as cut although
// RunResult::loaded is still true.
Finding NotLoadedAgain()
{
    return Plain("hang",
                 "the module was not loaded: its load did not return in an earlier run, so this run was not made");
}

RunResult RunScenario(const std::filesystem::path& module, const Scenario& scenario,
                      const std::function<void(simhost::Host&)>& prepare, std::ostream& lines,
                      const std::set<std::string>& hung, bool countCalls = false)
{
    RunResult out;
    if (!AnnounceLoad(lines, hung)) {
        out.findings.push_back(NotLoadedAgain());
        return out;
    }
    // Declared outside the try so that the handler for ModuleThrew can still name the message
    // after the session and host are gone.
    std::string running;  // the message sent last
    try {
        simhost::Host host(module);
        // Only the run that counts the calls a fault can hit keeps their names.
        host.faults().RecordChecked(countCalls);
        // The faults and answers must be in place before the session sends its first message.
        prepare(host);
        // The hung test comes first: a message that is skipped is neither recorded as running nor
        // announced.
        Session session(host, [&lines, &hung, &running](const std::string& message) {
            if (hung.contains(message)) throw NotSentAgain{message};
            running = message;
            lines << kLineMark << "message " << OneLine(message) << "\n";
        });
        // The inner try ends a stopped scenario early but still lets the lines after it collect
        // the findings and fault counts while the host is alive.
        try {
            scenario.run(session);
            session.UnloadForGood();
        } catch (const ScenarioStops&) {
            // Its finding is the session's.
        } catch (const NotSentAgain& skipped) {
            session.Add(NotSentAgainFinding(skipped.message));
        }
        out.findings = session.Findings();
        out.calls = host.faults().CheckedCalls();
        out.injected = host.faults().Injected();
        out.failed = host.faults().InjectedCalls();
    } catch (const simhost::LoadError& error) {
        out.findings.push_back(Plain("module-load", std::string("the module did not load: ") + error.what()));
        out.loaded = false;
    } catch (const simhost::ModuleThrew& error) {
        // The run ends as a real host would: at once.
        out.findings.push_back({"exit", running, "", std::nullopt,
                                running + " let a C++ exception out of PluginMain, " + error.what() +
                                    ": no exception crosses a host of this interface, so it ends the process"});
    } catch (const std::exception& error) {
        out.findings.push_back(Plain("host", std::string("the host stopped the scenario: ") + error.what()));
    }
    return out;
}

// Findings go before the "done" line, and the flush sends them together with it. With no findings
// only "done" is written, which is how a step passes.
void Step(std::ostream& out, int k, const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings) out << kLineMark << "finding " << EncodeFinding(finding) << "\n";
    out << kLineMark << "done " << k << "\n" << std::flush;
}

void Begin(std::ostream& out, int k, const std::string& what)
{
    out << kLineMark << "step " << k << " " << OneLine(what) << "\n";
}

// Reads four bytes, lowest first, at an offset that need not be aligned: 10 00 00 00 in hex gives
// 16. There is no bounds check, so the caller must know that at + 3 is inside. The casts keep the
// shift by 24 out of the sign bit of int.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The property list: version 1, a count, then properties of vendor, key, id, length and data padded
// to four bytes; 'ivrs' must be the interface version and 'wx86' name the entry point hosts call.
std::vector<std::string> PropertyListProblems(const std::optional<std::vector<uint8_t>>& pipl)
{
    const std::string where = "the property list (resource PIPL " + std::to_string(kPiplResourceId) + ")";
    if (!pipl) return {where + " is missing: the host finds the plug-in by it"};
    const std::vector<uint8_t>& bytes = *pipl;
    // The count is the four bytes at offset 6, so ten bytes are the least the reads below need.
    if (bytes.size() < 10) return {where + " is " + std::to_string(bytes.size()) + " bytes, shorter than its header"};
    if ((bytes[0] | bytes[1] << 8) != 1)
        return {where + " has version " + std::to_string(bytes[0] | bytes[1] << 8) + ", not 1"};
    const uint32_t count = ReadWord(bytes, 6);
    std::vector<std::string> findings;
    bool version = false;
    bool entry = false;
    // The loop keeps at no greater than bytes.size(); the unsigned subtractions below would wrap
    // otherwise.
    std::size_t at = 10;
    for (uint32_t k = 0; k < count; ++k) {
        // Sixteen bytes hold vendor, key, id and length. A count larger than the list stops here
        // instead of reading on, and this problem is returned alone.
        if (bytes.size() - at < 16) return {where + ": property " + std::to_string(k + 1) + " runs past its end"};
        const uint32_t length = ReadWord(bytes, at + 12);
        // Subtracting from the size, rather than adding length to at, keeps a huge length from
        // overflowing. In a list of 60 bytes with at 10, 34 bytes are left for data, so a length
        // of 40 is refused.
        if (bytes.size() - at - 16 < length)
            return {where + ": property " + std::to_string(k + 1) + "'s data runs past its end"};
        // The key is stored lowest byte first, so 'ivrs' reads "srvi" in memory. Data shorter than
        // four bytes cannot hold a version, and such a property counts as absent.
        if (std::memcmp(&bytes[at + 4], "srvi", 4) == 0 && length >= 4) {
            version = true;
            const uint32_t given = ReadWord(bytes, at + 16);
            if (given != kPluginInterfaceVersion)
                findings.push_back(where + " gives interface version " + std::to_string(given) +
                                   ", but hosts of this interface read " + std::to_string(kPluginInterfaceVersion));
        }
        if (std::memcmp(&bytes[at + 4], "68xw", 4) == 0) {
            entry = true;
            const auto* data = reinterpret_cast<const char*>(&bytes[at + 16]);
            // The name ends at its first null or, without one, at length, so padding is not
            // compared and the read stays inside the data.
            const std::string name(data, strnlen(data, length));
            if (name != kPluginEntryName) {
                std::string finding = where;
                finding += " names the entry point \"" + name + "\", but hosts call ";
                finding += kPluginEntryName;
                findings.push_back(finding);
            }
        }
        // Rounds the data up to four bytes: a length of 5 takes 8, so at moves on by 24.
        at += 16 + ((length + 3u) & ~3u);
        // The last property may lack its padding. In 31 bytes, a property at 10 with length 5
        // would move at to 34; it is held at 31, and a further property is then reported as
        // running past the end.
        if (at > bytes.size()) at = bytes.size();
    }
    // The flag is set even when the version is wrong, so a wrong version is not also reported as
    // missing.
    if (!version) findings.push_back(where + " has no 'ivrs' property giving the interface version");
    if (!entry) findings.push_back(where + " has no 'wx86' property naming the entry point");
    return findings;
}

// Relies on "sequence" being the last entry of Scenarios(). A scenario added after it would become
// the one the hostile answers run on.
std::size_t SequenceScenario()
{
    const std::vector<Scenario>& scenarios = Scenarios();
    return scenarios.size() - 1;
}

// A sweep code as a group id names it: its four characters when it has them, otherwise the number.
std::string CodeWord(HostError code)
{
    const std::string text = CodeText(code);
    const std::size_t quote = text.find("('");
    // Skips the bracket and quote and takes the four characters after them; a text without them,
    // such as that of -108, is used whole.
    return quote == std::string::npos ? text : text.substr(quote + 2, 4);
}

}  // namespace

std::string Group::Name() const
{
    switch (kind) {
        case GroupKind::Module:
            return "the module: its headers, its entry point and its property list";
        case GroupKind::Plain:
            return Scenarios().at(scenario).name;
        case GroupKind::Sweep:
            return Scenarios().at(scenario).name + ", every host call failing once with " + CodeText(code);
        case GroupKind::TwoFaults:
            return Scenarios().at(scenario).name + ", every two host calls in a row failing";
        case GroupKind::Hostile:
            return Scenarios().at(SequenceScenario()).name + ", the host answering with " +
                   HostileAnswers().at(hostile).name;
    }
    return {};
}

// Ids must differ across the groups of level 3, because FromId returns the first that matches.
std::string Group::Id() const
{
    switch (kind) {
        case GroupKind::Module:
            return "module";
        case GroupKind::Plain:
            return Scenarios().at(scenario).id;
        case GroupKind::Sweep:
            return Scenarios().at(scenario).id + "/fail-once:" + CodeWord(code);
        case GroupKind::TwoFaults:
            return Scenarios().at(scenario).id + "/fail-twice";
        case GroupKind::Hostile:
            return Scenarios().at(SequenceScenario()).id + "/hostile:" + HostileAnswers().at(hostile).id;
    }
    return {};
}

std::optional<Group> Group::FromId(const std::string& id)
{
    // Level 3 includes the groups of the lower levels, so searching it finds any id a report can
    // hold, and the form of an id is written in Id() alone.
    for (const Group& group : GroupsOf(3)) {
        if (group.Id() == id) return group;
    }
    return std::nullopt;
}

std::vector<Group> GroupsOf(int level)
{
    std::vector<Group> groups = {{.kind = GroupKind::Module}};
    const std::vector<Scenario>& scenarios = Scenarios();
    for (std::size_t s = 0; s < scenarios.size(); ++s) groups.push_back({.kind = GroupKind::Plain, .scenario = s});
    if (level < 2) return groups;
    // Level 2 takes only the first sweep code, so the order of SweepCodes() decides which one
    // counts as ordinary.
    const std::vector<HostError> codes = level >= 3 ? SweepCodes() : std::vector<HostError>{SweepCodes().front()};
    for (HostError code : codes) {
        for (std::size_t s = 0; s < scenarios.size(); ++s) {
            if (scenarios[s].swept) groups.push_back({.kind = GroupKind::Sweep, .scenario = s, .code = code});
        }
    }
    if (level < 3) return groups;
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
        if (scenarios[s].swept) groups.push_back({.kind = GroupKind::TwoFaults, .scenario = s});
    }
    for (std::size_t h = 0; h < HostileAnswers().size(); ++h)
        groups.push_back({.kind = GroupKind::Hostile, .hostile = h});
    return groups;
}

void RunGroup(const std::filesystem::path& module, const Group& group, int from, std::ostream& out,
              const std::set<std::string>& hung)
{
    const auto nothing = [](simhost::Host&) {};
    // A group of one step that stopped in it has nothing left to run.
    const bool oneStep =
        group.kind == GroupKind::Module || group.kind == GroupKind::Plain || group.kind == GroupKind::Hostile;
    if (oneStep && from > 1) {
        // The "end" line is still written, so that the resumed group is seen to finish.
        out << kLineMark << "end\n" << std::flush;
        return;
    }
    switch (group.kind) {
        case GroupKind::Module: {
            Begin(out, 1, "load the module and read its property list");
            std::vector<Finding> findings;
            if (!AnnounceLoad(out, hung)) {
                Step(out, 1, {NotLoadedAgain()});
                break;
            }
            try {
                simhost::Host host(module);
                for (std::string& problem :
                     PropertyListProblems(host.module().NamedResourceBytes("PIPL", kPiplResourceId)))
                    findings.push_back(Plain("property-list", std::move(problem)));
            } catch (const simhost::LoadError& error) {
                findings.push_back(Plain("module-load", std::string("the module did not load: ") + error.what()));
            }
            Step(out, 1, findings);
            break;
        }
        case GroupKind::Plain: {
            Begin(out, 1, "the scenario as it is");
            Step(out, 1, RunScenario(module, Scenarios().at(group.scenario), nothing, out, hung).findings);
            break;
        }
        case GroupKind::Hostile: {
            Begin(out, 1, "the host answering with " + HostileAnswers().at(group.hostile).name);
            Step(out, 1,
                 RunScenario(module, Scenarios().at(SequenceScenario()), HostileAnswers().at(group.hostile).set, out,
                             hung)
                     .findings);
            break;
        }
        case GroupKind::Sweep:
        case GroupKind::TwoFaults: {
            const Scenario& scenario = Scenarios().at(group.scenario);
            const bool two = group.kind == GroupKind::TwoFaults;
            const HostError code = two ? kOrdinaryCode : group.code;
            // The calls a fault can hit, counted by a run without faults.
            Begin(out, 0, "the scenario without faults, to count its host calls");
            // Made again even when the group resumes at a later step, since the number and names
            // of the calls come from it.
            RunResult dry = RunScenario(module, scenario, nothing, out, hung, true);
            // The scenario's own findings are its plain group's; but a module that does not load, or
            // a run cut short by a message that hung before, has no calls to fail: the group fails
            // with the reason.
            const bool cut = std::any_of(dry.findings.begin(), dry.findings.end(),
                                         [](const Finding& finding) { return finding.rule == "hang"; });
            Step(out, 0, dry.loaded && !cut ? std::vector<Finding>{} : dry.findings);
            const int calls = static_cast<int>(dry.calls.size());
            // The calls as a run made them: the one without faults before the run, the failing one after.
            const auto label = [&](int k, const std::vector<std::string>& names) {
                // A failing run may end before the second fault is reached, leaving fewer names
                // than the label has places for.
                const auto name = [&](std::size_t n) { return n < names.size() ? names[n] : "none came"; };
                return two ? "calls " + std::to_string(k) + " and " + std::to_string(k + 1) + " (" + name(0) +
                                 ", then " + name(1) + ") failing with " + CodeText(code)
                           : "call " + std::to_string(k) + " (" + name(0) + ") failing with " + CodeText(code);
            };
            // Calls are numbered from 1. With five calls, single faults run for 1 to 5 and pairs
            // for 1 to 4, the last pair being 4 and 5. With no calls the loop does not run.
            for (int k = std::max(from, 1); k <= calls - (two ? 1 : 0); ++k) {
                const auto at = dry.calls.begin() + k - 1;
                Begin(out, k, label(k, std::vector<std::string>(at, at + (two ? 2 : 1))));
                RunResult run = RunScenario(
                    module, scenario,
                    [&](simhost::Host& host) {
                        host.faults().FailCall(k, code);
                        // Failing call k can change what the module does next, so this hits
                        // whichever call comes next in this run, not necessarily the one the
                        // counting run saw.
                        if (two) host.faults().FailCall(k + 1, code);
                    },
                    out, hung);
                // Labelled anew with the calls that really failed, which may differ from the names
                // announced at the step's beginning.
                const std::string what = label(k, run.failed);
                for (Finding& finding : run.findings) finding.text.insert(0, what + ": ");
                Step(out, k, run.findings);
                if (run.injected == 0) break;
            }
            break;
        }
    }
    out << kLineMark << "end\n" << std::flush;
}

}  // namespace checks
