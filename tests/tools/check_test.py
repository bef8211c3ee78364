#!/usr/bin/python3
"""slewline-host check as a plug-in author runs it: the project's plug-in passes every level, and each
module of tests/check/ that is wrong on purpose is reported by the scenario and the finding its fault
must give, with exit status 1; the report for other tools; the refusals with exit status 2.

Usage: check_test.py BUILD_DIR [--wine] [--plugin-only]
With --wine: slewline-host.exe and the DLLs under Wine. With --plugin-only (a build that makes no
faulty modules): the plug-in's own check alone."""
import json
from xml.etree import ElementTree
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from angle_list import angle_labels  # noqa: E402
from suite_list import suite_rows  # noqa: E402

# The contract's suites and angle items, which the reports count and name.
SUITES = suite_rows()
ANGLES = len(angle_labels())
BUILD = pathlib.Path(sys.argv[1]).resolve()
WINE = "--wine" in sys.argv[2:]
HOST = [shutil.which("wine") or "wine", str(BUILD / "slewline-host.exe")] if WINE else [str(BUILD / "slewline-host")]
SUFFIX = ".aip" if WINE else ".so"
FAULTY = BUILD / "faulty"
PLUGIN_ONLY = "--plugin-only" in sys.argv[2:]


def check(*args):
    result = subprocess.run([*HOST, "check", *args], capture_output=True, timeout=600)
    # The Windows build writes its lines with CR LF.
    result.stdout = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def run_ids(stdout):
    """The scenario ids of a report's lines, in the order they ran."""
    return [line.rsplit("  (", 1)[1].split(", ")[0] for line in stdout.splitlines()
            if line.startswith(("PASS  ", "FAIL  "))]


def checks_at(module, level):
    """The scenario ids a check of the module runs at the level, as --list gives them."""
    listed = subprocess.run([*HOST, "check", "--list"], capture_output=True, text=True, check=True).stdout
    return [row.split("\t")[0] for row in listed.splitlines() if row.split("\t")[1] <= level]


def faulty(name):
    return str(FAULTY / (name + (".dll" if WINE else ".so")))


