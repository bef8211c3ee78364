#include "tools/slewline-host/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "checks/child_process.h"

#include "slewline/suites.h"
#include "tools/slewline-host/help.h"
#include "tools/slewline-host/mistakes.h"
#include "tools/slewline-host/report.h"

namespace slewline_host {

const std::vector<std::string>& FailableOperations()
{
    // Every function of the contract that answers with a host code, whether or not the plug-in
    // acts on it; the ones whose answer is a value (Value) have no failure to give.
    static const std::vector<std::string> operations = [] {
        std::vector<std::string> names;
#define FAILABLE(table, member, position, result) \
    if (std::string_view(#result) != "Value") names.emplace_back(#member);
        SLEWLINE_SUITE_FUNCTIONS(FAILABLE)
#undef FAILABLE
        return names;
    }();
    return operations;
}

const std::vector<std::string>& SuiteNames()
{
#define SUITE_NAME(row, name, version) name,
    static const std::vector<std::string> names = {SLEWLINE_SUITES(SUITE_NAME)};
#undef SUITE_NAME
    return names;
}

namespace {

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

}  // namespace

HostError ParseCode(const std::string& text)
{
    // Four characters in quotes or bare, as the host writes codes: 'STOP'.
    std::string body = text;
    if (body.size() >= 2 && body.front() == '\'' && body.back() == '\'') {
        body = body.substr(1, body.size() - 2);
        if (body.size() != 4) {
            throw UsageError("CODE '" + body + "' is not four characters: it has " + std::to_string(body.size()));
        }
    }
    const bool numeric = !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
        return c == '-' || c == 'x' || c == 'X' || std::isxdigit(static_cast<unsigned char>(c));
    });
    const bool looksNumeric = numeric && (std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '-');
    if (body.size() == 4 && !looksNumeric) {
        uint32_t code = 0;
        for (char c : body) code = code << 8 | static_cast<unsigned char>(c);
        return static_cast<HostError>(code);
    }
    if (!looksNumeric) {
        throw UsageError("CODE \"" + text + "\" is neither a number nor four characters (it has " +
                         std::to_string(body.size()) + ")");
    }
    // One sign at most, before the digits (and before 0x): "--108" and "0x-6c" are not numbers.
    uint64_t magnitude = 0;
    int base = 10;
    const char* begin = body.data();
    const char* end = body.data() + body.size();
    const bool negative = *begin == '-';
    if (negative) ++begin;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    if (begin == end || *begin == '-') throw UsageError("CODE \"" + text + "\" is not a number");
    auto [stop, error] = std::from_chars(begin, end, magnitude, base);
    if (error == std::errc::result_out_of_range || (error == std::errc{} && stop == end && magnitude > UINT32_MAX))
        throw UsageError("CODE \"" + text + "\" is too large for 32 bits");
    if (error != std::errc{} || stop != end) throw UsageError("CODE \"" + text + "\" is not a number");
    if (negative && magnitude > uint64_t{1} << 31) throw UsageError("CODE \"" + text + "\" is too small for 32 bits");
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<HostError>(static_cast<uint32_t>(value));
}

FailSpec ParseFailSpec(const std::string& text)
{
    FailSpec fault;
    fault.text = text;
    if (text.starts_with("--")) throw UsageError("needs a value before " + Shortened(text) + ": --fail OP[:N][=CODE]");
    std::string rest = text;
    if (auto equals = rest.find('='); equals != std::string::npos) {
        fault.code = ParseCode(rest.substr(equals + 1));
        rest = rest.substr(0, equals);
        if (fault.code == 0)
            throw UsageError(
                "CODE 0 is success, not a failure: give a nonzero code, such as -108 (the default) or "
                "a four-character one like 'PARM'");
    }
    if (auto colon = rest.find(':'); colon != std::string::npos) {
        const std::string nth = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        if (nth == "all") {
            fault.nth = 0;
        } else {
            auto [stop, error] = std::from_chars(nth.data(), nth.data() + nth.size(), fault.nth);
            const bool whole = stop == nth.data() + nth.size() && !nth.empty() && nth[0] != '-';
            if (error == std::errc::result_out_of_range && whole)
                throw UsageError("N \"" + nth + "\" is too large (at most 2147483647)");
            if (error != std::errc{} || !whole || fault.nth < 1)
                throw UsageError("N \"" + nth + "\" is not a whole number from 1, nor \"all\"");
        }
    }
    if (auto at = rest.find('@'); at != std::string::npos) {
        fault.suite = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (rest != "AcquireSuite") throw UsageError("only AcquireSuite takes @SUITE, not \"" + rest + "\"");
        const auto& suites = SuiteNames();
        if (std::find(suites.begin(), suites.end(), fault.suite) == suites.end())
            throw UsageError("no suite \"" + fault.suite + "\"; the suites are " + QuotedList(suites));
    }
    const auto& known = FailableOperations();
    if (std::find(known.begin(), known.end(), rest) == known.end()) {
        if (std::optional<std::string> nearest = NearestName(rest, known))
            throw UsageError("unknown operation \"" + Shortened(rest) + "\"; did you mean " + *nearest + "?");
        std::string list;
        for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
        throw UsageError("unknown operation \"" + Shortened(rest) + "\"; one of " + list);
    }
    fault.operation = rest;
    return fault;
}

namespace {

// Where a person reads more about what went wrong on the command line.
std::string HelpHint(const std::string& command, const std::string& message = "")
{
    if (message.find("--help") != std::string::npos) return "";
    return " (see slewline-host " + (command.empty() ? "" : command + " ") + "--help)";
}

// The operations --fail may name, as lines of a help text.
std::string FailableOperationsText()
{
    std::string text = "The operations --fail may name:";
    std::size_t column = text.size();
    for (const std::string& name : FailableOperations()) {
        const std::string word = " " + name + (name == "AcquireSuite" ? " (AcquireSuite@SUITE for one suite)," : ",");
        if (column + word.size() > 92) {
            text += "\n";
            column = 0;
        }
        text += column == 0 ? word.substr(1) : word;
        column += column == 0 ? word.size() - 1 : word.size();
    }
    text.back() = '.';
    return text + "\n";
}

void AddReportOptions(CLI::App& command, Options& options)
{
    CLI::Option* objects = command.add_flag(
        "--objects", options.objects,
        "list every object's matrix and selection, however many there are (by default a document of more than " +
            std::to_string(kListedObjects) + " objects gets its summary line alone)");
    CLI::Option* summary = command.add_flag("--summary", options.summary,
                                            "print the summary line of each chosen item alone, and what was written");
    objects->excludes(summary);
}

void AddCommonOptions(CLI::App& command, Options& options, std::vector<std::string>& failures)
{
#if defined(_WIN32)
    const char* pluginHelp =
        "the plug-in module (default: Slewline.aip beside this program); a relative path is "
        "taken from the working folder";
#else
    const char* pluginHelp =
        "the plug-in module (default: Slewline.so, with Slewline.res, beside this program); a "
        "relative path is taken from the working folder";
#endif
    command.add_option("--plugin", options.plugin, pluginHelp)->type_name("PATH");
    command
        .add_option("--fail", failures,
                    "make the Nth call (default 1, or \"all\") of host operation OP fail with CODE (default -108; "
                    "a number, 0x..., or four characters like PARM; STOP and S!Fd show no Error dialog); "
                    "AcquireSuite@NAME fails the acquisition of one suite")
        ->type_name("OP[:N][=CODE]")
        ->allow_extra_args(false);
#if defined(_WIN32)
    command.add_flag("--press-ok", options.pressOk,
                     "press OK in each real dialog at once, for tests and demos (by default a real dialog stays "
                     "open until a person presses OK or closes it)");
#else
    (void)options;
#endif
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv)
{
    Options options;
    std::vector<std::string> failures;
    CLI::App app(kProgramDescription, "slewline-host");
    app.set_version_flag("--version", std::string("slewline-host ") + SLEWLINE_VERSION);
    app.require_subcommand(1, 1);
    // Paths such as /tmp/doc.json are paths on every system, not Windows-style options.
    app.allow_windows_style_options(false);
    app.footer(kProgramFooter);

    CLI::App* menu = app.add_subcommand("menu", kMenuDescription);
    AddCommonOptions(*menu, options, failures);
    menu->footer(std::string(kMenuFooter) + kMenuExitStatus);

    CLI::App* run = app.add_subcommand("run", kRunDescription);
    run->add_option("DOC", options.document, "the JSON document")->required();
    // The label is checked against the items the plug-in builds, once it has built them.
    run->add_option("--choose", options.choose,
                    "the menu item to choose, by its label (\"slewline-host menu\" lists them)")
        ->required()
        ->type_name("LABEL");
    run->add_option("--select", options.select, "select these objects first: \"all\", or ids separated by commas")
        ->type_name("all|ID,...");
    run->add_option("--out", options.out, "write the resulting document here (\"-\": standard output)")
        ->type_name("DOC");
    run->add_option("--svg", options.svg, "draw the document before and after here (\"-\": standard output)")
        ->type_name("FILE");
    AddReportOptions(*run, options);
    AddCommonOptions(*run, options, failures);
    run->footer(std::string(kAngles) + kPictureLegend + kRunFooter + FailableOperationsText() + kOutputsExitStatus);

    CLI::App* about = app.add_subcommand("about", kAboutDescription);
    about->add_option("--svg", options.svg, "draw the About box here (\"-\": standard output)")->type_name("FILE");
    AddCommonOptions(*about, options, failures);
    about->footer(std::string(kAboutFooter) + kPictureExitStatus);

    CLI::App* demo = app.add_subcommand("demo", kDemoDescription);
    demo->add_option("--svg", options.svg, "the picture to write (default demo.svg)")->type_name("FILE");
    AddReportOptions(*demo, options);
    AddCommonOptions(*demo, options, failures);
    demo->footer(std::string(kAngles) + kPictureLegend + kDemoFooter + kPictureExitStatus);

    CLI::App* check = app.add_subcommand("check", kCheckDescription);
    check->add_option("--level", options.level, "1, 2 (the default) or 3: how much to check")
        ->type_name("N")
        ->check(CLI::Validator(
            [](const std::string& value) {
                return value == "1" || value == "2" || value == "3" ? std::string()
                                                                    : "the level is 1, 2 or 3, not \"" + value + "\"";
            },
            "1, 2 or 3"));
    check->add_option("--json", options.json, "also write the whole report as JSON here (\"-\": standard output)")
        ->type_name("FILE");
    check
        ->add_option("--junit", options.junit,
                     "also write the report as JUnit XML here, for CI (\"-\": standard output)")
        ->type_name("FILE");
    check
        ->add_option("--timeout", options.timeout,
                     "the seconds one message may take before it counts as hung (default 10)")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 3600));
    check->add_flag("--list-rules", options.listRules,
                    "print every rule the checker verifies: its id, what it asks, and the contract's words for it");
    check->add_flag("--list", options.list, "print every scenario's id, the level it runs at, and its name; then exit");
    check
        ->add_option("--only", options.only,
                     "run only the scenarios whose id matches PATTERN (* and ? as in a shell; repeatable)")
        ->type_name("PATTERN")
        ->delimiter(',');
    check->add_option("--skip", options.skip, "leave out the scenarios whose id matches PATTERN (repeatable)")
        ->type_name("PATTERN")
        ->delimiter(',');
    check->add_option("--repeat", options.repeat, "run the scenarios N times over (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    options.jobs = std::clamp(checks::ProcessorsAvailable(), 1, 8);
    check
        ->add_option("--jobs", options.jobs,
                     "the checking processes run at once (default: one per processor this program may use, at "
                     "most 8); the report is the same in any number")
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    check
        ->add_option("--seed", options.seed,
                     "run the scenarios in an order shuffled by the number N, the same order for the same N")
        ->type_name("N");
    check
        ->add_option("--foreground", options.child,
                     "run the one scenario ID in this process, for a debugger, writing its raw lines")
        ->type_name("ID");
    // The checker's own processes: one group of runs each; not for people.
    check->add_option("--child", options.child)->group("");
    check->add_option("--from", options.from)->group("");
    check->add_option("--hung", options.hung)->group("");
    check
        ->add_option("--plugin", options.plugin,
                     "the plug-in module (default: the one beside this program); a relative path is taken from the "
                     "working folder")
        ->type_name("PATH");
    check->footer(kCheckExitStatus);

    CLI::App* replay = app.add_subcommand("replay", kReplayDescription);
    CLI::Option* log = replay->add_option("LOG", options.log,
                                          "the session log the recording proxy wrote (needed but for --list-rules)");
    CLI::Option* againstContract =
        replay->add_flag("--against-contract", options.againstContract,
                         "read the log's host answers against the contract instead of replaying it");
    replay
        ->add_flag("--list-rules", options.listRules,
                   "print every rule the contract reading has: its id, breach or note, what it reads and the "
                   "contract's words for it; then exit")
        ->needs(againstContract);
#if defined(_WIN32)
    const char* replayPluginHelp =
        "the plug-in module (default: Slewline.aip beside this program); a relative path is taken from the "
        "working folder";
#else
    const char* replayPluginHelp =
        "the plug-in module (default: Slewline.so beside this program); X.so needs its resources, X.res, "
        "beside it; a relative path is taken from the working folder";
#endif
    replay->add_option("--plugin", options.plugin, replayPluginHelp)->type_name("PATH");
    replay->footer(kReplayExitStatus);

    const std::vector<std::string> words(argv + 1, argv + argc);
    // A first word that is no command is refused before anything else, --help after it included.
    if (std::optional<std::string> unknown = UnknownFirstWord(app, words))
        throw UsageError(*unknown + HelpHint("", *unknown));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return {std::nullopt, app.exit(help)};
    } catch (const CLI::CallForAllHelp& help) {
        return {std::nullopt, app.exit(help)};
    } catch (const CLI::CallForVersion& version) {
        return {std::nullopt, app.exit(version)};
    } catch (const CLI::ParseError& error) {
        // What was typed and what to type instead, where CLI11's message would only say what is
        // missing; its own message otherwise.
        std::string command;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            if (!words.empty() && words[0] == sub->get_name()) command = sub->get_name();
        const std::string message = DiagnoseMistake(app, words).value_or(error.what());
        throw UsageError(message + HelpHint(command, message));
    }
    for (const CLI::App* sub : app.get_subcommands()) options.command = sub->get_name();
    for (const std::string& text : failures) {
        try {
            options.failures.push_back(ParseFailSpec(text));
        } catch (const UsageError& error) {
            throw UsageError(std::string("--fail: ") + error.what() + HelpHint(options.command));
        }
    }
    if (options.command == "replay") {
        // --plugin takes the next word as its value, a log typed after it included.
        const std::string module = options.plugin ? options.plugin->string() : "";
        const bool logTaken = module.ends_with(".jsonl");
        if (log->count() == 0 && !options.listRules) {
            std::string message = "replay needs a session log: slewline-host replay LOG";
            if (logTaken)
                message +=
                    " (--plugin took \"" + module + "\" as the module: give the module after --plugin, then LOG)";
            throw UsageError(message + HelpHint(options.command));
        }
        if (log->count() > 0 && options.listRules)
            throw UsageError("--list-rules prints the rules and reads no log: leave out \"" + options.log + "\"" +
                             HelpHint(options.command));
        if (options.againstContract && options.plugin)
            throw UsageError("--against-contract reads the log alone and loads no module: leave out --plugin" +
                             HelpHint(options.command));
    }
    if (options.plugin && options.plugin->empty())
        throw UsageError(
            "--plugin: the path is empty; name the module, or leave --plugin out for the one beside "
            "this program" +
            HelpHint(options.command));
    return {options, 0};
}

}  // namespace slewline_host
