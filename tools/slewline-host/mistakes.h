// The mistakes people make on the command line, told in their own words: read from the words they
// typed and CLI11's own list of each command's options, once CLI11 has refused the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace slewline_host {

// A one-line message for the first mistake among the words after the program's name, naming what
// was typed and what to type instead; nothing when CLI11's own message says it best.
std::optional<std::string> DiagnoseMistake(const CLI::App& app, const std::vector<std::string>& words);

// The characters of UTF-8 text, as a person counts them: "−108" has 4.
std::size_t Characters(const std::string& text);

// A value as it goes into a message: whole when short, else its start and its length, so that a
// 5,000-character label does not fill the screen. Cut and counted in UTF-8 characters.
std::string Shortened(const std::string& value);

// The name of the list that the one typed means: the same but for case, or a slip of the keyboard.
std::optional<std::string> NearestName(const std::string& typed, const std::vector<std::string>& names);

// "did you mean ...?" for a menu label typed almost right: in other case, with spaces missing or
// doubled, the number alone, or a look-alike dash (named as such) for the minus sign.
std::optional<std::string> SuggestLabel(const std::string& typed, const std::vector<std::string>& labels);

// The message for a first word that is no command, with the nearest command if one is close.
std::optional<std::string> UnknownFirstWord(const CLI::App& app, const std::vector<std::string>& words);

// The message for a flag typed with a value ("--list=0"): a flag takes none, and the option
// library would read the value as true or false.
std::optional<std::string> FlagGivenValue(const CLI::App& app, const std::vector<std::string>& words);

// A message with every word of more than 60 characters (a path, a value) cut as Shortened cuts
// it, so that no part of a refusal fills the screen.
std::string WithLongWordsCut(const std::string& message);

// The option of the command whose name is closest to the one typed, when one is close enough to be
// a slip of the keyboard ("--chose" for "--choose").
std::optional<std::string> NearestOption(const CLI::App& command, const std::string& typed);

}  // namespace slewline_host
