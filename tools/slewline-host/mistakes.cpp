/*
 * Turns a mistyped command line, name or menu label into a message that says what is wrong and
 * what to type instead. DiagnoseMistake and FlagGivenValue walk the typed words again, using the
 * option tables of the CLI::App, and stop at the first mistake they recognise. Suggestions come
 * from a tolerant comparison first, where there is one, and then from an edit distance that IsSlip
 * keeps small. An empty optional means that there is nothing to say, not that the input is right.
 * The functions keep no state between calls and only read the app. Text is handled as UTF-8 bytes,
 * and Shortened and WithLongWordsCut keep long input from swamping a message.
 */
#include "tools/slewline-host/mistakes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tools/slewline-host/options.h"

namespace slewline_host {

namespace {

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
std::size_t Distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the cost of turning the first i bytes of a into the first j bytes of b; the extra
    // row and column stand for the empty prefix. Bytes are compared, so replacing a two-byte UTF-8
    // character can cost two edits.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Reaching an empty b takes i deletions, and the row below mirrors it with j insertions.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // Two crossed neighbours cost one edit instead of two replacements: "chooes" is 1 away
            // from "choose". The guards on i and j keep the indexes from going below zero. A
            // swapped pair is not edited again, so "ca" to "abc" costs 3.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// A slip of the keyboard: an edit or two, and fewer than half the letters of the longer word.
bool IsSlip(std::size_t distance, std::size_t length) { return distance <= 2 && distance * 2 < length; }

std::vector<const CLI::App*> Commands(const CLI::App& app)
{
    // Called without a filter, CLI11 returns only the subcommands it has parsed so far. A filter
    // that accepts everything gives all that are defined, whatever the parse got to.
    return app.get_subcommands([](const CLI::App*) { return true; });
}

// The option a word names ("--out", "--out=x", "-h"), or null.
const CLI::Option* FindOption(const CLI::App& command, const std::string& word)
{
    // Without '=' find returns npos, and substr then takes the whole word.
    const std::string name = word.substr(0, word.find('='));
    for (const CLI::Option* option : command.get_options()) {
        // A positional such as DOC has no dashed name and cannot be named by a word.
        if (!option->nonpositional()) continue;
        // CLI11 keeps names without their dashes, so these are put back before comparing. The
        // match is exact, case included; near misses are left to NearestOption.
        for (const std::string& lname : option->get_lnames())
            if (name == "--" + lname) return option;
        for (const std::string& sname : option->get_snames())
            if (name == "-" + sname) return option;
    }
    return nullptr;
}

// Lists each option once, by its first long name, as "--a, --b". Options with only a short name
// are left out.
std::string OptionList(const CLI::App& command)
{
    std::string list;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional() || option->get_lnames().empty()) continue;
        list += (list.empty() ? "--" : ", --") + option->get_lnames().front();
    }
    return list;
}

