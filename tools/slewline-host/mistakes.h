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

// The option of the command whose name is closest to the one typed, when one is close enough to be
// a slip of the keyboard ("--chose" for "--choose").
std::optional<std::string> NearestOption(const CLI::App& command, const std::string& typed);

}  // namespace slewline_host