# Each faulty module: the level it is checked at, extra options, then what the report must hold: the
# scenario's id, the rule of a finding under its FAIL line, and words of that finding. Every module
# is built as a DLL too, but the one whose fault (a hang) costs a timeout in every scenario.
FAULTS = [
    ("keeps_suite", "1", [], [("start", "suite-release",
                               'SP Interface/Startup returned still holding "AI Menu Suite": every suite acquired')]),
    ("derefs_failed_table", "2", [], [("start/fail-once:-108", "crash",
                                       "call 1 (AcquireSuite SP Blocks Suite 2) failing with -108: "
                                       "SP Interface/Startup crashed (")]),
    ("keeps_selection", "1", [], [("every-item", "handle-dispose",
                                   'AI Menu/AI Go for "Turn Slewline 90" returned without giving 1 selection handle(s) back')]),
    ("alert_on_success", "1", [], [("every-item", "alert-success",
                                    'AI Go for "Turn Slewline 90" returned 0 but showed the error alert "All is well."')]),
    ("runs_a_missing_dialog", "1", [], [("about", "dialog-template",
                                         "SP Interface/About: Modal (About Dialog 16057) asked for a dialog template "
                                         "the module's resources do not hold")]),
    ("too_few_items", "1", [], [("start", "menu-items", f"Startup returned 0 having added {ANGLES - 2} angle items")]),
    # Its Startup fails with no fault made, so no command can be chosen.
    ("submenu_last", "1", [], [("start", "menu-items",
                                "SP Interface/Startup called AddMenuItem Turn Slewline 90, which failed with 1380271679 "
                                "('REF?') though no fault was made")]),
    ("text_differs", "1", [], [("start", "menu-text", 'added the item "Turn Slewline 90" with the text "Turn Slewline 90!"')]),
    ("other_list", "1", [], [("start", "index-string", "read string 1 of list 17100 with maxLength 255, a list the "
                                                       "contract does not name"),
                             ("start", "menu-items", "returned 0 having added 0 angle items"),
                             ("start", "menu-command", "returned 0 having added no command item")]),
    ("long_maxlength", "1", [], [("start", "index-string",
                                  "read string 1 of list 17000 with maxLength 300, more than the 256 bytes")]),
    ("no_auto_update", "1", [], [("start", "menu-update", 'did not register the item "Turn Slewline 90" for automatic updates')]),
    ("rewrites_child_path", "1", [], [("every-item", "command-scope",
                                       'changed the matrix of "onPath", which is a text whose path has a child'),
                                      ("every-item", "command-calls",
                                       'called GetTextMatrix for "onPath/path", a text path with a child')]),
    ("treats_all_as_text", "1", [], [("every-item", "command-calls",
                                      'asked for the text path of "path", which is no text')]),
    ("nan_matrix", "1", [], [("every-item", "command-matrix",
                              'into the text path of "text", which read [1 0 0 1 | 10 20]: angle item 1 writes '
                              "[0 -1 1 0 | 10 20]")]),
    ("moves_text", "1", [], [("every-item", "command-matrix", 'wrote [0 -1 1 0 | 11 20] into the text path of "text"')]),
    ("ignores_set_failure", "2", [], [("every-item/fail-once:-108", "result",
                                       "returned 0, but SetTextMatrix text/path failed with -108 and its failure is "
                                       "the message's result")]),
    ("leaves_deselected", "1", [], [("every-item", "command-selection", 'returned 0 but left "text" deselected')]),
    ("unknown_fails", "1", [], [("unknown", "result", "SP Interface/Frobnicate returned -108, but no call")]),
    ("update_fails", "1", [], [("unknown", "result", 'AI Menu/AI Update for "Turn Slewline 90" returned -108')]),
    ("unknown_item_runs", "1", [], [("unknown", "message-unknown",
                                     'AI Menu/AI Go for "Slewline" changed the object "text"')]),
    ("globals_in_go", "1", [], [("reload", "globals", 'AI Go for "Turn Slewline 90" changed the globals word')]),
    ("no_about", "1", [], [("about", "about-dialog", "SP Interface/About returned 0 without running the About dialog")]),
    ("leaks", "1", [], [("repeated", "heap-growth", "KiB per message")]),
    # 4 KiB a command: a few times what the host itself grows by.
    ("leaks_little", "1", [], [("repeated", "heap-growth",
                                'AI Menu/AI Go for "Turn Slewline 90" chosen 64 times more: the heap grew by more '
                                "than 32 KiB (1 KiB per message) in each half of them")]),
    ("writes_past_array", "1", [], [("every-item", "array-overrun",
                                     'AI Go for "Turn Slewline 90": wrote past the end of the selection array GetSelectedArt '
                                     "handed out (5 entries), found at SetArtUserAttr")]),
    ("reads_after_dispose", "1", [], [("every-item", "handle-after-dispose",
                                       'AI Go for "Turn Slewline 90" read the selection handle GetSelectedArt handed out '
                                       "after it went to DisposeHandle (call 19 of AI Menu/AI Go), which made it "
                                       "unreadable: crashed (")]),
    ("caches_array", "3", ["--only", "sequence/hostile:moving-arrays"],
     [("sequence/hostile:moving-arrays", "array-moved",
       'read a selection array the host had moved, through a pointer kept from before the move')]),
    ("reads_disposed_array", "1", [], [("every-item", "handle-after-dispose",
                                        'AI Go for "Turn Slewline 90" read the selection array (5 entries) of a handle after '
                                        "it went to DisposeHandle (call 19 of AI Menu/AI Go), which made it "
                                        "unreadable: crashed (")]),
    ("short_buffer", "1", [], [("start", "index-string",
                                "SP Interface/Startup used as an address a word that GetIndexString (call 20 of SP "
                                "Interface/Startup) wrote past the string, within the maxLength 255 it was passed: "
                                "the buffer is smaller than its maxLength says: crashed (")]),
    ("writes_past_block", "1", [], [("start", "block-overrun",
                                     'SP Interface/Startup: wrote past the end of the block "globals"')]),
    ("keeps_table", "1", [], [("every-item", "suite-after-release",
                               'AI Go for "Turn Slewline 90": called MatchingArtSuite.GetSelectedArt through a suite table '
                               "after its release")]),
    ("calls_from_thread", "1", [], [("start", "thread",
                                     "SP Interface/Startup: 1 suite call(s) came from a thread other than the one the "
                                     "host sent the message from")]),
    ("calls_after_unload", "1", [], [("start", "outside-message",
                                      "after the module was unloaded for good: called IsEqual outside any message")]),
    ("no_error_dialog", "2", [], [("start/fail-once:-108", "error-dialog",
                                   f"call {len(SUITES)} (AcquireSuite {SUITES[-1][1]} {SUITES[-1][2]}) failing with -108: SP Interface/Startup "
                                   "returned -108 holding the dialog suites, with its message read, but showed the "
                                   "Error dialog 0 times")]),
    ("alert_text", "2", [], [("start/fail-once:-108", "acquire-alert",
                              'showed the alert "Could not get ADM Dialog Suite." for the failed AcquireSuite ADM '
                              'Dialog Suite 3, where the contract\'s words are "Error: -108, suite: ADM Dialog Suite, '
                              'version: 3!"')]),
    ("alert_silent", "3", [], [("start/fail-once:S!Fd", "acquire-alert",
                                'showed the alert "Error: 1394689636, suite: ADM Dialog Suite, version: 3!" for the '
                                "failed AcquireSuite ADM Dialog Suite 3, though a silent code is shown by nothing")]),
    ("access_acquires", "1", [], [("reload", "message-access",
                                   'SP Access/Unload called AcquireSuite SP Blocks Suite 2, but an "SP Access" '
                                   "message holds no suite")]),
    ("is_equal_swapped", "1", [], [("start", "is-equal", "passed IsEqual a first string that is not the caller or "
                                                         "the selector the host passed to PluginMain")]),
    ("no_record_is_done", "1", [], [("unknown", "no-message", "AI Menu/AI Go with no message record returned 0, not "
                                                           "1297303359 ('MSG?')")]),
    ("init_fails", "1", [], [("about", "dialog-init",
                              'SP Interface/About: the init procedure of "About Dialog" returned -1, not 0')]),
    ("recognises_first", "1", [], [("start", "is-equal-order",
                                    "SP Interface/Startup called IsEqual SP Interface == SP Interface before the "
                                    'suites were acquired: only the comparison with "SP Access" comes before the '
                                    "acquisition, the others after it")]),
    ("acquires_out_of_order", "1", [], [("start", "acquire-order", "SP Interface/Startup acquired SP Access Suite 3 "
                                                                   "as acquisition 1, where the list has SP Blocks "
                                                                   "Suite")]),
    ("about_named_otherwise", "1", [], [("about", "dialog-modal",
                                         'SP Interface/About called Modal (About Slewline 16050): the About box runs '
                                         'as "About Dialog" 16050')]),
    ("ok_not_passed_on", "1", [], [("about", "dialog-ok",
                                    'SP Interface/About ran "About Dialog", but pressing OK did not close it')]),
    ("message_at_key", "2", [], [("start/fail-once:-108", "error-lookup",
                                  "SP Interface/Startup read string 1 of list 16050 with maxLength 256 for -108, "
                                  "where the lookup reads message 0 with maxLength 256")]),
    ("no_code_text", "2", [], [("start/fail-once:-108", "error-texts",
                                'SP Interface/Startup showed the code\'s text "" in the Error dialog for -108, where '
                                'the contract\'s text is "-108"')]),
    ("code_text_first", "2", [], [("start/fail-once:-108", "error-texts",
                                   'SP Interface/Startup set the code\'s text "-108" in the Error dialog for -108 '
                                   "before its message")]),
    # A host that leaves bytes after the counted text shows a module that reads up to a zero byte.
    ("code_text_cstring", "3", ["--only", "sequence/hostile:number-leftovers"],
     [("sequence/hostile:number-leftovers", "error-texts",
       'showed the code\'s text "-108###########" in the Error dialog for -108, where the contract\'s text is "-108"')]),
    ("releases_backwards", "1", [], [("start", "release-order",
                                      "SP Interface/Startup released ADM Item Suite 4 after ADM Icon Suite 1")]),
    ("reads_labels_first", "1", [], [("start", "menu-labels",
                                      "SP Interface/Startup read label 2 after label 1, whose item it had not added")]),
    ("type_before_deselect", "1", [], [("every-item", "command-order",
                                        'AI Go for "Turn Slewline 90" called GetArtType text before deselecting "text"')]),
    ("goes_on_after_failure", "2", [], [("every-item/fail-once:-108", "command-failure",
                                         'AI Go for "Turn Slewline 90" deselected "path" after SetArtUserAttr text 1 0 failed '
                                         "with -108")]),
    ("shutdown_borrows_blocks", "1", [], [("start", "shutdown-blocks",
                                           "SP Interface/Shutdown did not acquire SP Blocks Suite once more for itself")]),
    ("releases_past_failure", "2", [], [("start/fail-once:-108", "release-stop",
                                         "SP Interface/Startup released SP Access Suite 3 after the release of SP "
                                         "Blocks Suite 2 failed with -108")]),
    ("null_table_kept", "3", [], [("sequence/hostile:null-table", "null-table",
                                   "SP Interface/Startup did not give ADM Icon Suite 1 back at once, though its "
                                   "acquisition answered a null table")]),
    # A null table given back is a failure with kNullSuiteTable, which the alert shows.
    ("null_table_silent", "3", [], [("sequence/hostile:null-table", "acquire-alert",
                                     "SP Interface/Startup showed no alert for the failed AcquireSuite ADM Icon "
                                     'Suite 1, though it held the alerts suite: "Error: 1398098239, suite: ADM Icon '
                                     'Suite, version: 1!"')]),
    ("kept_given_back", "2", [], [("start/fail-once:-108", "release-stop",
                                   "call 44 (ReleaseSuite SP Blocks Suite 2) failing with -108: SP Interface/Shutdown "
                                   "released SP Blocks Suite 2 more often than this message acquired it, giving back "
                                   "a holding kept")]),
    ("deselect_all_first", "2", [], [("every-item/fail-once:-108", "command-failure",
                                      'AI Go for "Turn Slewline 90" deselected "path" after SetArtUserAttr text 1 0 '
                                      "failed with -108: a failure ends the command at once")]),
    ("acquires_after_failure", "2", [], [("start/fail-once:-108", "acquire-failure",
                                          "SP Interface/Startup called AcquireSuite SP Access Suite 3 after AcquireSuite "
                                          "SP Blocks Suite 2 failed")]),
    ("other_self", "1", [], [("about", "self", "SP Interface/About: passed Modal a plug-in reference other than the "
                                               "one the host passes in every message")]),
    ("asks_twice", "1", [], [("every-item", "selection-once",
                              'AI Go for "Turn Slewline 90" asked for the selection more than once')]),
    # The block a Shutdown whose own acquisition failed leaves is the second Shutdown's to free.
    ("shutdown_fail_forgets", "2", [], [("start/fail-once:-108", "block-free",
                                         "call 70 (AcquireSuite SP Blocks Suite 2) failing with -108: SP "
                                         "Interface/Shutdown (sent again) returned 0 but left 1 block(s) allocated")]),
    ("shutdown_own_alert", "2", [], [("start/fail-once:-108", "acquire-alert",
                                      'SP Interface/Shutdown showed the alert "Error: cannot free the globals block!" '
                                      "after its own acquisition AcquireSuite SP Blocks Suite 2 failed")]),
    ("keeps_basic", "3", ["--only", "sequence/hostile:fresh-basic"],
     [("sequence/hostile:fresh-basic", "basic-after-message",
       "used the basic suite of SP Interface/Startup (message 1) after that message returned")]),
    ("dialog_before_dispose", "2", [], [("every-item/fail-once:-108", "error-dialog",
                                         'AI Go for "Turn Slewline 90" showed the Error dialog before its handler '
                                         "ended with DisposeHandle")]),
    ("code_as_int16", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-texts",
       'showed the code\'s text "-25536" in the Error dialog for 40000, where the contract\'s text is "40000"')]),
    ("clears_freed_block", "1", [], [("start", "block-after-free",
                                      'SP Interface/Shutdown used the block "globals" after it went to FreeBlock')]),
    ("converts_every_key", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-lookup",
       'converted the key "!DA": a key that begins with "-" or a digit is a number')]),
    ("reselects_with_minus_one", "1", [], [("every-item", "command-order",
                                            'AI Go for "Turn Slewline 90": passed SetArtUserAttr which 1 and value -1')]),
    ("null_path_passed", "1", [], [("every-item", "art-unknown",
                                    'AI Go for "Turn Slewline 90": passed a null text path, which names no art')]),
    # Its next message leaves out the suites kept: that is all it did, not a failed acquisition.
    ("kept_not_acquired", "2", [], [("start/fail-once:-108", "acquire-order",
                                     "SP Interface/Shutdown acquired 1 of the list's 13 suites, none failing")]),
    ("about_reads_user_data", "1", [], [("about", "call-moment",
                                         "SP Interface/About called GetUserData, which suites.h has called [inside "
                                         "Modal] in the Error dialog's init")]),
    ("reads_failed_selection", "3", ["--only", "sequence/hostile:failing-selection"],
     [("sequence/hostile:failing-selection", "array-after-failure",
       "read the selection array of GetSelectedArt (call 18 of AI Menu/AI Go), which failed")]),
    # A null name is the module's to hand to IsEqual, as any other.
    ("null_name_unasked", "1", [], [("sequence", "is-equal-order",
                                     "(null)/Startup made 0 of the contract's comparisons, where comparison 1 is "
                                     "(null) == SP Access")]),
    # A null table for Shutdown's own acquisition is its failure.
    ("shutdown_null_ignored", "3", ["--only", "sequence/hostile:null-table-when-held"],
     [("sequence/hostile:null-table-when-held", "result",
       "SP Interface/Shutdown returned 0, but the acquisition AcquireSuite SP Blocks Suite 2 answered a null table")]),
    ("keeps_block", "1", [], [("start", "block-free", 'SP Interface/Shutdown returned 0 but left 1 block(s) allocated '
                                                      '("globals")')]),
    ("frees_unknown_block", "1", [], [("start", "block-unknown",
                                       "SP Interface/Shutdown: freed a block the host did not give out")]),
    ("releases_unheld", "1", [], [("about", "suite-unheld",
                                   "SP Interface/About: released SP Access Suite without holding it")]),
    ("disposes_unknown_handle", "1", [], [("every-item", "handle-unknown",
                                           'AI Menu/AI Go for "Turn Slewline 90": disposed a handle the host did not give out')]),
    ("passes_unknown_art", "1", [], [("every-item", "art-unknown",
                                      'AI Menu/AI Go for "Turn Slewline 90": passed an art object the host never handed out')]),
    ("error_dialog_on_success", "1", [], [("about", "error-dialog-success",
                                           "SP Interface/About returned 0 but showed the Error dialog")]),
    ("update_orients", "1", [], [("unknown", "art-unchanged",
                                  'AI Menu/AI Update for "Turn Slewline 90" changed the object "text": only AI Go changes art')]),
    ("update_acquires_part", "1", [], [("unknown", "acquire-order",
                                        'AI Update for "Turn Slewline 90" acquired 2 of the list\'s 13 suites, none failing, '
                                        "and not AI MdMemory Suite")]),
    ("calls_a_placeholder", "1", [], [("unknown", "placeholder",
                                       'AI Update for "Turn Slewline 90": called position 8 of ArtSuite, which the contract '
                                       "leaves unnamed")]),
    ("acquires_twice", "1", [], [("start", "acquire-order",
                                  "SP Interface/Startup acquired AI Art Suite 9 as acquisition 5, where the list has "
                                  "AI Real Math Suite")]),
    ("shutdown_releases_first", "1", [], [("start", "suite-after-release",
                                           "SP Interface/Shutdown: called BlocksSuite.FreeBlock through a suite table "
                                           "after its release")]),
    ("about_ok_item_zero", "1", [], [("about", "dialog-ok",
                                      'SP Interface/About ran "About Dialog" without setting a notify procedure on its '
                                      "OK item (1)")]),
    ("passes_failed_item", "2", [], [("start/fail-once:-108", "menu-failed-item",
                                      "call 18 (AddMenuItem Turn Slewline 90) failing with -108: SP Interface/Startup: passed "
                                      "UpdateMenuItemAutomatically the item a failed AddMenuItem left")]),
    ("unload_writes_nothing", "1", [], [("reload", "globals",
                                         "SP Access/Unload left the globals word null while the block it allocated is "
                                         "still allocated")]),
    ("clears_entries", "1", [], [("every-item", "array-overrun",
                                  'AI Go for "Turn Slewline 90": gave back a selection array whose entry 0 (of 5) it changed')]),
    ("rounds_translation", "3", ["--only", "sequence/hostile:untidy-translations"],
     [("sequence/hostile:untidy-translations", "command-matrix",
       'wrote [0 -1 1 0 | 10 -0] into the text path of "fractions", which read [1 0 0 1 | 10.25 -0]')]),
    ("key_first_char_high", "3", ["--only", "sequence/hostile:error-codes"],
     [("sequence/hostile:error-codes", "error-lookup",
       "read string 3 of list 16050 with maxLength 255 for 1346458189 ('PARM'), where the lookup reads message 2")]),
    # The contract's example keys, each matched as it says, or not at all.
    ("key_no_wide_match", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-lookup",
       "read string 3 of list 16050 with maxLength 255 for 40000, where the lookup reads message 2")]),
    ("key_huge_wraps", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-lookup",
       "read string 6 of list 16050 with maxLength 256 for -256, where the lookup reads key 7")]),
    ("key_short_nomatch", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-lookup",
       "read string 11 of list 16050 with maxLength 255 for 4277281, where the lookup reads message 10")]),
    ("lookup_limit_off", "3", ["--only", "sequence/hostile:long-error-list"],
     [("sequence/hostile:long-error-list", "error-lookup",
       "read string 32764 of list 16050 with maxLength 256 for 1346458189 ('PARM'), where the lookup reads key "
       "32765")]),
    # The key goes to the conversion as a counted string; the length byte here is the "-".
    ("key_passed_cstring", "2", ["--only", "error-list/fail-once:-108"],
     [("error-list/fail-once:-108", "error-lookup", 'SP Interface/Startup passed StringToReal "108')]),
    # A failed conversion reads as 0, whatever it wrote.
    ("failed_key_uses_value", "3", ["--only", "sequence/hostile:number-failure-writes"],
     [("sequence/hostile:number-failure-writes", "error-lookup",
       "read string 2 of list 16050 with maxLength 256 for -108, where the lookup reads key 3")]),
    # A code of 16 bits and more is shown as a number all the same.
    ("code_range_16", "3", ["--only", "sequence/hostile:error-keys"],
     [("sequence/hostile:error-keys", "error-texts", "in the Error dialog for 40000, where the contract's text is "
                                                     '"40000"')]),
    ("shows_unread_message", "3", ["--only", "sequence/hostile:message-unread"],
     [("sequence/hostile:message-unread", "error-dialog", "showed the Error dialog, though its message could not be "
                                                          "read")]),
    ("label_not_cleared", "3", ["--only", "sequence/hostile:unwritten-strings"],
     [("sequence/hostile:unwritten-strings", "menu-items", 'SP Interface/Startup added angle item 1 as "xxxx')]),
]

