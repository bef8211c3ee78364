/*
 * Holds the table of rules that a finding can be measured against, and looks a rule up by its id.
 * Each row ties a short id to a sentence saying what must hold, the contract header it comes from
 * and the words of that header that bear it out. Rules builds the table at its first call and
 * hands out the same one from then on; FindRule walks it from the top and returns a pointer into
 * it. The table is the only shared state and does not change once built, so the two functions can
 * be called in any order.
 */
#include "checks/rules.h"

namespace checks {

// The fields of a row are matched by position: id, sentence, header, quoted words. Two of them
// swapped can still compile. Neighbouring string literals are joined with nothing between them, so
// a sentence split over two lines needs its space at the end of the first piece, as in "an
// exception that escapes " before "PluginMain)."; a comma left out between two fields joins them
// in the same way. Some rows quote the same passage: the words of "suite-unheld" are the beginning
// of those of "release-order", so rewording that passage in suites.h touches both.
const std::vector<Rule>& Rules()
{
    // Each rule's words are quoted from its header as they stand there (tests/docs checks them).
    static const std::vector<Rule> rules = {
        // The module itself.
        {"module-load", "The module loads and exports its entry point PluginMain.", "messages.h",
         "The entry point, exported by this name (kPluginEntryName in resources.h)."},
        {"property-list",
         "The property list is there, in version 1, and names the interface version and the entry point.",
         "resources.h", "The plug-in property list: resource type \"PIPL\", id kPiplResourceId"},
        // How a message ends.
        {"crash", "Neither the module's load nor any message crashes the process.", "messages.h",
         "returns from every call"},
        {"exit",
         "Neither the module's load nor any message ends the process (exit, abort, an exception that escapes "
         "PluginMain).",
         "messages.h", "it never ends the process"},
        {"hang", "The module's load and every message return within the timeout.", "messages.h",
         "never waits for anything"},
        // The boundary's discipline.
        {"suite-release", "Every suite acquired is released once before the message returns.", "messages.h",
         "gives each successful acquisition back once at its end, before returning"},
        {"acquire-order", "A message acquires every suite of the list, in its order, until one fails.", "suites.h",
         "Every suite the plug-in acquires, in the order it acquires them at the start of a message"},
        {"release-order", "A message gives its suites back in the order of the list.", "suites.h",
         "at its end, once for each successful acquisition, in the order of the list"},
        {"release-stop",
         "When a release fails, the message gives nothing more back; what it kept is given back only by the next "
         "message, when its acquisition fails before reaching it.",
         "suites.h",
         "when the message's release fails, the plug-in stops releasing and keeps the suites not yet given back"},
        {"acquire-failure",
         "After a failed acquisition the message acquires nothing further and runs no handler: it shows the "
         "failure and gives back what it holds.",
         "suites.h", "acquires nothing further, runs no handler"},
        {"null-table", "A suite whose acquisition answered a null table is given back at once.", "suites.h",
         "A success with a null table is given back at once (ReleaseSuite)"},
        {"self", "Every call that takes the plug-in's reference is passed the one the host passes in every message.",
         "messages.h", "The plug-in passes it back to AddMenuItem, GetIndexString and Modal"},
        {"shutdown-blocks", "Shutdown, its suites acquired, acquires the blocks suite once more for itself.",
         "suites.h", "[Shutdown] once more for kSPBlocksSuite"},
        {"acquire-alert",
         "A failed acquisition after the alerts suite is held, a null table among them, is shown by the alert, in the "
         "contract's words, unless its code is a silent one; Shutdown's own acquisition shows none.",
         "suites.h", "the plug-in shows the failure with ErrorAlert when it already holds kADMBasicSuite"},
        {"no-message",
         "A message with no record, or a null basic suite, is answered with kNoMessageRecord and does "
         "nothing else.",
         "messages.h",
         "The plug-in answers a null basic (or a null message) with kNoMessageRecord and does nothing else."},
        {"dialog-init", "A dialog's init procedure returns 0.", "messages.h", "The plug-in always returns 0"},
        {"message-access", "An \"SP Access\" message acquires no suite and calls nothing but IsEqual.", "messages.h",
         "Caller kSPAccessCaller: the plug-in holds no suite and shows no dialog."},
        {"is-equal", "IsEqual's first string is the caller or the selector the host passed.", "suites.h",
         "a is always the string the host passed to PluginMain (its caller or selector)"},
        {"is-equal-order",
         "A message is recognised by IsEqual in the contract's order: the caller with \"SP Access\" before any "
         "suite is acquired, the other comparisons after the suites are, each list up to its first equal string.",
         "suites.h", "to recognise the message, in this order"},
        {"call-moment", "Each function is called only in the messages and dialogs its tags name.", "suites.h",
         "Each function's comment starts with the messages it is called in, as tags"},
        {"suite-unheld", "No suite is released that is not held.", "suites.h",
         "at its end, once for each successful acquisition"},
        {"block-free", "Shutdown frees every block the module allocated.", "messages.h",
         "frees the globals block, clears HostMessage.globals"},
        {"block-after-free", "A block is not used after it went to FreeBlock.", "suites.h",
         "the plug-in never uses the block again"},
        {"block-unknown", "Only a block the host gave out is freed, and only once.", "suites.h",
         "[Shutdown] for the globals block. The result is not used"},
        {"handle-dispose", "Every selection handle is given back to DisposeHandle before the message returns.",
         "suites.h", "the plug-in gives each handle back exactly once, on success and on failure alike"},
        {"handle-unknown", "Only the handles the host handed out are disposed.", "suites.h",
         "for the selection handle GetSelectedArt handed out"},
        {"suite-after-release", "No function is called through a suite table after its release.", "suites.h",
         "The plug-in calls no function of a suite it has given back."},
        {"block-overrun", "Nothing is written past the end of a block.", "suites.h",
         "uses the size bytes it asked for and no more"},
        {"array-overrun", "Nothing is written into or past a selection array.", "suites.h",
         "it reads the first *count entries of the array and writes none"},
        {"array-moved", "A selection array is reached through its handle at each use, since the host may move it.",
         "suites.h", "host may move the array at any later call"},
        {"array-after-failure", "A selection array is read only after a query that succeeded.", "suites.h",
         "array only after a success"},
        {"handle-after-dispose", "A selection array is not used after its handle went to DisposeHandle.", "suites.h",
         "and never uses it again"},
        {"basic-after-message", "The basic suite a message passes is used only during that message.", "messages.h",
         "The basic suite; it must stay valid during the call."},
        {"thread", "The host is called only from the thread that sent the message.", "messages.h",
         "from the thread that made it"},
        {"placeholder", "No placeholder position of a suite table is called.", "suites.h",
         "positions without a function here are placeholders the plug-in never calls"},
        {"outside-message", "The host is called only while a message is running.", "messages.h",
         "The plug-in calls the host only inside a call the host made to it"},
        {"art-unknown", "Only art the host handed out is passed back.", "messages.h",
         "it passes them back to the host and compares them for equality"},
        {"alert-success", "The error alert is shown for a failure only.", "suites.h",
         "when an acquisition failed after this suite was acquired"},
        {"error-dialog-success", "The Error dialog is shown for a failure only.", "messages.h",
         "before returning any failure but kSilentFailure and kStopFailure, the plug-in shows its Error dialog"},
        {"error-dialog",
         "A failure but the silent ones shows the Error dialog once when the dialog suites are held and its message "
         "can be read, and no other failure shows it.",
         "messages.h",
         "when it holds the dialog suites, which are kADMBasicSuite, kADMDialogSuite and kADMItemSuite, all three"},
        {"dialog-modal",
         "Modal runs the About box in About and the Error dialog for a failure, by the contract's names, with style "
         "0.",
         "suites.h", "name is a C string (\"About Dialog\", \"Error Dialog\") and style is 0"},
        {"dialog-ok",
         "A dialog's init sets a notify procedure on the OK item, which passes the press on to DefaultNotify, so "
         "that OK closes the dialog.",
         "suites.h", "in init, for the OK item"},
        {"error-lookup",
         "The Error dialog's message is looked up by the keys in order, until one matches, a read fails, a key reads "
         "as \"\" or the last key index is passed; then the message after the matching key, or of the last pair read.",
         "resources.h",
         "the plug-in reads the keys in order with maxLength kCountedStringMax until one matches the code"},
        {"error-texts",
         "The Error dialog shows the message read, byte for byte, and the code's text the contract says.",
         "resources.h", "the plug-in sets the texts of kMessageItem (the message) and kCodeItem (the code)"},
        {"dialog-template", "Every dialog the module runs is a template its resources hold, and it decodes.",
         "suites.h", "The host must build the dialog from the module's dialog template dialogId"},
        {"host", "The host itself did not fail while it served the module (a fault of the checker, to report).",
         "messages.h", "it catches everything and returns a failure code instead"},
        // What each message does.
        {"result", "A message returns the code of the first failed call whose failure is its result, otherwise 0.",
         "messages.h", "the code of the first host call that failed among those whose failure is the message's result"},
        {"globals",
         "Unload writes the globals block into the globals word, Reload reads it back, Shutdown clears it, and no "
         "other message writes it.",
         "messages.h",
         "\"Reload\" reads it back, \"Shutdown\" clears it (life cycle 3 says when); no other message reads or "
         "writes it."},
        {"message-unknown",
         "An unknown caller or selector, AI Update, and AI Go for no angle item are answered with 0 and do nothing.",
         "messages.h",
         "Any other caller, or any other selector of these callers, is answered with 0 (or the failure of the "
         "suites' acquisition) and nothing is done."},
        {"art-unchanged", "Messages other than AI Go for an angle item change no art.", "messages.h",
         "No message but \"AI Go\" for one of the plug-in's angle items changes the document."},
        {"about-dialog", "About runs the About dialog.", "messages.h", "runs the About dialog (Modal); returns 0"},
        {"menu-items",
         "Startup adds the \"Slewline\" item, then its submenu, then one item per label of the angle list into it, "
         "each call naming only what is there.",
         "suites.h",
         "once for the \"Slewline\" item in the host's group \"Type Plugins2\", then once per angle item in the "
         "group \"Slewline\": kAngleItemCount of them, in menu order"},
        {"menu-labels", "Startup adds each angle item right after reading its label, and reads the labels in order.",
         "suites.h", "each added after its label is read and before the next label is read"},
        {"menu-text", "Each item's text is its name.", "suites.h",
         "an angle item's name is its label and its text the same bytes as a counted string"},
        {"menu-update", "Each angle item is registered for automatic updates with (1, 0, 0, 0x10000, 0, 0, 0).",
         "suites.h", "after each angle item is added, with (1, 0, 0, 0x10000, 0, 0, 0)"},
        {"menu-failed-item", "An item whose AddMenuItem failed is never passed to the host.", "suites.h",
         "what *item holds is no item of the plug-in's: it never passes it to the"},
        {"menu-command", "Startup adds the angle items, so that the commands can be run.", "resources.h",
         "one per angle item in menu order"},
        {"index-string", "Strings are read from the lists the contract names, with its maxLength, within the buffer.",
         "resources.h",
         "maxLength is kCountedStringMax (255) for labels and keys, which become counted strings, and "
         "kErrorMessageMaxLength for the message."},
        {"command-scope", "A command changes only the selection and the text paths with no child of selected texts.",
         "suites.h", "any other value is some other art, which the plug-in leaves deselected and otherwise alone"},
        {"command-calls", "A command reads the text paths of texts only, and the matrices of paths with no child only.",
         "suites.h", "a path with a child is left alone (its object deselected)"},
        {"command-matrix", "A command writes its item's row of the angle table and keeps tx and ty bit for bit.",
         "suites.h",
         "a, b, c and d replaced by the chosen item's row of the angle table (resources.h) and tx, ty as read, bit "
         "for bit"},
        {"command-selection",
         "After a command that succeeds, exactly the objects it oriented are selected, and it oriented every selected "
         "text whose path has no child.",
         "suites.h", "So after a command that succeeds, exactly the objects whose orientation it set are selected"},
        {"selection-once", "A command asks for the selection once.", "suites.h",
         "[AI Go] for one of the plug-in's angle items, once."},
        {"command-order",
         "A command deselects each selected object (value 0), in the selection's order, before it calls anything else "
         "for it, and selects it again with value 1.",
         "suites.h", "[AI Go] for each selected object in the selection's order: first to deselect it (value 0)"},
        {"command-failure",
         "A command that fails ends at once: the failing object stays deselected when its deselection succeeded, and "
         "those after it are untouched, still selected.",
         "suites.h", "A failure of any call of the command but DisposeHandle is its result and ends it at once"},
        {"heap-growth", "The module's memory does not grow with every message.", "messages.h",
         "the plug-in's memory does not grow from one message to the next"},
    };
    // Returned by reference because FindRule gives out addresses of its rows; with a copy returned
    // here, those would point into a vector that is gone when the loop ends. The vector is const,
    // so no row moves after it is built, and pointers stay good until static objects are destroyed
    // at program exit. The language builds a local static once even when several threads make the
    // first call together, the others waiting for it. Rows also qualify one another:
    // "release-stop" says what becomes of "suite-release" after a failed release, and
    // "acquire-failure" what follows when the sequence of "acquire-order" breaks off.
    return rules;
}

// Compares id with each row's in table order and stops at the first that is equal.
// FindRule("hang") passes "module-load", "property-list", "crash" and "exit", then returns the
// address of the fifth row. The caller does not own the row and must not delete it. The search is
// linear, which suits a table of this size; its cost grows with the position of the row, and an
// unknown id costs a pass over the whole table.
const Rule* FindRule(std::string_view id)
{
    // The loop variable must stay a reference: as a copy, its address would be that of a local
    // that ends with the iteration, not of the row in the table. The first call to Rules may
    // happen here, in which case the table is built before the walk begins.
    for (const Rule& rule : Rules()) {
        // The whole id must match, letter case included: "release" finds neither "release-order"
        // nor "release-stop". The ids in the table are all different, and have to stay so, because
        // a second row with the same id would never be reached from here.
        if (id == rule.id) return &rule;
    }
    // Null is the answer for an id that no row has, such as a misspelt or an empty one, so a
    // caller has to test the result before it reads a field through it. Renaming a row's id has
    // the same effect on code that still asks for the old one: it compiles as before and gets null
    // at run time.
    return nullptr;
}

}  // namespace checks