// A label's last word is its angle: a whole number, perhaps negative.
bool IsAngleWord(const std::string& word)
{
    // Skips one leading minus. The size test below then rejects "" and a lone "-", for which
    // all_of over no characters would be true.
    const std::size_t digits = word.starts_with('-') ? 1 : 0;
    return word.size() > digits && std::all_of(word.begin() + static_cast<std::ptrdiff_t>(digits), word.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
}

// Expects a word that FindOption did not find in command. The explanations go from certain to
// vague: an option of the program itself, one of another command, a near spelling, and last the
// full list.
std::string UnknownOption(const CLI::App& app, const CLI::App& command, const std::string& word)
{
    // The value after '=' plays no part in the lookup and is kept out of the message.
    const std::string name = Shortened(word.substr(0, word.find('=')));
    // An empty name marks the program itself, which gets no "for" part.
    const std::string where = command.get_name().empty() ? "" : " for " + command.get_name();
    if (&command != &app && FindOption(app, name) != nullptr)
        return name + " is an option of slewline-host itself, not of " + command.get_name() + ": slewline-host " + name;
    // An exact match in other commands comes before a near spelling in this one: the user most
    // likely knew the option and chose the wrong command.
    std::vector<std::string> owners;
    for (const CLI::App* other : Commands(app)) {
        if (other != &command && FindOption(*other, name) != nullptr) owners.push_back(other->get_name());
    }
    if (!owners.empty()) {
        std::string list;
        // Joins as prose: one owner gives "a", two give "a and b", three give "a, b and c".
        for (std::size_t k = 0; k < owners.size(); ++k)
            list += (k == 0 ? "" : k + 1 == owners.size() ? " and " : ", ") + owners[k];
        // Here the option came before any command was named, so the message shows the right order,
        // with the first owner as the example.
        if (&command == &app)
            return name + " is an option of " + list + ": the command comes first, slewline-host " + owners[0] +
                   " ... " + name;
        return name + " is an option of " + list + ", not of " + command.get_name();
    }
    if (std::optional<std::string> nearest = NearestOption(command, name))
        return "unknown option \"" + name + "\"" + where + "; did you mean " + *nearest + "?";
    return "unknown option \"" + name + "\"" + where + "; its options are " + OptionList(command);
}

std::string CommandList(const CLI::App& app)
{
    std::string list;
    const std::vector<const CLI::App*> commands = Commands(app);
    // The same joining as for the owners in UnknownOption, in the order the app gives its
    // commands.
    for (std::size_t k = 0; k < commands.size(); ++k)
        list += (k == 0 ? "" : k + 1 == commands.size() ? " and " : ", ") + commands[k]->get_name();
    return list;
}

std::string UnknownCommand(const CLI::App& app, const std::string& word)
{
    // Answered before the search for a near name, since "help" is a request and not a slip.
    if (word == "help")
        return "there is no command \"help\": slewline-host --help lists the commands, and slewline-host "
               "COMMAND --help tells one";
    std::vector<std::string> names;
    for (const CLI::App* command : Commands(app)) names.push_back(command->get_name());
    const std::optional<std::string> nearest = NearestName(word, names);
    // A suggestion ends in a question mark, so "The" begins a new sentence after it; without one
    // the sentence runs on with "the".
    return "unknown command \"" + Shortened(word) + "\"; " + (nearest ? "did you mean " + *nearest + "? The" : "the") +
           " commands are " + CommandList(app);
}

std::string UnexpectedWord(const CLI::App& command, const std::string& word)
{
    if (command.get_name().empty())
        return "unexpected word \"" + word + "\": the first word is the command, one of menu, run, about and demo";
    // run and replay get here with their second word, as the first is their document or log. The
    // commands below get here with their first.
    if (command.get_name() == "run") return "unexpected word \"" + word + "\": run takes one document, DOC";
    if (command.get_name() == "replay") return "unexpected word \"" + word + "\": replay takes one session log, LOG";
    return "unexpected word \"" + word + "\": " + command.get_name() + " takes no words, only options";
}

// Lower case, without spaces, and every dash that looks like a minus sign as '-'.
std::string Folded(const std::string& text, std::string* lookAlike)
{
    static const struct {
        const char* bytes;
        const char* name;
    } kDashes[] = {{"\u2212", "a Unicode minus sign (U+2212)"},
                   {"\u2013", "an en dash (U+2013)"},
                   {"\u2014", "an em dash (U+2014)"},
                   {"\u2010", "a hyphen (U+2010)"},
                   {"\u2011", "a non-breaking hyphen (U+2011)"},
                   {"\u2012", "a figure dash (U+2012)"},
                   {"\uFE63", "a small hyphen-minus (U+FE63)"},
                   {"\uFF0D", "a full-width hyphen-minus (U+FF0D)"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool dash = false;
        for (const auto& look : kDashes) {
            const std::size_t size = std::char_traits<char>::length(look.bytes);
            // Near the end compare takes only the bytes that remain, so a dash cut short does not
            // match and nothing past the end is read.
            if (text.compare(i, size, look.bytes) == 0) {
                out += '-';
                i += size;
                dash = true;
                // Keeps the first look-alike only; callers that do not need its name pass null.
                if (lookAlike != nullptr && lookAlike->empty()) *lookAlike = look.name;
                break;
            }
        }
        if (dash) continue;
        // Through unsigned char because tolower is undefined for negative values, which bytes
        // above 0x7F can be where char is signed. A no-break space is not dropped here, so it
        // still tells two labels apart.
        const auto c = static_cast<unsigned char>(text[i++]);
        if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// The first character of typed (UTF-8) that is not printable ASCII, said so that a label that
// prints the same as the one meant shows where it differs; "" when there is none.
std::string Invisible(const std::string& typed)
{
    for (std::size_t i = 0; i < typed.size();) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        if (lead >= 0x20 && lead < 0x7F) {
            ++i;
            continue;
        }
        // A byte that cannot begin a sequence keeps its own value and a length of 1, so malformed
        // text still gives a message.
        uint32_t point = lead;
        std::size_t length = 1;
        // The lead byte's top bits give the length, and the mask keeps its payload. The bytes C2
        // A0 give 0x02, then 0x02 << 6 | 0x20, which is U+00A0.
        if (lead >= 0xC0 && lead < 0xE0) {
            point = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            point = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            point = lead & 0x07;
            length = 4;
        }
        // The second condition stops at the end of text that was cut in the middle of a character.
        for (std::size_t k = 1; k < length && i + k < typed.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(typed[i + k]) & 0x3F);
        // A character that is not listed is still reported, by its code alone.
        static const std::pair<uint32_t, const char*> kNames[] = {
            {0x00A0, "a no-break space"},
            {0x2007, "a figure space"},
            {0x2009, "a thin space"},
            {0x200B, "a zero-width space"},
            {0x202F, "a narrow no-break space"},
            {0xFEFF, "a zero-width no-break space"},
        };
        // Large enough: four bytes carry 21 bits, so there are at most six hex digits after "U+",
        // and the final zero.
        char code[16];
        (void)std::snprintf(code, sizeof code, "U+%04X", point);
        std::string said = code;
        for (const auto& [known, name] : kNames) {
            if (known == point) said += std::string(" (") + name + ")";
        }
        // The position counts bytes from 1: in "Slewline" followed by a no-break space and "45" it
        // is 9. Only the first such character is reported.
        return " The label typed holds " + said + " at byte " + std::to_string(i + 1) +
               ": the two look alike but differ there";
    }
    return "";
}

}  // namespace

std::size_t Characters(const std::string& text)
{
    // Every byte but a UTF-8 continuation byte begins a character.
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Shortened(const std::string& value)
{
    constexpr std::size_t kShown = 40;
    const std::size_t length = Characters(value);
    // The margin of 20 avoids cutting a value merely to put a note of about the same length in its
    // place: 60 characters stay whole, 61 become the first 40 and "... (61 characters)".
    if (length <= kShown + 20) return value;
    std::size_t cut = 0;
    for (std::size_t seen = 0; cut < value.size(); ++cut) {
        // seen grows only on bytes that begin a character, so the loop stops at the start of the
        // 41st and the cut never splits a UTF-8 sequence.
        if ((static_cast<unsigned char>(value[cut]) & 0xC0) != 0x80 && seen++ == kShown) break;
    }
    return value.substr(0, cut) + "... (" + std::to_string(length) + " characters)";
}

// main calls this after WithPathAsTyped, which looks for the module's full path and would not find
// it once cut.
std::string WithLongWordsCut(const std::string& message)
{
    // A word ends at a space or a quote; a colon or comma that ends it stays after the cut.
    std::string out;
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find_first_of(" \"", start);
        if (end == std::string::npos) end = message.size();
        // Moves back over closing punctuation, so that a path of 70 characters followed by a colon
        // comes out as 40 characters, the note, and the colon.
        std::size_t body = end;
        while (body > start && (message[body - 1] == ':' || message[body - 1] == ',' || message[body - 1] == ';'))
            --body;
        out += Shortened(message.substr(start, body - start)) + message.substr(body, end - body);
        // The space or quote is copied as it stands. Two in a row make an empty word, which passes
        // through unchanged.
        if (end < message.size()) out += message[end];
        start = end + 1;
    }
    return out;
}

std::optional<std::string> NearestName(const std::string& typed, const std::vector<std::string>& names)
{
    // Differences of case, spacing and dash are settled first, because Distance counts each as an
    // edit: "RUN" is three edits from "run", far too many for a slip.
    for (const std::string& name : names)
        if (Folded(name, nullptr) == Folded(typed, nullptr)) return name;
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        const std::size_t distance = Distance(typed, name);
        // Two edits pass only when the longer word has at least five bytes, one edit when it has
        // three. On a tie the earlier name stays.
        if (!IsSlip(distance, std::max(typed.size(), name.size())) || (best && distance >= bestDistance)) continue;
        best = name;
        bestDistance = distance;
    }
    return best;
}

std::optional<std::string> SuggestLabel(const std::string& typed, const std::vector<std::string>& labels)
{
    std::string lookAlike;
    const std::string folded = Folded(typed, &lookAlike);
    for (const std::string& label : labels) {
        // For a bare number the character before the match must be a letter. "45" fits
        // "slewline45" but not "slewline-45", where a minus precedes it, and "5" does not fit
        // "slewline45", where a 4 does. An empty input is excluded, as every label ends with it.
        const std::string target = Folded(label, nullptr);
        // The number alone, "45", means "Slewline 45".
        const bool numberAlone =
            target.size() > folded.size() && target.ends_with(folded) && !folded.empty() &&
            std::isalpha(static_cast<unsigned char>(target[target.size() - folded.size() - 1])) != 0;
        if (folded != target && !numberAlone) continue;
        std::string message = "did you mean \"" + label + "\"?";
        // Without this sentence the typed label and the suggested one could look identical on the
        // screen.
        if (!lookAlike.empty()) message += " The label typed has " + lookAlike + " where the menu has a plain '-'";
        return message;
    }
    // No label matched after folding, so a slip is tried, and Invisible adds the place of a
    // character that the eye would miss.
    if (std::optional<std::string> nearest = NearestName(typed, labels))
        return "did you mean \"" + *nearest + "\"?" + Invisible(typed);
    return std::nullopt;
}

std::optional<std::string> UnknownFirstWord(const CLI::App& app, const std::vector<std::string>& words)
{
    // A leading option is no command name, so there is nothing to judge here.
    if (words.empty() || words[0].starts_with('-')) return std::nullopt;
    for (const CLI::App* command : Commands(app))
        if (words[0] == command->get_name()) return std::nullopt;
    return UnknownCommand(app, words[0]);
}

std::optional<std::string> NearestOption(const CLI::App& command, const std::string& typed)
{
    // "--CHOOSE" is "--choose" in other case: the options are all in lower case.
    std::string bare = typed;
    // Takes off any number of dashes, so "-choose" also leads to "--choose". A word of dashes
    // alone leaves "", which is never close enough: its distance is the full length of the name.
    bare.erase(0, bare.find_first_not_of('-'));
    for (char& c : bare) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional()) continue;
        for (const std::string& lname : option->get_lnames()) {
            const std::size_t distance = Distance(bare, lname);
            // The limit is measured on the option's own name, so a short name tolerates one edit
            // at most.
            if (!IsSlip(distance, lname.size())) continue;
            if (!best || distance < bestDistance) {
                best = "--" + lname;
                bestDistance = distance;
            }
        }
    }
    return best;
}