# Findings a fault must not draw, because they would not be true of it: the module, level, the
# scenario, and the rule with words that must be in none of its findings there.
UNTRUE = [
    # Its text path written with other values is oriented, wrongly: command-matrix says so.
    ("moves_text", "1", "every-item", "command-selection", "did not orient"),
    # Nor is one that writes the same wrong row again, command after command; and the findings the
    # checker keeps of it, two a message, are not the module's heap.
    ("nan_matrix", "1", "repeated", "command-selection", "did not orient"),
    ("nan_matrix", "1", "repeated", "heap-growth", ""),
    # An "SP Access" message holds no suite, so it owes no alert for a failed acquisition.
    ("access_acquires", "3", "unknown/fail-twice", "acquire-alert", ""),
    # Shutdown's own acquisition of the blocks suite follows the list's, the extra one before it.
    ("acquires_twice", "1", "start", "shutdown-blocks", ""),
    # nor, where an acquisition of the list fails, one that does not run at all.
    ("acquires_twice", "2", "start/fail-once:-108", "shutdown-blocks", ""),
    # Where the last acquisition fails, the second call failed is the alert that shows it, not the
    # call that came next in the run without faults.
    ("no_error_dialog", "3", "start/fail-twice", "", "(AcquireSuite ADM Icon Suite 1, then AllocateBlock"),
    # Suites left out of a message's acquisition are no failure of it: its comparisons and its
    # globals word are judged as after an acquisition that succeeded.
    ("kept_not_acquired", "2", "reload/fail-once:-108", "is-equal-order", ""),
    ("kept_not_acquired", "2", "reload/fail-once:-108", "globals", ""),
]
# The rules no module of tests/check/ is reported by, and why; every other rule of the checker has
# its module above.
NO_MODULE = {
    "module-load": "a module that does not load is refused before any scenario, with exit status 2 "
                   "(test_a_file_that_is_no_module_of_this_interface_is_refused_before_any_scenario)",
    "property-list": "every module here is built with the one property list of tests/check/faulty_plugin.rc",
    "host": "the checker's own failure, which no module can cause",
}
if not WINE:
    FAULTS += [
        ("hangs_in_startup", "1", ["--timeout", "1"], [("start", "hang",
                                                        "SP Interface/Startup did not return within 1 s")]),
    ]

