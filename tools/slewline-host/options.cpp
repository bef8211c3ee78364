/*
 * Turns the words of the command line into Options for one command, or throws UsageError with a
 * message that says what to type instead. ParseCommandLine declares the commands to CLI11, which
 * stores raw values in local variables and in Options during the parse. Numbers, patterns and
 * --fail values are kept as text at that stage and read afterwards by ReadNumbers, SplitPatterns
 * and ParseFailSpecs, so that refusals are in this program's words. The parse must come first,
 * because the later checks ask CLI11 which options were given. The names --fail accepts come from
 * the contract's own tables, and the same list goes into the help.
 */
#include "tools/slewline-host/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "checks/child_process.h"

#include "slewline/suites.h"
#include "tools/slewline-host/help.h"
#include "tools/slewline-host/mistakes.h"
#include "tools/slewline-host/report.h"

namespace slewline_host {

// Built once, on the first call, in the order of the contract's table. ParseFailSpec checks names
// against this list and the help prints it, so the two cannot disagree.
const std::vector<std::string>& FailableOperations()
{
    // Every function of the contract that answers with a host code, whether or not the plug-in
    // acts on it; the ones whose answer is a value (Value) have no failure to give.
    static const std::vector<std::string> operations = [] {
        std::vector<std::string> names;
// Expands to one whole if statement for each row of the table, run inside the lambda. The test
// compares the spelling of the row's result, not its type, so a result written in any other way
// than Value puts the function on the list.
#define FAILABLE(table, member, position, result) \
    if (std::string_view(#result) != "Value") names.emplace_back(#member);
        SLEWLINE_SUITE_FUNCTIONS(FAILABLE)
#undef FAILABLE
        return names;
    }();
    return operations;
}

// The macro gives each row's name followed by a comma, so the table becomes the initializer list
// of the vector. The names keep the table's order, which is the order a refusal shows them in.
const std::vector<std::string>& SuiteNames()
{
#define SUITE_NAME(row, name, version) name,
    static const std::vector<std::string> names = {SLEWLINE_SUITES(SUITE_NAME)};
#undef SUITE_NAME
    return names;
}

namespace {

// The comma goes before every name but the first, so a, b gives "a", "b" and an empty list gives
// an empty string.
std::string QuotedList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

}  // namespace

// Tries the forms in a fixed order: text beyond ASCII is refused, then four characters in quotes,
// then four bare characters that do not begin like a number, then a decimal or 0x number. What
// fits none of them throws UsageError. Zero is a valid result here; ParseFailSpec is the one that
// refuses it.
HostError ParseCode(const std::string& text)
{
    const std::string shown = Shortened(text);
    // The cast matters where char is signed: a byte such as 0xE2 would be negative there and pass
    // as less than 0x80.
    const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // Each of these three dashes takes three bytes in UTF-8, so substr(3) is the text after
        // the dash: "−108" is answered with "type -108".
        if (text.starts_with("\u2212") || text.starts_with("\u2013") || text.starts_with("\u2014"))
            throw UsageError("CODE \"" + shown + "\" begins with a dash that is not the minus sign '-': type -" +
                             Shortened(text.substr(3)));
        throw UsageError("CODE \"" + shown + "\" holds a character beyond ASCII: give a number such as -108, or " +
                         "four ASCII characters such as 'PARM'");
    }
    // Four characters in quotes or bare, as the host writes codes: 'STOP'. A bare word that begins
    // like a number is read as one; in quotes it is four characters whatever they are.
    std::string body = text;
    // At least two characters are asked for, so that a lone quote does not count as both the
    // opening and the closing one.
    const bool quoted = body.size() >= 2 && body.front() == '\'' && body.back() == '\'';
    if (quoted) {
        body = body.substr(1, body.size() - 2);
        // size() counts bytes, which are characters here because text beyond ASCII was refused
        // above.
        if (body.size() != 4)
            throw UsageError("CODE '" + Shortened(body) + "' is not four characters: it has " +
                             std::to_string(body.size()));
    }
    // Judged by the first character alone, so "-108", though four characters long, is read as a
    // number and "1abc" is refused as a bad one. Typed as '1abc' in quotes, it is taken as four
    // characters.
    const bool looksNumeric =
        !body.empty() && (std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '-' || body[0] == '+');
    if (body.size() == 4 && (quoted || !looksNumeric)) {
        uint32_t code = 0;
        // The first character ends in the highest byte: PARM is 50 41 52 4D in hex, so the code is
        // 0x5041524D, or 1346458189.
        for (char c : body) code = code << 8 | static_cast<unsigned char>(c);
        return static_cast<HostError>(code);
    }
    // A quoted body has returned or been refused by now, so body is the whole text as typed. It is
    // not four characters long either, an empty text included, which is reported as having 0.
    if (!looksNumeric) {
        throw UsageError("CODE \"" + shown + "\" is neither a number nor four characters (it has " +
                         std::to_string(body.size()) + ")");
    }
    // Added to the refusals of a text such as "1abc", where the person may have meant four
    // characters that happen to begin like a number.
    const std::string inQuotes = body.size() == 4 ? "; four characters go in quotes: '" + body + "'" : "";
    if (body[0] == '+')
        throw UsageError("CODE \"" + shown + "\" has a plus sign: write the number without it (" +
                         Shortened(body.substr(1)) + ")" + inQuotes);
    // One sign at most, before the digits (and before 0x): "--108" and "0x-6c" are not numbers.
    uint64_t magnitude = 0;
    int base = 10;
    const char* begin = body.data();
    const char* end = body.data() + body.size();
    const bool negative = *begin == '-';
    if (negative) ++begin;
    // from_chars does not take a 0x prefix, so it is skipped by hand. At least one character must
    // follow it: "0x" alone stays in base 10, where reading stops at the x and the text is
    // refused.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    // Catches "-" with nothing after it, a second sign as in "--108", and a sign after the prefix
    // as in "0x-6c".
    if (begin == end || *begin == '-') throw UsageError("CODE \"" + shown + "\" is not a number" + inQuotes);
    auto [stop, error] = std::from_chars(begin, end, magnitude, base);
    // The number is read into 64 bits so that one just past 32 bits is told apart from a text that
    // is no number: 4294967295 is accepted, 4294967296 is too large. Past 64 bits, from_chars
    // itself reports the range error.
    if (error == std::errc::result_out_of_range || (error == std::errc{} && stop == end && magnitude > UINT32_MAX))
        throw UsageError("CODE \"" + shown + "\" is too large for 32 bits");
    if (error != std::errc{} || stop != end) throw UsageError("CODE \"" + shown + "\" is not a number" + inQuotes);
    // Negative numbers go down to -2147483648 while positive ones go up to 4294967295, so a code
    // may be typed signed or as its unsigned bits: -108, -0x6c, 4294967188 and 0xFFFFFF94 all give
    // the same code.
    if (negative && magnitude > uint64_t{1} << 31) throw UsageError("CODE \"" + shown + "\" is too small for 32 bits");
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<HostError>(static_cast<uint32_t>(value));
}

// Takes the text apart from the right: the code after '=', then the call number after ':', then
// the suite after '@', and what is left must be an operation. "AcquireSuite:2=-108" gives code
// -108, call 2 and operation AcquireSuite. A part that is not typed leaves its field as FailSpec
// starts it.
FailSpec ParseFailSpec(const std::string& text)
{
    FailSpec fault;
    fault.text = text;
    // The option takes the next word whatever it is, so "--fail --out" brings "--out" here as its
    // value. Without this check it would be refused as an unknown operation, which hides the real
    // slip.
    if (text.starts_with("--")) throw UsageError("needs a value before " + Shortened(text) + ": --fail OP[:N][=CODE]");
    std::string rest = text;
    // The code is cut off before ':' and '@' are looked for, because four characters may hold
    // either: in AcquireSuite='a:b@' both belong to the code. The first '=' parts the two, so
    // later ones belong to the code as well.
    if (auto equals = rest.find('='); equals != std::string::npos) {
        fault.code = ParseCode(rest.substr(equals + 1));
        rest = rest.substr(0, equals);
        // Reached by "0", "0x0" and "-0" alike, since it is the parsed value that is compared.
        if (fault.code == 0)
            throw UsageError(
                "CODE 0 is success, not a failure: give a nonzero code, such as -108 (the default) or "
                "a four-character one like 'PARM'");
    }
    if (auto colon = rest.find(':'); colon != std::string::npos) {
        const std::string nth = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        if (nth == "all") {
            // Zero stands for every call, and SameCall reads it so. A typed 0 cannot take this
            // meaning, as numbers below 1 are refused.
            fault.nth = 0;
        } else {
            auto [stop, error] = std::from_chars(nth.data(), nth.data() + nth.size(), fault.nth);
            // The whole text must be digits, so "2x" and an empty N are refused. A leading minus
            // sign counts as not whole, so that a hugely negative N is told it is no whole number
            // from 1, not that it is too large.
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
        // Checked before the list of operations, so that a misspelt AcquireSuite gets its
        // correction and another operation is told that it takes no suite.
        if (rest != "AcquireSuite") {
            if (NearestName(rest, {"AcquireSuite"}))
                throw UsageError("unknown operation \"" + Shortened(rest) + "\"; did you mean AcquireSuite?");
            throw UsageError("only AcquireSuite takes @SUITE, not \"" + Shortened(rest) + "\"");
        }
        const auto& suites = SuiteNames();
        // The match is exact, case included. A near miss is only suggested and never taken, so a
        // fault cannot land on a suite the person did not name.
        if (std::find(suites.begin(), suites.end(), fault.suite) == suites.end()) {
            if (std::optional<std::string> nearest = NearestName(fault.suite, suites))
                throw UsageError("no suite \"" + Shortened(fault.suite) + "\"; did you mean \"" + *nearest + "\"?");
            throw UsageError("no suite \"" + Shortened(fault.suite) + "\"; the suites are " + QuotedList(suites));
        }
    }
    const auto& known = FailableOperations();
    // The same rule as for suites: only an exact name passes, a close one is suggested, and
    // failing that the whole list is shown.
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

// Two faults that would both answer one call: the same operation (and suite), the same call
// number, or either of them every call.
bool SameCall(const FailSpec& a, const FailSpec& b)
{
    // "AcquireSuite", which is call 1 by default, clashes with "AcquireSuite:all" but not with
    // "AcquireSuite:2". The codes are not compared, so naming one call twice is refused even when
    // both ask for the same code.
    return a.operation == b.operation && a.suite == b.suite && (a.nth == b.nth || a.nth == 0 || b.nth == 0);
}

}  // namespace

// Gives the faults in the order typed. Each new one is checked against all before it, so no two in
// the result answer the same call; the first bad or repeated value throws and nothing is returned.
std::vector<FailSpec> ParseFailSpecs(const std::vector<std::string>& texts)
{
    std::vector<FailSpec> faults;
    for (const std::string& text : texts) {
        FailSpec fault = ParseFailSpec(text);
        for (const FailSpec& earlier : faults) {
            if (SameCall(earlier, fault))
                throw UsageError("\"" + Shortened(fault.text) + "\" names a call that \"" + Shortened(earlier.text) +
                                 "\" already names: give each call one --fail");
        }
        faults.push_back(fault);
    }
    return faults;
}

namespace {

// Where a person reads more about what went wrong on the command line.
std::string HelpHint(const std::string& command, const std::string& message = "")
{
    // A message that already names --help gets no second pointer to it. Otherwise the hint for
    // check reads " (see slewline-host check --help)", and an empty command points to the
    // program's own help.
    if (message.find("--help") != std::string::npos) return "";
    return " (see slewline-host " + (command.empty() ? "" : command + " ") + "--help)";
}

// The operations --fail may name, as lines of a help text.
std::string FailableOperationsText()
{
    std::string text = "The operations --fail may name:";
    // Counts the characters on the current line, the heading included, so that the first line
    // wraps at the same width as the others.
    std::size_t column = text.size();
    for (const std::string& name : FailableOperations()) {
        // Each word carries its own leading space and trailing comma, so its size is all that it
        // adds to the line.
        const std::string word = " " + name + (name == "AcquireSuite" ? " (AcquireSuite@SUITE for one suite)," : ",");
        if (column + word.size() > 92) {
            text += "\n";
            column = 0;
        }
        // At the start of a line the leading space is dropped, and the column grows by one less to
        // match.
        text += column == 0 ? word.substr(1) : word;
        column += column == 0 ? word.size() - 1 : word.size();
    }
    // The last name ends in a comma like the rest, and that comma becomes the full stop.
    text.back() = '.';
    return text + "\n";
}

// Shared by run and demo. CLI11 keeps references to the fields and writes them during the parse,
// so options must outlive it. RefuseUnused refuses the two flags together.
void AddReportOptions(CLI::App& command, Options& options)
{
    command.add_flag(
        "--objects", options.objects,
        "list every object's matrix and selection, however many there are (by default a document of more than " +
            std::to_string(kListedObjects) + " objects gets its summary line alone)");
    command.add_flag("--summary", options.summary,
                     "print the summary line of each chosen item alone, and what was written");
}

// Shared by menu, run, about and demo; check and replay declare their own --plugin and have no
// --fail. The --fail values are gathered as typed, and ParseFailSpecs reads them once the parse is
// over.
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
    // An option that fills a vector would by default go on taking the words after it. With
    // allow_extra_args(false) each --fail takes one word, so in "run --fail AcquireSuite doc.json"
    // the document stays the document.
    command
        .add_option("--fail", failures,
                    "make the Nth call (default 1, or \"all\") of host operation OP fail with CODE (default -108; "
                    "a number, 0x..., or four characters like PARM; STOP and S!Fd show no Error dialog); "
                    "AcquireSuite@NAME fails the acquisition of one suite; repeatable, one --fail for each call")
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

// The help's left column: an option and the kind of value it takes, without the option library's
// notes of its own (its types, ranges, and which options need or exclude which).
class HelpFormatter : public CLI::Formatter {
public:
    // Gives the text after an option's name, as in "--out FILE". Flags, which have type size 0,
    // positional arguments and options without a type name get nothing.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (option->get_type_size() == 0 || !option->nonpositional() || option->get_type_name().empty()) return "";
        return " " + option->get_type_name();
    }
};

// check's numbers as typed, read once the command line is parsed.
struct NumberTexts {
    std::string level;
    std::string timeout;
    std::string repeat;
    std::string jobs;
    std::string seed;
};

// A whole number from low to high, or a refusal that names the option, the value and the range.
int64_t WholeNumber(const std::string& option, const std::string& text, int64_t low, int64_t high)
{
    // 64 bits hold the largest bound asked for, 4294967295 for --seed, and a number beyond even
    // that makes from_chars fail, so it ends in the same refusal. "10s" stops before the end, and
    // a plus sign or a leading space is not accepted.
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc{} && stop == end && value >= low && value <= high) return value;
    throw UsageError(option + " \"" + Shortened(text) + "\": give a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
}

// Each --only and --skip value as the patterns its commas part, an empty one kept, so that "a,,b"
// is refused as an empty pattern rather than read as "a,b".
void SplitPatterns(std::vector<std::string>& patterns)
{
    std::vector<std::string> parted;
    for (const std::string& value : patterns) {
        for (std::size_t start = 0;;) {
            const std::size_t comma = value.find(',', start);
            // "a,,b" gives "a", "" and "b", and "a," gives "a" and "". After a comma at the very
            // end, start equals the size, where substr is still valid and gives the empty pattern.
            parted.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    patterns = std::move(parted);
}

// For check alone: get_option throws for a name the command does not have. An option that was not
// given leaves its field in Options as it was, such as the default for --jobs set before the
// parse.
void ReadNumbers(const CLI::App& check, const NumberTexts& numbers, Options& options)
{
    // Asks whether the option was typed, not whether its text is empty, so that --level "" is
    // refused rather than ignored.
    const auto given = [&check](const char* name) { return check.get_option(name)->count() > 0; };
    if (given("--level")) {
        // Compared as text, so "02" and "+2" are refused too; what passes is one digit, which the
        // subtraction turns into 1, 2 or 3.
        if (numbers.level != "1" && numbers.level != "2" && numbers.level != "3")
            throw UsageError("--level \"" + Shortened(numbers.level) + "\": give 1, 2 or 3");
        options.level = numbers.level[0] - '0';
    }
    if (given("--timeout")) options.timeout = static_cast<int>(WholeNumber("--timeout", numbers.timeout, 1, 3600));
    if (given("--repeat")) options.repeat = static_cast<int>(WholeNumber("--repeat", numbers.repeat, 1, 1000));
    if (given("--jobs")) options.jobs = static_cast<int>(WholeNumber("--jobs", numbers.jobs, 1, 64));
    // The range is checked before the cast, so no seed is cut down to 32 bits unnoticed.
    if (given("--seed")) options.seed = static_cast<uint32_t>(WholeNumber("--seed", numbers.seed, 0, UINT32_MAX));
}

// An option that makes a command do something else than its usual run, and the options that this
// mode still uses: any other given beside it is refused, never dropped.
struct Mode {
    const char* command;
    const char* option;
    // Ends the refusal's sentence after "which", as in "--json is not used with --list, which
    // prints the scenarios and runs nothing: leave out --json".
    const char* does;
    // The options allowed beside the mode's own, which need not be listed here.
    std::vector<std::string> uses;
};

const std::vector<Mode>& Modes()
{
    // RefuseUnused takes these in order, so "check --list-rules --list" is told to leave out
    // --list. The two replay modes name each other and can therefore be given together. A new
    // option of either command is refused beside a mode until it is added to that mode's list.
    static const std::vector<Mode> modes = {
        {"check", "--list-rules", "prints the rules and runs nothing", {}},
        {"check", "--list", "prints the scenarios and runs nothing", {"--only", "--skip"}},
        {"check", "--foreground", "runs one scenario in this process and writes its raw lines", {"--plugin"}},
        {"replay", "--list-rules", "prints the rules and reads no log", {"--against-contract"}},
        {"replay", "--against-contract", "reads the log alone and loads no module", {"--list-rules"}},
    };
    return modes;
}

// Uses the first long name, which CLI11 keeps without its dashes, so every option passed here must
// have one.
std::string Named(const CLI::Option* option) { return "--" + option->get_lnames().front(); }

// Refuses an option the mode given does not use, and options that cannot go together.
void RefuseUnused(const CLI::App& command)
{
    std::vector<std::string> given;
    // Positional arguments such as LOG are left out of this check; ParseCommandLine itself refuses
    // a log given with --list-rules.
    for (const CLI::Option* option : command.get_options())
        if (option->nonpositional() && option->count() > 0) given.push_back(Named(option));
    const auto has = [&given](const std::string& name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    for (const Mode& mode : Modes()) {
        if (command.get_name() != mode.command || !has(mode.option)) continue;
        for (const std::string& name : given) {
            if (name == mode.option || std::find(mode.uses.begin(), mode.uses.end(), name) != mode.uses.end()) continue;
            std::string message = name;
            message += " is not used with ";
            message += mode.option;
            message += ", which ";
            message += mode.does;
            message += ": leave out " + name;
            throw UsageError(message);
        }
    }
    // Comes after the modes, so "replay --list-rules --plugin X" is first told to leave out
    // --plugin.
    if (command.get_name() == "replay" && has("--list-rules") && !has("--against-contract"))
        throw UsageError(
            "--list-rules prints the rules of the contract reading: slewline-host replay --against-contract "
            "--list-rules");
    // Only run and demo have these flags; for other commands both tests are false.
    if (has("--objects") && has("--summary"))
        throw UsageError("--objects lists every object and --summary none: give one of them, not both");
}

}  // namespace

// Returns the options with status 0 when a command is to run, or no options and CLI11's exit
// status once the help or version has been printed. Any other outcome is a UsageError. The
// variables CLI11 writes to are declared before app and must stay in place until the parse is
// done.
ParsedCommandLine ParseCommandLine(int argc, char** argv)
{
    Options options;
    NumberTexts numbers;
    std::vector<std::string> failures;
    CLI::App app(kProgramDescription, "slewline-host");
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string("slewline-host ") + SLEWLINE_VERSION,
                         "print the program's version and exit");
    // Exactly one command must be given; the code after the parse relies on this when it reads the
    // chosen command without a null check.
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
        ->type_name("IDS");
    run->add_option("--out", options.out, "write the resulting document here (\"-\": standard output)")
        ->type_name("FILE");
    run->add_option("--svg", options.svg, "draw the document before and after here (\"-\": standard output)")
        ->type_name("FILE");
    AddReportOptions(*run, options);
    AddCommonOptions(*run, options, failures);
    run->footer(std::string(kAngles) + kPictureLegend + kRunFooter + FailableOperationsText() + kOutputsExitStatus);

    CLI::App* about = app.add_subcommand("about", kAboutDescription);
    // run, about and demo all write to options.svg. That cannot clash, since one command line
    // holds one command.
    about->add_option("--svg", options.svg, "draw the About box here (\"-\": standard output)")->type_name("FILE");
    AddCommonOptions(*about, options, failures);
    about->footer(std::string(kAboutFooter) + kPictureExitStatus);

    CLI::App* demo = app.add_subcommand("demo", kDemoDescription);
    demo->add_option("--svg", options.svg, "the picture to write (default demo.svg in the working folder)")
        ->type_name("FILE");
    AddReportOptions(*demo, options);
    AddCommonOptions(*demo, options, failures);
    demo->footer(std::string(kAngles) + kPictureLegend + kDemoFooter + kPictureExitStatus);

    CLI::App* check = app.add_subcommand("check", kCheckDescription);
    // Numbers are read as words and checked here, so that a refusal is in this program's words.
    check->add_option("--level", numbers.level, "1, 2 (the default) or 3: how much to check")->type_name("N");
    check->add_option("--json", options.json, "also write the whole report as JSON here (\"-\": standard output)")
        ->type_name("FILE");
    check
        ->add_option("--junit", options.junit,
                     "also write the report as JUnit XML here, for CI (\"-\": standard output)")
        ->type_name("FILE");
    check
        ->add_option("--timeout", numbers.timeout,
                     "the seconds one message may take before it counts as hung (default 10, at most 3600)")
        ->type_name("SECONDS");
    check->add_flag("--list-rules", options.listRules,
                    "print every rule the checker verifies: its id, what it asks, and the contract's words for it");
    check->add_flag("--list", options.list,
                    "print every scenario's id, the level it runs at, and its name (those --only and --skip "
                    "choose); then exit");
    check
        ->add_option("--only", options.only,
                     "run only the scenarios whose id matches PATTERN (* and ? as in a shell; repeatable)")
        ->type_name("PATTERN");
    check->add_option("--skip", options.skip, "leave out the scenarios whose id matches PATTERN (repeatable)")
        ->type_name("PATTERN");
    check->add_option("--repeat", numbers.repeat, "run the scenarios N times over (default 1, at most 1000)")
        ->type_name("N");
    // Set before the parse as the default, which ReadNumbers replaces only when --jobs is given:
    // 16 processors give 8 here, while a typed 16 stays 16.
    options.jobs = std::clamp(checks::ProcessorsAvailable(), 1, 8);
    check
        ->add_option("--jobs", numbers.jobs,
                     "the checking processes run at once, 1 to 64 (default: one per processor this program may "
                     "use, at most 8); the report is the same in any number")
        ->type_name("N");
    check
        ->add_option("--seed", numbers.seed,
                     "run the scenarios in an order shuffled by the number N (0 to 4294967295), the same order "
                     "for the same N")
        ->type_name("N");
    // Writes to the same field as --child, so the ID alone does not tell the two apart;
    // options.foreground is set from this option's count after the parse.
    check
        ->add_option("--foreground", options.child,
                     "run the one scenario ID in this process, for a debugger, writing its raw lines")
        ->type_name("ID");
    // The checker's own processes, one group of runs each, started with kCheckerChild in their
    // environment: only they take these options.
    if (std::getenv(kCheckerChild) != nullptr) {
        // The empty group keeps these options out of the help. Where the environment variable is
        // not set they are not declared at all, so the parse refuses them as it does any unknown
        // option.
        check->add_option("--child", options.child)->group("");
        check->add_option("--from", options.from)->group("");
        check->add_option("--hung", options.hung)->group("");
    }
    check
        ->add_option("--plugin", options.plugin,
                     "the plug-in module (default: the one beside this program); a relative path is taken from the "
                     "working folder")
        ->type_name("PATH");
    check->footer(kCheckExitStatus);

    CLI::App* replay = app.add_subcommand("replay", kReplayDescription);
    // Not marked as required, because --list-rules needs no log; a missing one is refused after
    // the parse, when the other options are known.
    CLI::Option* log = replay->add_option("LOG", options.log,
                                          "the session log the recording proxy wrote (needed but for --list-rules)");
    replay->add_flag("--against-contract", options.againstContract,
                     "read the log's host answers against the contract instead of replaying it");
    replay->add_flag("--list-rules", options.listRules,
                     "print every rule the contract reading has: its id, breach or note, what it reads and the "
                     "contract's words for it; then exit (with --against-contract)");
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

    // The words without the program's name, so argc must be at least 1. The checks before and
    // after the parse read these rather than CLI11's results.
    const std::vector<std::string> words(argv + 1, argv + argc);
    // A first word that is no command is refused before anything else, --help after it included;
    // then a flag given a value, which the option library would read as true or false.
    if (std::optional<std::string> unknown = UnknownFirstWord(app, words))
        throw UsageError(*unknown + HelpHint("", *unknown));
    if (std::optional<std::string> valued = FlagGivenValue(app, words)) throw UsageError(*valued);
    // The program's own --version and --help stand alone: a word after them is refused, as any
    // command refuses a word it does not take, rather than dropped.
    if (words.size() > 1 && (words[0] == "--version" || words[0] == "--help" || words[0] == "-h"))
        throw UsageError(words[0] + " takes nothing after it, but \"" + Shortened(words[1]) + "\" follows: type " +
                         "slewline-host " + words[0] + " alone");
    // The help and version cases are thrown as exceptions derived from ParseError, so they must be
    // caught before it, or a request for help would end as a usage error.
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
        // The filter makes CLI11 list every declared command, as the failed parse may have chosen
        // none. If the first word names no command, the hint points to the program's own help.
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            if (!words.empty() && words[0] == sub->get_name()) command = sub->get_name();
        const std::string message = DiagnoseMistake(app, words).value_or(error.what());
        throw UsageError(message + HelpHint(command, message));
    }
    const CLI::App* chosen = nullptr;
    // Without a filter, get_subcommands gives only the commands that were parsed, which is exactly
    // one here.
    for (const CLI::App* sub : app.get_subcommands()) chosen = sub;
    options.command = chosen->get_name();
    try {
        // Runs before the numbers are read, so "check --list-rules --level 9" is told that --level
        // does not belong there, not that 9 is out of range.
        RefuseUnused(*chosen);
        if (options.command == "check") {
            ReadNumbers(*chosen, numbers, options);
            SplitPatterns(options.only);
            SplitPatterns(options.skip);
        }
    } catch (const UsageError& error) {
        throw UsageError(error.what() + HelpHint(options.command));
    }
    // The command is tested first because get_option throws for a command that has no
    // --foreground.
    options.foreground = options.command == "check" && chosen->get_option("--foreground")->count() > 0;
    try {
        // For check and replay, which have no --fail, the list is empty and so is the result.
        options.failures = ParseFailSpecs(failures);
    } catch (const UsageError& error) {
        throw UsageError(std::string("--fail: ") + error.what() + HelpHint(options.command));
    }
    if (options.command == "replay") {
        // --plugin takes the next word as its value, a log typed after it included.
        const std::string module = options.plugin ? options.plugin->string() : "";
        // In "replay --plugin session.jsonl" the log was taken as the module, so LOG is missing;
        // the ending gives this away, and the message then explains where the log went.
        const bool logTaken = module.ends_with(".jsonl");
        if (log->count() == 0 && !options.listRules) {
            std::string message = "replay needs a session log: slewline-host replay LOG";
            if (logTaken)
                message +=
                    " (--plugin took \"" + module + "\" as the module: give the module after --plugin, then LOG)";
            throw UsageError(message + HelpHint(options.command));
        }
        // --list-rules gets this far only together with --against-contract, since RefuseUnused
        // refuses it alone.
        if (log->count() > 0 && options.listRules)
            throw UsageError("--list-rules prints the rules and reads no log: leave out \"" + options.log + "\"" +
                             HelpHint(options.command));
    }
    // What the option library took but a person did not mean, such as an option's name as the value
    // of the one before it (check --json --list), is refused as it would be where the library
    // refuses it.
    if (std::optional<std::string> mistake = DiagnoseMistake(app, words))
        throw UsageError(*mistake + HelpHint(options.command, *mistake));
    // An empty path is a value that was given, unlike a --plugin left out, which leaves the option
    // unset and means the module beside the program.
    if (options.plugin && options.plugin->empty())
        throw UsageError(
            "--plugin: the path is empty; name the module, or leave --plugin out for the one beside "
            "this program" +
            HelpHint(options.command));
    return {options, 0};
}

}  // namespace slewline_host