namespace {

// The command the first word names, with next the index of the word after it; the program itself
// when the first word names none.
const CLI::App* CommandTyped(const CLI::App& app, const std::vector<std::string>& words, std::size_t& next)
{
    for (const CLI::App* candidate : Commands(app)) {
        if (!words.empty() && words[0] == candidate->get_name()) {
            next = 1;
            return candidate;
        }
    }
    // The program's own words are scanned from the first one on, as none was used up as a command.
    next = 0;
    return &app;
}

}  // namespace

std::optional<std::string> FlagGivenValue(const CLI::App& app, const std::vector<std::string>& words)
{
    std::size_t i = 0;
    const CLI::App* command = CommandTyped(app, words, i);
    // After "--" words are no longer options, so the scan ends there.
    for (; i < words.size() && words[i] != "--"; ++i) {
        const std::string& word = words[i];
        if (!word.starts_with('-')) continue;
        const CLI::Option* option = FindOption(*command, word);
        // Falls back on the program's own options, so that one typed after a command is still
        // recognised.
        if (option == nullptr && command != &app) option = FindOption(app, word);
        // Unknown options are passed over here; DiagnoseMistake has the message for them.
        if (option == nullptr || option->get_lnames().empty()) continue;
        // A flag is an option that takes no value, by its type or by the number of values it
        // expects.
        const bool flag = option->get_type_size_max() == 0 || option->get_expected_max() == 0;
        const std::string name = "--" + option->get_lnames().front();
        if (flag && word.find('=') != std::string::npos) {
            std::string message = name;
            message += " takes no value: type ";
            message += name;
            message += " alone";
            return message;
        }
        // An option's value is no option, whatever it looks like.
        if (!flag && word.find('=') == std::string::npos) ++i;
    }
    return std::nullopt;
}