# How each kind of end a module can make is reported: the module, the level, extra options, then the
# one rule every finding of the report must have (None: the module passes) and words each must hold,
# natively and under Wine, where abort() and an exception that escapes end the process with status 3.
ENDINGS = [
    ("aborts", "1", [], "exit", "SP Interface/Startup ended the process with exit status 3" if WINE else
     "SP Interface/Startup ended the process with abort (signal 6, SIGABRT)"),
    ("throws", "1", [], "exit", "SP Interface/Startup ended the process with exit status 3" if WINE else
     'SP Interface/Startup let a C++ exception out of PluginMain, saying "the module\'s own exception": no '
     "exception crosses a host of this interface, so it ends the process"),
    ("exits", "1", [], "exit", "SP Interface/Startup ended the process with exit status 3"),
    # Windows' loader catches the crash in DllMain and fails the load: the module is refused.
    ("crashes_at_load", "1", [], "module-load", "crashes_at_load.dll: it crashed at load, in its DllMain")
    if WINE else ("crashes_at_load", "1", [], "crash", "at load, the module crashed ("),
    # Its report does not go through its standard output: closing it is no fault.
    ("closes_stdout", "2", [], None, ""),
    ("loses_globals", "3", [], "globals", "SP Access/Reload"),
    ("frees_twice", "1", [], "block-unknown", 'SP Interface/Shutdown: freed the block "globals" twice'),
    # Its Error dialog shows in the sweep's first run, so SetText is made to fail: what the module
    # passed is what it showed, and its one fault is all there is.
    ("unknown_fails", "2", ["--only", "unknown/fail-once:-108"], "result",
     "SP Interface/Frobnicate returned -108, but no call whose failure is the message's result failed"),
]


