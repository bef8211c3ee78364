// The texts of --help: what each command does, beyond the list of its options.
#pragma once

namespace slewline_host {

inline constexpr const char* kProgramDescription = "Runs the Slewline plug-in inside a simulated drawing host.";

inline constexpr const char* kAngles =
    "Angles: positive angles turn text clockwise on the page, so \"Slewline 90\" reads downward\n"
    "and \"Slewline -90\" upward. The orientation replaces a text's old scale and skew: a\n"
    "stretched or slanted text comes out at its plain size, only turned.\n";

inline constexpr const char* kProgramFooter =
    "Calls counted by --fail start at the message the command is about: \"Startup\" for menu\n"
    "and demo, the chosen item for run, \"About\" for about.\n"
    "Outputs are written whole or not at all, and only once every path has been checked.\n"
    "Help for a command: slewline-host run --help.\n"
    "Exit status: 0 done, 1 the plug-in returned a failure code, 2 bad input (one line naming\n"
    "the file and the place).\n";

inline constexpr const char* kMenuDescription =
    "Sends \"Startup\", prints the menu the plug-in built as a tree (each item's label, name and\n"
    "automatic-update registration), then sends \"Shutdown\".";

inline constexpr const char* kRunDescription =
    "Loads the JSON document DOC, selects (--select; default: the document's own selection),\n"
    "starts the plug-in, chooses the menu item LABEL, prints each object's matrix and selection\n"
    "before and after, and writes the resulting document (--out) and a picture of before and\n"
    "after (--svg). --out may name DOC itself, an update in place.";

inline constexpr const char* kPictureLegend =
    "The picture uses the page's coordinates, y up: each text's box (blue when selected, grey\n"
    "when not, dashed when its path has a child), its baseline in red and its origin as a red\n"
    "dot with its id.";

inline constexpr const char* kAboutDescription =
    "Sends the About request and prints the dialog as the host built it from the plug-in's\n"
    "template: caption, items and their texts. --svg draws it, the About picture included.";

inline constexpr const char* kDemoDescription =
    "Builds a document of nine texts and one object of each kind the command leaves alone,\n"
    "chooses each angle with its own text selected, and draws before and after into demo.svg\n"
    "(or FILE).";

}  // namespace slewline_host
