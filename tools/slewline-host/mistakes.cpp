#include "tools/slewline-host/mistakes.h"

#include <algorithm>

#include "tools/slewline-host/options.h"

namespace slewline_host {

namespace {

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
std::size_t Distance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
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
    return app.get_subcommands([](const CLI::App*) { return true; });
}

// The option a word names ("--out", "--out=x", "-h"), or null.
const CLI::Option* FindOption(const CLI::App& command, const std::string& word)
{
    const std::string name = word.substr(0, word.find('='));
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional()) continue;
        for (const std::string& lname : option->get_lnames())
            if (name == "--" + lname) return option;
        for (const std::string& sname : option->get_snames())
            if (name == "-" + sname) return option;
    }
    return nullptr;
}

std::string OptionList(const CLI::App& command)
{
    std::string list;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional() || option->get_lnames().empty()) continue;
        list += (list.empty() ? "--" : ", --") + option->get_lnames().front();
    }
    return list;
}

bool IsLabel(const std::string& text)
{
    const auto& labels = AngleLabels();
    return std::find(labels.begin(), labels.end(), text) != labels.end();
}

std::string UnknownOption(const CLI::App& app, const CLI::App& command, const std::string& word)
{
    const std::string name = word.substr(0, word.find('='));
    const std::string where = command.get_name().empty() ? "" : " for " + command.get_name();
    std::vector<std::string> owners;
    for (const CLI::App* other : Commands(app)) {
        if (other != &command && FindOption(*other, name) != nullptr) owners.push_back(other->get_name());
    }
    if (!owners.empty()) {
        std::string list;
        for (std::size_t k = 0; k < owners.size(); ++k)
            list += (k == 0 ? "" : k + 1 == owners.size() ? " and " : ", ") + owners[k];
        if (&command == &app)
            return name + " is an option of " + list + ": the command comes first, slewline-host " + owners[0] +
                   " ... " + name;
        return name + " is an option of " + list + ", not of " + command.get_name();
    }
    if (std::optional<std::string> nearest = NearestOption(command, name))
        return "unknown option \"" + name + "\"" + where + "; did you mean " + *nearest + "?";
    return "unknown option \"" + name + "\"" + where + "; its options are " + OptionList(command);
}

std::string UnknownCommand(const CLI::App& app, const std::string& word)
{
    std::string list;
    std::optional<std::string> nearest;
    const std::vector<const CLI::App*> commands = Commands(app);
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const std::string& name = commands[k]->get_name();
        list += (k == 0 ? "" : k + 1 == commands.size() ? " and " : ", ") + name;
        const std::size_t distance = Distance(word, name);
        if (!nearest && IsSlip(distance, std::max(word.size(), name.size()))) nearest = name;
    }
    return "unknown command \"" + word + "\"; " + (nearest ? "did you mean " + *nearest + "? The" : "the") +
           " commands are " + list;
}

std::string UnexpectedWord(const CLI::App& command, const std::string& word)
{
    if (command.get_name().empty())
        return "unexpected word \"" + word + "\": the first word is the command, one of menu, run, about and demo";
    if (command.get_name() == "run") return "unexpected word \"" + word + "\": run takes one document, DOC";
    return "unexpected word \"" + word + "\": " + command.get_name() + " takes no words, only options";
}

}  // namespace

std::optional<std::string> NearestOption(const CLI::App& command, const std::string& typed)
{
    std::string bare = typed;
    bare.erase(0, bare.find_first_not_of('-'));
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional()) continue;
        for (const std::string& lname : option->get_lnames()) {
            const std::size_t distance = Distance(bare, lname);
            if (!IsSlip(distance, lname.size())) continue;
            if (!best || distance < bestDistance) {
                best = "--" + lname;
                bestDistance = distance;
            }
        }
    }
    return best;
}

std::optional<std::string> DiagnoseMistake(const CLI::App& app, const std::vector<std::string>& words)
{
    const CLI::App* command = &app;
    std::size_t i = 0;
    for (const CLI::App* candidate : Commands(app)) {
        if (!words.empty() && words[0] == candidate->get_name()) {
            command = candidate;
            i = 1;
        }
    }
    if (command == &app && !words.empty() && !words[0].starts_with('-')) return UnknownCommand(app, words[0]);
    const std::size_t wordsTaken = command->get_name() == "run" ? 1 : 0;
    std::size_t positional = 0;
    bool optionsEnded = false;
    for (; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            const CLI::Option* option = FindOption(*command, word);
            if (option == nullptr) return UnknownOption(app, *command, word);
            if (option->get_type_size_max() == 0 || word.find('=') != std::string::npos || i + 1 >= words.size())
                continue;
            const std::string& value = words[++i];
            // A label typed without its quotes arrives as two words.
            if (option->get_lnames().front() == "choose" && !IsLabel(value) && i + 1 < words.size() &&
                IsLabel(value + " " + words[i + 1])) {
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
    return std::nullopt;
}

}  // namespace slewline_host