// Reads the words from left to right, so the first mistake typed is the one reported. Checks that
// need the whole line, such as missing words and required options, wait until the loop is done.
std::optional<std::string> DiagnoseMistake(const CLI::App& app, const std::vector<std::string>& words)
{
    std::size_t i = 0;
    const CLI::App* command = CommandTyped(app, words, i);
    if (command == &app && !words.empty() && !words[0].starts_with('-')) return UnknownCommand(app, words[0]);
    // run takes its document, replay its log; the other commands take options alone.
    const std::size_t wordsTaken = command->get_name() == "run" || command->get_name() == "replay" ? 1 : 0;
    std::size_t positional = 0;
    bool optionsEnded = false;
    std::vector<const CLI::Option*> given;
    for (; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" counts as an ordinary word, and so does everything after "--".
        if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            // Looks in the command's options alone; UnknownOption explains one that belongs to the
            // program or to another command.
            const CLI::Option* option = FindOption(*command, word);
            if (option == nullptr) return UnknownOption(app, *command, word);
            const std::string name = "--" + option->get_lnames().front();
            // Only --fail may come more than once.
            if (std::find(given.begin(), given.end(), option) != given.end() && option->get_items_expected_max() <= 1)
                return name + " is given twice; give it once";
            given.push_back(option);
            const bool flag = option->get_type_size_max() == 0 || option->get_expected_max() == 0;
            // Caught here because the '=' test below would accept "--out=" as having its value.
            if (!flag && word.ends_with('=')) {
                std::string message = name;
                message += "= gives an empty value: give one, ";
                message += name;
                message += " ";
                message += option->get_type_name();
                return message;
            }
            if (flag || word.find('=') != std::string::npos) continue;
            // The next word counts as a missing value only if it is a known option beginning with
            // two dashes. "--choose --svg x.svg" is thus reported, while a value such as "-45" is
            // accepted.
            const bool valueMissing = i + 1 >= words.size() ||
                                      (words[i + 1].starts_with("--") && FindOption(*command, words[i + 1]) != nullptr);
            if (valueMissing) {
                std::string message = name + " needs a value: ";
                message += name;
                message += " ";
                message += option->get_type_name();
                return message;
            }
            // Steps over the value, which would otherwise be counted as a positional word.
            const std::string& value = words[++i];
            // A label typed without its quotes arrives as two words, the second the angle.
            if (option->get_lnames().front() == "choose" && value.find(' ') == std::string::npos &&
                !IsAngleWord(value) && i + 1 < words.size() && IsAngleWord(words[i + 1])) {
                // Without this case the stray "45" of --choose Slewline 45 would be taken for
                // run's document, or reported as an unexpected word.
                std::string message = "--choose takes the label as one word, but \"";
                message += value;
                message += "\" and \"";
                message += words[i + 1];
                message += "\" came apart: put it in quotes, --choose \"";
                message += value;
                message += " ";
                message += words[i + 1];
                message += "\"";
                return message;
            }
            continue;
        }
        if (++positional > wordsTaken) return UnexpectedWord(*command, word);
    }
    // Only an empty line or options of the program itself get this far without a command.
    if (command == &app) return "no command: slewline-host COMMAND, one of " + CommandList(app);
    // An option that works only beside another (--list-rules of replay beside --against-contract).
    for (const CLI::Option* option : given) {
        // Checked after the loop, because the needed option may come later on the line than the
        // one that needs it.
        for (const CLI::Option* needed : option->get_needs()) {
            if (std::find(given.begin(), given.end(), needed) == given.end())
                return "--" + option->get_lnames().front() + " requires --" + needed->get_lnames().front();
        }
    }
    if (positional < wordsTaken && command->get_name() == "run")
        return "run needs a document: slewline-host run DOC --choose LABEL";
    // Listing the rules needs no log, so replay may then go without its word.
    const bool listsRules = std::any_of(given.begin(), given.end(), [](const CLI::Option* option) {
        return option->get_lnames().front() == "list-rules";
    });
    // Can name replay outright: only run and replay take a word, and run has returned above.
    if (positional < wordsTaken && !listsRules) return "replay needs a session log: slewline-host replay LOG";
    for (const CLI::Option* option : command->get_options()) {
        if (option->get_required() && option->nonpositional() &&
            std::find(given.begin(), given.end(), option) == given.end()) {
            const std::string name = "--" + option->get_lnames().front();
            return command->get_name() + " needs " + name + " " + option->get_type_name();
        }
    }
    // Values are not checked here, so a line with a malformed value can also end at this point.
    return std::nullopt;
}

}  // namespace slewline_host