class Check(unittest.TestCase):
    def setUp(self):
        if PLUGIN_ONLY and self._testMethodName not in ("test_the_plugin_and_the_sound_modules_pass_every_level",
                                                        "test_scenarios_are_listed_chosen_repeated_and_shuffled_by_their_ids"):
            self.skipTest("this build makes no faulty modules")

    def test_the_plugin_and_the_sound_modules_pass_every_level(self):
        # own_command adds a command that is no angle item after them, judged by the rules of every item.
        for module in [str(BUILD / ("Slewline" + SUFFIX))] + ([] if PLUGIN_ONLY else [faulty("sound"),
                                                                                     faulty("own_command")]):
            for level in ["1", "2", "3"]:
                result = check("--plugin", module, "--level", level)
                self.assertEqual(result.returncode, 0, (module, level, result.stdout[-2000:], result.stderr))
                self.assertNotIn("FAIL", result.stdout)
                self.assertRegex(result.stdout, r"Summary: (\d+) of \1 scenarios passed, 0 failed")
                self.assertNotIn("      [", result.stdout, "no finding")
                # Every scenario --list gives at the level, in its order.
                self.assertEqual(run_ids(result.stdout), checks_at(module, level))
                self.assertIn(f": {len(checks_at(module, level))} scenarios\n", result.stdout)
                self.assertEqual(result.stderr, "", "no progress line when standard error is no terminal")

    def test_each_fault_is_found_by_its_rule_in_its_scenario(self):
        for name, level, options, expected in FAULTS:
            with self.subTest(name):
                result = check("--plugin", faulty(name), "--level", level, *options)
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.splitlines()
                self.assertIn("Summary: ", lines[-1])
                for scenario, rule, words in expected:
                    heads = [k for k, line in enumerate(lines) if line.startswith("FAIL  ") and f"({scenario}, " in line]
                    self.assertEqual(len(heads), 1, (scenario, result.stdout))
                    under = []
                    for line in lines[heads[0] + 1:]:
                        if not line.startswith("      "):
                            break
                        under.append(line)
                    self.assertTrue(any(line.startswith(f"      [{rule}] ") and words in line for line in under),
                                    (rule, words, under))

    @unittest.skipIf(WINE, "the modules of every rule are built natively")
    def test_every_rule_of_the_checker_has_a_module_reported_by_it(self):
        listed = subprocess.run([*HOST, "check", "--list-rules"], capture_output=True, text=True, check=True).stdout
        rules = [line.split("\t")[0] for line in listed.splitlines()]
        shown = {rule for _, _, _, expected in FAULTS for _, rule, _ in expected}
        shown |= {rule for _, _, _, rule, _ in ENDINGS if rule is not None}
        for rule in rules:
            with self.subTest(rule):
                self.assertTrue(rule in shown or rule in NO_MODULE,
                                f"the checker's rule {rule} has no module in tests/check/ that it reports: add one "
                                "(a FAULT_ of faulty_plugin.c, its row in tests/check/CMakeLists.txt and in FAULTS)")
                self.assertFalse(rule in shown and rule in NO_MODULE, f"{rule} has a module: take it out of NO_MODULE")
        self.assertEqual(sorted(set(NO_MODULE) - set(rules)), [], "rules in NO_MODULE that the checker does not have")

    def test_each_kind_of_end_is_found_under_its_own_rule_in_true_words_and_nothing_else(self):
        for name, level, options, rule, words in ENDINGS:
            with self.subTest(name):
                result = check("--plugin", faulty(name), "--level", level, *options)
                findings = [line.strip() for line in result.stdout.splitlines() if line.startswith("      [")]
                if rule is None:
                    self.assertEqual((result.returncode, findings), (0, []), result.stdout[-3000:])
                    continue
                if rule == "module-load":
                    self.assertEqual((result.returncode, result.stdout), (2, ""))
                    self.assertIn("is not a module of this interface: the module did not load", result.stderr)
                    self.assertIn(words, result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertTrue(findings, result.stdout[-3000:])
                for finding in findings:
                    self.assertTrue(finding.startswith(f"[{rule}] ") and words in finding, finding)

    def test_a_fault_draws_no_finding_that_is_untrue_of_it(self):
        for name, level, scenario, rule, words in UNTRUE:
            with self.subTest(name):
                result = check("--plugin", faulty(name), "--level", level, "--only", scenario)
                self.assertIn(f"({scenario}, ", result.stdout)
                found = [line for line in result.stdout.splitlines()
                         if line.startswith(f"      [{rule}" if rule else "      [") and words in line]
                self.assertEqual(found, [], result.stdout)

    def test_a_file_that_is_no_module_of_this_interface_is_refused_before_any_scenario(self):
        with tempfile.TemporaryDirectory() as folder:
            alone = pathlib.Path(folder) / ("Slewline" + SUFFIX)
            shutil.copy(BUILD / ("Slewline" + SUFFIX), alone)  # natively without its .res beside it
            cases = [faulty("no_entry_point")] + ([] if WINE else [str(alone), "/bin/ls"])
            for module in cases:
                result = check("--plugin", module, "--level", "2")
                self.assertEqual(result.returncode, 2, (module, result.stdout, result.stderr))
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("is not a module of this interface: the module did not load", result.stderr)

    def test_the_reports_for_other_tools_hold_every_scenario_and_finding_with_its_fields(self):
        with tempfile.TemporaryDirectory() as folder:
            report = pathlib.Path(folder) / "report.json"
            junit = pathlib.Path(folder) / "report.xml"
            result = check("--plugin", faulty("keeps_selection"), "--level", "2", "--json", str(report),
                           "--junit", str(junit))
            self.assertEqual(result.returncode, 1)
            doc = json.loads(report.read_text())
            self.assertEqual((doc["tool"], doc["level"], doc["passed"] + doc["failed"]),
                             ("slewline-host", 2, len(doc["scenarios"])))
            self.assertRegex(doc["version"], r"^\d+\.\d+\.\d+$")
            self.assertRegex(doc["started"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertGreater(doc["seconds"], 0)
            self.assertTrue(doc["module"].endswith("keeps_selection" + (".dll" if WINE else ".so")))
            ids = [s["id"] for s in doc["scenarios"]]
            self.assertEqual(len(set(ids)), len(ids))
            self.assertIn("every-item/fail-once:-108", ids)
            failed = [s for s in doc["scenarios"] if not s["passed"]]
            self.assertEqual(len(failed), doc["failed"])
            self.assertTrue(all(s["runs"] > 0 for s in doc["scenarios"]))
            # One entry per rule and scenario, the alike ones counted in it: one per angle item chosen,
            # each told of its own handle; Shutdown, given none, is told of none.
            every = next(s for s in doc["scenarios"] if s["id"] == "every-item")
            [finding] = every["findings"]
            self.assertEqual((finding["rule"], finding["scenario"], finding["message"], finding["count"]),
                             ("handle-dispose", "every-item", 'AI Menu/AI Go for "Turn Slewline 90"', ANGLES))
            self.assertIn(f"and {ANGLES - 1} more alike", result.stdout)
            self.assertNotIn("Shutdown returned without giving", result.stdout)
            self.assertEqual(set(finding), {"rule", "scenario", "message", "call", "code", "count", "text", "says",
                                            "contract"})
            sweep = next(s for s in doc["scenarios"] if s["id"] == "every-item/fail-once:-108")
            self.assertGreater(sweep["findings"][0]["count"], 100)
            self.assertLess(len(result.stdout.splitlines()), 60, "alike findings are one line each")
            # JUnit: a test case per scenario, a failure for each failed one.
            suites = ElementTree.parse(junit).getroot()
            cases = suites.findall("./testsuite/testcase")
            self.assertEqual(len(cases), len(doc["scenarios"]))
            self.assertEqual(int(suites.get("failures")), doc["failed"])
            self.assertEqual(sum(1 for case in cases if case.find("failure") is not None), doc["failed"])
            self.assertTrue(any(case.find("failure").get("type") == "handle-dispose"
                                for case in cases if case.find("failure") is not None))

    def test_scenarios_are_listed_chosen_repeated_and_shuffled_by_their_ids(self):
        listed = check("--list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        rows = [line.split("\t") for line in listed.stdout.splitlines()]
        ids = [row[0] for row in rows]
        self.assertEqual(len(set(ids)), len(ids))
        self.assertEqual({row[1] for row in rows}, {"1", "2", "3"})
        plugin = str(BUILD / ("Slewline" + SUFFIX))
        # --only and --skip by pattern: the lines run are exactly the ids chosen, the module's first.
        result = check("--plugin", plugin, "--level", "3", "--only", "start*,about", "--skip", "*STOP")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(run_ids(result.stdout), ["module", "start", "about", "start/fail-once:-108",
                                                  "start/fail-once:S!Fd", "start/fail-twice"])
        for option, pattern in [("--only", "no-such-*"), ("--skip", "nothing")]:
            refused = check("--plugin", plugin, option, pattern)
            self.assertEqual((refused.returncode, refused.stdout), (2, ""))
            self.assertIn(f'{option} "{pattern}" names no scenario at level 2 (check --list shows them)', refused.stderr)
        # --seed: the same order for the same seed, the module's group first, the seed printed.
        orders = {}
        for seed in ["1", "1", "2"]:
            result = check("--plugin", plugin, "--level", "1", "--seed", seed)
            self.assertIn(f"in the order of --seed {seed}", result.stdout.splitlines()[0])
            orders.setdefault(seed, []).append(run_ids(result.stdout))
        self.assertEqual(orders["1"][0], orders["1"][1])
        self.assertNotEqual(orders["1"][0], orders["2"][0])
        self.assertEqual(orders["1"][0][0], "module")
        self.assertEqual(sorted(orders["1"][0]), sorted(ids[:len(orders["1"][0])]))
        # --repeat: each scenario's runs add up, the module's once.
        with tempfile.TemporaryDirectory() as folder:
            report = pathlib.Path(folder) / "report.json"
            result = check("--plugin", plugin, "--level", "1", "--repeat", "3", "--seed", "5", "--json", str(report))
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertIn("Repetition 3 of 3, in the order of --seed 7", result.stdout)
            runs = {s["id"]: s["runs"] for s in json.loads(report.read_text())["scenarios"]}
            self.assertEqual((runs["module"], runs["start"], runs["sequence"]), (1, 3, 3))
        # --jobs: the same report from one process at a time as from several at once, a module whose
        # heap grows included.
        figures = re.compile(r"\d+ runs in [\d.]+ s")
        for module in [plugin] + ([] if PLUGIN_ONLY else [faulty("leaks")]):
            one, many = (check("--plugin", module, "--level", "2", "--seed", "99", "--jobs", jobs) for jobs in ["1", "4"])
            self.assertEqual(figures.sub("", one.stdout), figures.sub("", many.stdout), module)
        # --foreground: one scenario in this process, its raw lines to the end, and the exit status of
        # a check: 1 when it found something.
        result = check("--plugin", plugin, "--foreground", "about")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith("\x1fcheck end\n"), result.stdout[-200:])
        if not PLUGIN_ONLY:
            result = check("--plugin", faulty("keeps_suite"), "--foreground", "start")
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("\x1fcheck finding suite-release", result.stdout)
        # A report named for another format is written, with a warning.
        with tempfile.TemporaryDirectory() as folder:
            named = pathlib.Path(folder) / "report.svg"
            result = check("--plugin", plugin, "--level", "1", "--only", "start", "--json", str(named))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(f"{named}: written as a JSON report, though its name ends in .svg", result.stderr)
            self.assertEqual(json.loads(named.read_text())["level"], 1)

    @unittest.skipIf(WINE, "the hang costs a timeout")
    def test_a_message_that_hangs_is_reported_once_whatever_the_number_of_processes(self):
        # Processes running at once each meet the hang once at most, and report it as one does.
        figures = re.compile(r"\d+ runs in [\d.]+ s")
        reports = {}
        for jobs in ("1", "3"):
            result = check("--plugin", faulty("hangs_in_startup"), "--level", "3", "--timeout", "1", "--jobs", jobs)
            self.assertEqual(result.returncode, 1)
            reports[jobs] = figures.sub("", result.stdout)
        self.assertEqual(reports["1"], reports["3"])
        lines = reports["1"].splitlines()
        self.assertEqual(sum("did not return within 1 s" in line for line in lines), 1, result.stdout)
        failed = [line for line in lines if line.startswith("FAIL  ")]
        self.assertEqual(len(failed), len(checks_at(faulty("hangs_in_startup"), "3")) - 1, "all but the module's")
        self.assertEqual(sum("SP Interface/Startup was not sent: it did not return in an earlier run" in line
                             for line in lines), len(failed) - 1)

    def test_refusals_exit_2_and_write_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            text = pathlib.Path(folder) / ("notes" + SUFFIX)
            text.write_text("not a module\n")
            missing = pathlib.Path(folder) / ("missing" + SUFFIX)
            report = pathlib.Path(folder) / "report.json"
            module = pathlib.Path(folder) / ("Slewline" + SUFFIX)
            shutil.copy(BUILD / ("Slewline" + SUFFIX), module)
            if not WINE:
                shutil.copy(BUILD / "Slewline.res", pathlib.Path(folder) / "Slewline.res")
            before = module.read_bytes()
            for args, words in [(["--plugin", str(text), "--json", str(report)], "not a loadable module"),
                                (["--plugin", str(missing), "--json", str(report)], "missing" + SUFFIX),
                                (["--plugin", faulty("no_entry_point"), "--junit", str(report)],
                                 "is not a module of this interface"),
                                (["--plugin", str(module), "--json", str(module)], "the output would replace it"),
                                (["--plugin", str(module), "--junit", str(module)], "the output would replace it"),
                                (["--level", "4"], "--level")]:
                result = check(*args)
                self.assertEqual(result.returncode, 2, (args, result.stdout, result.stderr))
                self.assertIn(words, result.stderr)
                self.assertEqual(result.stdout, "")
            self.assertFalse(report.exists())
            self.assertEqual(module.read_bytes(), before)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
