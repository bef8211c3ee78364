#include "checks/rules.h"

namespace checks {

const std::vector<Rule>& Rules()
{
    static const std::vector<Rule> rules = {
        // The module itself.
        {"module-load", "The module loads and exports its entry point PluginMain.",
         "messages.h: \"The entry point, exported by this name (kPluginEntryName in resources.h)\""},
        {"property-list", "The property list is there and names the interface version and the entry point.",
         "resources.h: \"The plug-in property list: resource type \\\"PIPL\\\", id kPiplResourceId\""},
        // How a message ends.
        {"crash", "No message crashes the process.", "messages.h: \"Nothing unwinds across the boundary\""},
        {"hang", "Every message returns within the timeout.", "messages.h: \"One call at a time\""},
        {"exit", "No message ends the process (exit, abort, an escaping exception).",
         "messages.h: \"The plug-in raises none into the host.\""},
        // The boundary's discipline.
        {"suite-release", "Every suite acquired is released once before the message returns.",
         "messages.h: \"gives each successful acquisition back once at its end, before returning\""},
        {"suite-unheld", "No suite is released that is not held.",
         "suites.h, ReleaseSuite: \"once for each successful acquisition\""},
        {"block-free", "Shutdown frees every block the module allocated.",
         "messages.h: \"Shutdown\" frees the globals block; suites.h, FreeBlock: \"[Shutdown] for the globals block\""},
        {"block-unknown", "Only blocks the host gave out are freed.",
         "suites.h, AllocateBlock: \"stays valid ... until FreeBlock\""},
        {"handle-dispose", "Every selection handle is given back to DisposeHandle before the message returns.",
         "suites.h, GetSelectedArt: \"gives every non-null handle it got to MdMemorySuite.DisposeHandle before "
         "the message returns\""},
        {"handle-unknown", "Only handles the host handed out are disposed.",
         "suites.h, DisposeHandle: \"for the selection handle GetSelectedArt handed out\""},
        {"placeholder", "No placeholder position of a suite table is called.",
         "suites.h: \"positions without a function here are placeholders the plug-in never calls\""},
        {"outside-message", "The host is called only while a message is running.",
         "messages.h: the tags of every suite function name the messages it is called in"},
        {"art-unknown", "Only art the host handed out is passed back.",
         "messages.h: \"it passes them back to the host and compares them for equality\""},
        {"alert-success", "The error alert is shown for a failure only.",
         "suites.h, ErrorAlert: \"when an acquisition failed after this suite was acquired\""},
        {"error-dialog-success", "The Error dialog is shown for a failure only.",
         "messages.h: \"Before returning any failure ... the plug-in shows its Error dialog\""},
        {"dialog-template", "Every dialog the module runs is a template its resources hold, and it decodes.",
         "suites.h, Modal: \"build the dialog from the module's dialog template dialogId\""},
        {"host", "The host itself did not fail while it served the module (a fault of the checker).",
         "messages.h: \"it catches everything and returns a failure code instead\""},
        // What each message does.
        {"result", "A message returns the code of the first failed call whose failure is its result, otherwise 0.",
         "messages.h: \"the code of the first host call that failed among those whose failure is the message's "
         "result ... a failure of any other call changes nothing and is not returned\""},
        {"globals", "The globals word is written by Unload and cleared by Shutdown, and by no other message.",
         "messages.h, HostMessage.globals: \"no other message reads or writes it\""},
        {"message-unknown",
         "An unknown caller or selector, and AI Go for no angle item, is answered with 0 and "
         "nothing is done.",
         "messages.h: \"Any other caller, or any other selector of these callers, is answered with 0\"; "
         "MenuMessage: \"null or any other value: nothing is done and the result is 0\""},
        {"about-dialog", "About runs the About dialog.", "messages.h: \"About\" runs the About dialog (Modal)"},
        {"menu-items", "Startup adds the \"Slewline\" item, its submenu and one item per label of the angle list.",
         "suites.h, AddMenuItem: \"once for the \\\"Slewline\\\" item ... then once per angle item in the group "
         "\\\"Slewline\\\": kAngleItemCount of them, in menu order\""},
        {"menu-text", "Each item's text is its name.",
         "suites.h, AddMenuItem: \"an angle item's name is its label and its text the same bytes\""},
        {"menu-update", "Each angle item is registered for automatic updates with (1, 0, 0, 0x10000, 0, 0, 0).",
         "suites.h, UpdateMenuItemAutomatically: \"after each angle item is added, with (1, 0, 0, 0x10000, 0, 0, "
         "0)\""},
        {"menu-command", "The module adds at least one command item, so that its commands can be run.",
         "resources.h: \"one per angle item in menu order\""},
        {"index-string",
         "Strings are read from the lists the contract names, with its maxLength, within the "
         "buffer.",
         "resources.h: \"maxLength is kCountedStringMax (255) for labels and keys ... and kErrorMessageMaxLength "
         "for the message\""},
        {"command-scope",
         "A command changes only the text paths with no child of selected text art, and the "
         "selection.",
         "suites.h, GetArtType: \"some other art, which the plug-in leaves deselected and otherwise alone\"; "
         "GetArtFirstChild: \"a path with a child is left alone\""},
        {"command-calls",
         "A command reads text paths of text objects only, and matrices of paths with no child "
         "only.",
         "suites.h, GetTextPath: \"for each selected text object\"; GetTextMatrix: \"for a text path with no "
         "child\""},
        {"command-matrix", "A command writes its item's row of the angle table and keeps tx and ty bit for bit.",
         "suites.h, SetTextMatrix: \"a, b, c and d replaced by the chosen item's row of the angle table "
         "(resources.h) and tx, ty as read, bit for bit\""},
        {"command-selection",
         "After a command that succeeds, exactly the objects it oriented are selected, and "
         "it oriented every selected text whose path has no child.",
         "suites.h, SetArtUserAttr: \"after a command that succeeds, exactly the objects whose orientation it "
         "set are selected\""},
        {"art-unchanged", "Messages other than AI Go change no art.",
         "suites.h: the art suites are called in [AI Go] only"},
        {"heap-growth", "The module's heap does not grow with every message.",
         "messages.h: \"the block is host memory\"; every message frees what it allocates"},
    };
    return rules;
}

const Rule* FindRule(std::string_view id)
{
    for (const Rule& rule : Rules()) {
        if (id == rule.id) return &rule;
    }
    return nullptr;
}

}  // namespace checks
