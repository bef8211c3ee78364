// The texts of --help: what each command does, beyond the list of its options. Each command's help
// holds what applies to it, and its exit status.
#pragma once

namespace slewline_host {

// Ends without a line break, as do the check, menu, run, about and demo descriptions, while the
// other texts in this header end with one. Whatever is joined after this text needs its own break,
// so keep each ending as it is when editing.
inline constexpr const char* kProgramDescription = "Runs the Slewline plug-in inside a simulated drawing host.";

// Statuses 0 and 1 are what the commands return; 2 is what main returns after it prints the
// message of a caught exception. A command with a further status, as replay has with 3, needs a
// mention here as well as in its own text.
inline constexpr const char* kProgramFooter =
    "Start with: slewline-host demo (a picture of every angle), then slewline-host run --help.\n"
    "Help for a command: slewline-host COMMAND --help.\n"
    "Exit status: 0 done, 1 the plug-in returned a failure code, 2 a mistake on the command\n"
    "line or bad input (one line on standard error, and nothing written); check and replay say\n"
    "more in their own help (replay's 3: a log from which nothing can be concluded).\n";

// With y up, clockwise is the negative mathematical direction: at 90 a baseline along (1, 0) ends
// up along (0, -1), down the page. Because the turn replaces the old matrix part, choosing 45
// twice leaves a text at 45, not at 90.
inline constexpr const char* kAngles =
    "Angles: positive angles turn text clockwise on the page, so \"Slewline 90\" reads downward\n"
    "and \"Slewline -90\" upward. The orientation replaces a text's old scale and skew: a\n"
    "stretched or slanted text comes out at its plain size, only turned.\n";

// SVG's own y axis runs down, so the legend has to say which way is up. Read it with kAngles: a
// text turned by 90 shows its red baseline running down from the dot.
inline constexpr const char* kPictureLegend =
    "The picture uses the page's coordinates, y up: each text's box (blue when selected, grey\n"
    "when not, dashed when its path has a child), its baseline in red and its origin as a red\n"
    "dot with its id.\n";

// What exit status 1 leaves on disk, for the commands that write outputs.
inline constexpr const char* kOutputsExitStatus =
    "Outputs are written whole or not at all, once every path has been checked.\n"
    "Exit status: 0 done; 1 the plug-in returned a failure code, and the outputs are still\n"
    "written: they hold the document as the host holds it after the failure (what the plug-in\n"
    "changed before it failed stays changed, as in the drawing host); 2 a mistake on the command\n"
    "line or bad input (one line on standard error, and nothing written).\n";

// Says nothing of files, since menu writes none. A module that does not load reaches main as
// simhost::LoadError and becomes status 2, so it is never confused with a failure code of the
// plug-in.
inline constexpr const char* kMenuExitStatus =
    "Exit status: 0 done, 1 the plug-in returned a failure code, 2 a mistake on the command\n"
    "line or a module that does not load (one line on standard error).\n";

// Two different checks share this text. Plain replay judges the module, with the log as the truth;
// --against-contract judges the host answers inside the log, with the contract as the truth.
inline constexpr const char* kReplayDescription =
    "Replays a session the recording proxy (Slewline-record) wrote: plays the host's side of the\n"
    "log against the plug-in module (the one beside this program, or --plugin), answering each\n"
    "call with the log's answer, and reports the first place where the module's calls differ from\n"
    "the log's: the message, the call, what the log has and what the module did. With\n"
    "--against-contract, reads the log's host answers against what the contract says a host must do\n"
    "instead: a line for every breach, and a note for what is unusual but allowed (--list-rules\n"
    "prints the rules, each with the contract's words for it).\n";

// Status 3 keeps an unusable log apart from a log without differences, which a script would
// otherwise read as 0. main passes on a status above 1 even when standard output could not be
// written, so 3 is not turned into 2.
inline constexpr const char* kReplayExitStatus =
    "Exit status: 0 no difference in the log's messages (up to the log's end, when it is cut\n"
    "short: said so), or against the contract no breach (notes alone leave it 0); 1 a difference,\n"
    "or a breach of the contract; 2 a mistake on the command line, a file that is no session log, a\n"
    "line that breaks the format or holds a value outside its type, or a module that does not load\n"
    "(one line on standard error); 3 nothing to conclude: the log holds no message, or the proxy\n"
    "noted that the recording is not whole (its notes are printed, each with its line).\n";

// The levels add up: 2 runs what 1 runs and more, and 3 adds to 2. Moving a scenario to another
// level, or changing the default, means changing this text.
inline constexpr const char* kCheckDescription =
    "Checks a plug-in module of this host's interface (the one beside this program, or --plugin)\n"
    "against every rule of the contract (--list-rules): runs it through a fixed list of scenarios\n"
    "(--list), in processes of their own, and prints a line per scenario (PASS, or FAIL and each rule\n"
    "broken), then a summary. --level 1 checks the module, its life cycle, its menu and commands on a\n"
    "small document, unknown messages and the About box; --level 2 (the default) also fails every\n"
    "host call of every scenario once; --level 3 also fails each with \"S!Fd\" and \"STOP\", fails\n"
    "two calls in a row, and answers as hostile hosts do.";
// Opens with the rules on which options may stand together, because they hold for the whole
// command; the statuses follow. With --foreground, 0 and 1 speak of a single scenario instead of
// the list.
inline constexpr const char* kCheckExitStatus =
    "--list uses --only and --skip alone, --list-rules no other option, --foreground --plugin alone.\n"
    "Exit status: 0 every scenario passed, 1 a scenario failed, 2 a mistake on the command line or\n"
    "a module file that was refused (one line on standard error); --foreground the same, of its\n"
    "one scenario.\n";

inline constexpr const char* kMenuDescription =
    "Sends \"Startup\", prints the menu the plug-in built as a tree (each item's label, name and\n"
    "automatic-update registration), then sends \"Shutdown\".";
// The starting message matters because a count means a different call in each command: here and in
// demo the calls made while the plug-in starts are counted, in run they are not.
inline constexpr const char* kMenuFooter = "Calls counted by --fail start at \"Startup\".\n";

// An update in place is possible because an output is written whole or not at all, as
// kOutputsExitStatus says: a failure before the writing leaves DOC as it was.
inline constexpr const char* kRunDescription =
    "Loads the JSON document DOC, selects (--select; default: the document's own selection),\n"
    "starts the plug-in, chooses the menu item LABEL (in quotes: --choose \"Slewline 45\"), prints\n"
    "each object's matrix and selection before and after and a summary line (a document of more\n"
    "than 20 objects the summary alone, unless --objects), and writes the resulting document\n"
    "(--out) and a picture of before and after (--svg). --out may name DOC itself, an update in\n"
    "place.";
// run also starts the plug-in, but those calls come before the count begins. The first call
// counted is the first one made while the chosen item is handled.
inline constexpr const char* kRunFooter = "Calls counted by --fail start at the chosen item's \"AI Go\" message.\n";

inline constexpr const char* kAboutDescription =
    "Sends the About request and prints the dialog as the host built it from the plug-in's\n"
    "template: caption, items and their texts. --svg draws it, the About picture included.";
// A dialog can fail to show without About reporting it. The status follows the plug-in's answer
// alone, so a caller who needs to know whether the box was shown must read the output.
inline constexpr const char* kAboutFooter =
    "Calls counted by --fail start at \"About\". The exit status is what About returned: a box the\n"
    "host did not show (--fail Modal) while About returned 0 is said on a line of its own, with 0.\n";

// What exit status 1 leaves on disk, for the commands that write a picture alone.
inline constexpr const char* kPictureExitStatus =
    "The picture is written whole or not at all, once its path has been checked.\n"
    "Exit status: 0 done; 1 the plug-in returned a failure code (the picture is still written,\n"
    "showing what the plug-in showed); 2 a mistake on the command line or bad input (one line\n"
    "on standard error, and nothing written).\n";

// The four are the kinds in the parentheses, so adding a kind changes the number in both places.
// Each angle has a run of its own: the picture gathers the texts from several runs and is not one
// document's state.
inline constexpr const char* kDemoDescription =
    "Builds a document of one text per angle item and one object of each kind the command does\n"
    "not turn (a path, a group, a text whose path has a child, a text without a path), chooses\n"
    "each angle with its own text and those four selected, and draws each text as its own run\n"
    "found it and left it into demo.svg (or FILE): the command turns the text and deselects the\n"
    "four.";
inline constexpr const char* kDemoFooter = "Calls counted by --fail start at \"Startup\".\n";

}  // namespace slewline_host
