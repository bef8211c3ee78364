#!/usr/bin/python3
"""The recording proxy and slewline-host replay, as a plug-in author debugging a user's report uses
them: the sessions kept in tests/record/sessions/ (recorded under Wine) replay against the plug-in
with no difference and agree with the contract; the plug-in changed on purpose replays to the first
difference at the right call; logs cut, edited and corrupted are refused or replayed up to their
end, said plainly; the proxy recording here changes nothing the host sees, under a host that
answers with faults too, and what it records replays.

Usage: replay_test.py BUILD_DIR SOURCE_DIR [--wine] [--check-level N]
--check-level: the level of slewline-host check run through the native proxy (default 3).
With --wine (a win32 build): the kept sessions are recorded again through Slewline-record.aip under
Wine, must match the kept ones but for their times, and replay under Wine against Slewline.aip (and
natively, when build/native holds slewline-host and Slewline.so)."""
import gzip
import io
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import typing
import unittest
import zipfile

BUILD = pathlib.Path(sys.argv[1]).resolve()
SOURCE = pathlib.Path(sys.argv[2]).resolve()
WINE = "--wine" in sys.argv[3:]
CHECK_LEVEL = sys.argv[sys.argv.index("--check-level") + 1] if "--check-level" in sys.argv else "3"
WINE_PROGRAM = shutil.which("wine") or "wine"
HOST = [WINE_PROGRAM, str(BUILD / "slewline-host.exe")] if WINE else [str(BUILD / "slewline-host")]
SESSIONS = SOURCE / "tests" / "record" / "sessions"
KEPT = sorted(SESSIONS.glob("*.jsonl"))
sys.path.insert(0, str(SOURCE / "tests" / "record"))
sys.path.insert(0, str(SOURCE / "tests" / "support"))
import record_sessions  # noqa: E402
from angle_list import angle_labels  # noqa: E402


def run(*args, host=None, cwd=None):
    result = subprocess.run([*(host or HOST), *map(str, args)], capture_output=True, cwd=cwd, timeout=300)
    result.stdout = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    result.stderr = "\n".join(line for line in result.stderr.decode("utf-8", "replace").splitlines()
                              if ":fixme:" not in line and ":err:" not in line and ":warn:" not in line)
    return result


def lines_of(path):
    return pathlib.Path(path).read_text(encoding="utf-8").splitlines(keepends=True)


def without_times(text):
    """A log's lines but for what differs from one recording to the next: the times, and where
    and when the first line says it was written."""
    kept = []
    for line in text.splitlines():
        value = json.loads(line)
        value.pop("t", None)
        for key in ("started", "file", "plugin"):
            value.pop(key, None)
        kept.append(value)
    return kept


class Place(typing.NamedTuple):
    """Where a line of a log is, in the terms of the replay's report."""
    index: int         # in the list of lines, from 0
    line: int          # its line number, from 1
    message: int       # the message it is in, from 1 (0 before the first)
    message_line: int  # the line number of that message's "message" line
    call: int          # which call of that message it is, or follows, from 1
    calls_before: int  # the calls of the whole log before it


def where(lines, *words, within=None):
    """The first line holding every one of words, and with within, in the first message whose
    "message" line holds within (the message's line itself when no words are given). The tests
    find the lines of a kept session by what they are, never by their numbers, so that a session
    recorded again leaves their expectations true."""
    message = message_line = call = calls = 0
    inside = within is None
    for k, line in enumerate(lines):
        if '"at":"message",' in line:
            message, message_line, call = message + 1, k + 1, 0
            inside = within is None or within in line
        is_call = '"at":"call",' in line
        if inside and all(word in line for word in words):
            return Place(k, k + 1, message, message_line, call + is_call, calls)
        call += is_call
        calls += is_call
    raise AssertionError(f"no line holds {' and '.join(words)}" + (f" in a message of {within}" if within else ""))


def replayed(lines):
    """What a replay of the whole log counts: its messages and its calls."""
    return sum('"at":"message",' in line for line in lines), sum('"at":"call",' in line for line in lines)


RENEW = "scripts/record-sessions"


class ReplayCase(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def assertReplays(self, result, what):
        self.assertEqual(result.returncode, 0, f"{what}:\n{result.stdout}{result.stderr}")
        self.assertRegex(result.stdout, r"replayed \d+ messages, \d+ calls, no difference\n$", what)


@unittest.skipIf(WINE, "natively")
class KeptSessions(ReplayCase):
    def test_there_is_one_of_each_kind(self):
        self.assertEqual([p.stem for p in KEPT], sorted(name for name, _ in record_sessions.SESSIONS))

    def test_each_replays_against_the_plugin_with_no_difference(self):
        for log in KEPT:
            with self.subTest(log.stem):
                self.assertReplays(run("replay", log), f"the plug-in's calls differ from the kept session {log.stem}: "
                                   f"if they changed on purpose, renew the kept sessions with {RENEW}")

    def test_the_fuzz_corpus_holds_them_as_kept(self):
        corpus = sorted((SOURCE / "tests" / "fuzz" / "corpus" / "session_log").glob("*.jsonl"))
        self.assertTrue(corpus)
        for copy in corpus:
            with self.subTest(copy.name):
                self.assertTrue((SESSIONS / copy.name).exists(), f"{copy} is no kept session's copy")
                self.assertTrue(copy.read_bytes() == (SESSIONS / copy.name).read_bytes(),
                                f"{copy.relative_to(SOURCE)} is not the kept session: renew the kept sessions with {RENEW}")

    def test_each_agrees_with_the_contract(self):
        for log in KEPT:
            with self.subTest(log.stem):
                result = run("replay", "--against-contract", log)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"^the host's side of \d+ messages agrees with the contract\n$")

    def test_they_hold_what_the_sessions_did(self):
        # Every angle's matrix written, the Error dialog's code, the life cycle's messages.
        every = "".join(lines_of(SESSIONS / "every_angle.jsonl"))
        self.assertEqual(every.count('"function":"TextPathSuite.SetTextMatrix"'), 2 * len(angle_labels()),
                         "a call and a return per angle")
        error = "".join(lines_of(SESSIONS / "error_dialog.jsonl"))
        self.assertIn('"function":"ADMItemSuite.SetText","args":["dialog-item#3","-108"]', error)
        life = [json.loads(line) for line in lines_of(SESSIONS / "life_cycle.jsonl")]
        messages = [(e["caller"], e["selector"]) for e in life if e["at"] == "message"]
        self.assertEqual(messages, [("SP Interface", "Startup"), ("SP Access", "Unload"), ("SP Access", "Reload"),
                                    ("AI Menu", "AI Go"), ("SP Interface", "Shutdown")])
        self.assertEqual(life[0]["pointerBytes"], 4, "recorded from the 32-bit DLL")


@unittest.skipIf(WINE, "natively")
class ChangedModules(ReplayCase):
    def test_each_change_is_found_at_its_call(self):
        # The module changed on purpose, the kept session, and what the report must say: the first
        # matrix the first command writes, and the first selection it gives back.
        every = lines_of(SESSIONS / "every_angle.jsonl")
        go = '"selector":"AI Go"'
        matrix = where(every, '"at":"call","function":"TextPathSuite.SetTextMatrix"', within=go)
        dispose = where(every, '"at":"call","function":"MdMemorySuite.DisposeHandle"', within=go)
        changes = [
            ("matrix", "every_angle", [
                f"first difference in message {matrix.message} (AI Menu/AI Go, log line {matrix.message_line}), "
                f"call {matrix.call} of that message:",
                f"  the log has (line {matrix.line}: TextPathSuite.SetTextMatrix(\"art#6\", [\"00000000\" (0), "
                "\"bf800000\" (-1),",
                "  the module called TextPathSuite.SetTextMatrix(\"art#6\", [\"00000001\" (1e-45), \"bf800000\" (-1),",
                f"replayed {matrix.message} messages, {matrix.calls_before} calls before the first difference"]),
            ("dispose_left_out", "every_angle", [
                f"first difference in message {dispose.message} (AI Menu/AI Go, log line {dispose.message_line}), "
                f"call {dispose.call} of that message:",
                f"  the log has (line {dispose.line}: MdMemorySuite.DisposeHandle(\"selection#1\"))",
                "  the module called BasicSuite.ReleaseSuite(\"SP Blocks Suite\", 2)"]),
            ("dispose_left_out", "life_cycle", ["(AI Menu/AI Go, log line", "MdMemorySuite.DisposeHandle(\"selection#1\")"]),
        ]
        for module, session, expected in changes:
            with self.subTest(module=module, session=session):
                result = run("replay", SESSIONS / f"{session}.jsonl", "--plugin", BUILD / "altered" / f"{module}.so")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                for words in expected:
                    self.assertIn(words, result.stdout)

    def test_a_module_of_another_interface_differs_at_once(self):
        result = run("replay", SESSIONS / "about.jsonl", "--plugin", BUILD / "faulty" / "sound.so")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("first difference in message 1 (SP Interface/Startup", result.stdout)


def zipped(text):
    """The log as a user sends it, in a zip archive."""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("log.jsonl", text)
    return archive.getvalue()


def edit_line(lines, find, change):
    """The log with the first line holding find changed by change(line)."""
    k = where(lines, find).index
    return lines[:k] + [change(lines[k])] + lines[k + 1:]


def menu_items_on_is_equal(lines):
    """The log as the proxy writes it now: each menu message's item not on its message line but on
    the answer of the first IsEqual in which the host said its caller is "AI Menu"."""
    out, item, call = [], None, None
    for line in lines:
        value = json.loads(line)
        if value["at"] == "message":
            item = value.pop("menuItem", None)
        elif value["at"] == "call":
            call = value
        elif (value["at"] == "return" and value["function"] == "BasicSuite.IsEqual" and item is not None
              and value["result"] != 0 and call["args"][1] == "AI Menu"):
            value["menuItem"], item = item, None
        out.append(json.dumps(value, separators=(",", ":")) + "\n")
    return out


def proxy_note(text, failed):
    return json.dumps({"n": 0, "t": 0, "at": "proxy", "note": text, **({"failed": True} if failed else {})}) + "\n"


@unittest.skipIf(WINE, "natively")
class EditedLogs(ReplayCase):
    def write(self, name, content):
        path = self.dir / name
        path.write_bytes(content if isinstance(content, bytes) else "".join(content).encode("utf-8"))
        return path

    def test_edits(self):
        log = lines_of(SESSIONS / "every_angle.jsonl")
        header = json.loads(log[0])
        text = "".join(log)
        half = text.index("\n", len(text) // 2) + 1
        new_format = menu_items_on_is_equal(log)
        life = lines_of(SESSIONS / "life_cycle.jsonl")
        messages, calls = replayed(log)
        # The lines the cases edit or name, by what they are.
        acquire = where(log, '"at":"call","function":"BasicSuite.AcquireSuite","args":["AI Art Suite",9,"out"]')
        k = acquire.index
        answer = '"function":"MenuSuite.AddMenuItem","result":0'
        added = where(log, '"at":"return"', answer).line
        startup_end = where(log, '"at":"message end","result":0').line
        selection = where(log, '"out":["selection#1",5]').line
        art_type = where(log, '"function":"ArtSuite.GetArtType","result":0').line
        allocate = where(log, '"at":"call","function":"BlocksSuite.AllocateBlock"')
        read_matrix = where(log, '"at":"return","function":"TextPathSuite.GetTextMatrix"').line
        set_matrix = where(log, '"at":"call","function":"TextPathSuite.SetTextMatrix"')
        automatic = where(log, '"function":"MenuSuite.UpdateMenuItemAutomatically","args":["item#3",1,').line
        label_45 = where(log, '"function":"MenuSuite.AddMenuItem","args":["plugin#1","Slewline 45"').line
        allocated = where(log, '"at":"return","function":"BlocksSuite.AllocateBlock"')
        item_answer = where(new_format, '"menuItem":"item#2"').line
        # Once the item is on no line, the first call that differs is the first after the
        # comparisons that tell the message apart: the command's first call.
        first_command_call = where(log, '"at":"call","function":"MatchingArtSuite.GetSelectedArt"')
        life_messages, life_calls = replayed(life)
        # The first call of the log with a byte that is not UTF-8, and with a byte where JSON has
        # none; the byte of each, counted from 1 as the report counts.
        not_utf8 = log[k].encode().replace(b"AI Art Suite", b"AI Art\xff Suite")
        stray = log[k].encode().replace(b'"at":"call"', b'"at":"call"x')
        bad_byte = not_utf8.index(b"\xff") + 1
        stray_byte = stray.index(b'"call"x') + 7
        loaded_twice = "Slewline-record: the host has loaded Slewline.aip itself as well; nothing is recorded"
        # Each case: its name, the file's content, the exit status and words of the report.
        cases = [
            # A value outside the C type it stands for, refused where the log is read.
            *[(f"a result of {value}", edit_line(log, answer, lambda l, v=value: l.replace('"result":0', f'"result":{v}')),
               2, [f"log.jsonl, line {added}: the result of MenuSuite.AddMenuItem is {value}, {words} a host's error code, "
                   "a signed 32-bit integer (-2147483648 to 2147483647)"])
              for value, words in [(4294967296, "too large for"), (4294967297, "too large for"),
                                   (-2147483649, "too small for"), ('"zero"', "not an integer: it is")]],
            ("a message's result beyond 32 bits",
             edit_line(log, '"at":"message end","result":0', lambda l: l.replace('"result":0', '"result":2147483648')), 2,
             [f"line {startup_end}: the message's result is 2147483648, too large for a host's error code"]),
            ("a count beyond 32 bits", edit_line(log, '"out":["selection#1",5]', lambda l: l.replace(",5]", ",4294967301]")),
             2, [f"line {selection}: out-parameter 2 of MatchingArtSuite.GetSelectedArt is 4294967301, too large for a signed "
                 "32-bit integer"]),
            ("a type beyond 16 bits", edit_line(log, '"function":"ArtSuite.GetArtType","result":0',
                                                lambda l: l.replace("[null,4]", "[null,32768]")),
             2, [f"line {art_type}: out-parameter 2 of ArtSuite.GetArtType is 32768, too large for a signed 16-bit integer"]),
            ("a size beyond a 4-byte host's", edit_line(log, '"args":[44,"globals","out"]', lambda l: l.replace("44,", "4294967296,")),
             2, [f"line {allocate.line}: argument 1 of BlocksSuite.AllocateBlock is 4294967296, too large for a size of a host of "
                 "4-byte pointers"]),
            ("a call with an argument missing", edit_line(log, '"args":["AI Art Suite",9,"out"]', lambda l: l.replace(',"out"]', "]")),
             2, [f"line {acquire.line}: a call of BasicSuite.AcquireSuite with 2 arguments, where it takes 3"]),
            *[(f"a matrix of {count} reals", edit_line(log, '"at":"return","function":"TextPathSuite.GetTextMatrix"', change), 2,
               [f"line {read_matrix}: out-parameter 2 of TextPathSuite.GetTextMatrix is a matrix of {count} values, where a matrix "
                "has six reals"])
              for count, change in [(5, lambda l: l.replace('"00000000","00000000",', '"00000000",', 1)),
                                    (7, lambda l: l.replace('["3f800000",', '["3f800000","3f800000",', 1))]],
            ("a real that is no hex", edit_line(log, '"out":[null,["3f800000"', lambda l: l.replace('["3f800000"', '["3f80000g"', 1)),
             2, ['real 1 of out-parameter 2 of TextPathSuite.GetTextMatrix is "3f80000g", not a real (its 32 bits in 8 '
                 'hex digits)']),
            # Lines that are not JSON, each said what is wrong with it.
            ("a line that is no JSON", log[:k] + ["{\"n\":11,\"at\":\n"] + log[k + 1:], 2,
             [f"log.jsonl, line {acquire.line} is not valid JSON: the line ends before its value does"]),
            ("a byte that is not UTF-8", "".join(log[:k]).encode() + not_utf8 + "".join(log[k + 1:]).encode(), 2,
             [f"line {acquire.line} is not valid JSON: byte {bad_byte} is not UTF-8"]),
            ("a byte where none can be", "".join(log[:k]).encode() + stray + "".join(log[k + 1:]).encode(), 2,
             [f"line {acquire.line} is not valid JSON: byte {stray_byte} ('x') cannot come there"]),
            ("a number too large for a real", log[:k] + [re.sub(r'"n":\d+,', '"n":1e400,', log[k], count=1)] + log[k + 1:], 2,
             [f"line {acquire.line} is not valid JSON: the number 1e400 is too large for a real"]),
            ("an empty line", log[:k] + ["\n"] + log[k + 1:], 2, [f"line {acquire.line} is not valid JSON: the line is empty"]),
            ("JSON that is no object", log[:k] + ["[11]\n"] + log[k + 1:], 2, [f"line {acquire.line} is not a JSON object"]),
            # Where the log cannot show that nothing differs.
            ("its first line and a note that the plug-in did not load",
             log[:1] + [proxy_note("Slewline-record: cannot load Slewline.aip: gone", True)], 3,
             ["the proxy noted on line 2 that the recording is not whole: Slewline-record: cannot load Slewline.aip: gone",
              "the recording is not whole (the proxy says so on line 2): nothing was compared, the log holds no message"]),
            ("a note that the recording is not whole", log[:1] + [proxy_note(loaded_twice, True)] + log[1:], 3,
             [f"the proxy noted on line 2 that the recording is not whole: {loaded_twice}",
              f"the recording is not whole (the proxy says so on line 2): its {messages} messages ({calls} calls) replay "
              "as recorded, but what it lacks was not compared"]),
            ("a line the proxy could not write whole",
             log[:set_matrix.index] + ['{"n":151,"at":"lost"}\n'] + log[set_matrix.index + 1:], 3,
             [f"the proxy noted on line {set_matrix.line} that the recording is not whole: line {set_matrix.line} stands "
              "for a call the proxy could not write whole, so the replay stops there",
              f"the recording is not whole (the proxy says so on line {set_matrix.line})"]),
            ("a selection the proxy cut", edit_line(log, '"function":"MatchingArtSuite.GetSelectedArt","result":0',
                                                    lambda l: l.replace('"array":[', '"arrayCut":1,"array":[')), 3,
             ["holds only the first 1 objects of the selection, so the replay stops there"]),
            ("two such notes and a plain one", log[:1] + [proxy_note("one", True), proxy_note("about", False)] + log[1:]
             + [proxy_note("two", True)], 3,
             ["line 2 that the recording is not whole: one\n", "the proxy noted on line 3: about\n",
              f"the recording is not whole (the proxy says so on lines 2, {len(log) + 3})"]),
            ("a note that the recording is not whole, and a difference",
             log[:1] + [proxy_note(loaded_twice, True)] +
             edit_line(log, '"out":[null,null,null,"Slewline 45"', lambda l: l.replace("Slewline 45", "Slewline 46"))[1:],
             1, ["the proxy noted on line 2 that the recording is not whole", "first difference in message 1"]),
            ("a note that the recording is not whole, and a line no host writes",
             log[:1] + [proxy_note(loaded_twice, True)] + log[2:], 2,
             ["line 3: the log has a \"call\" line outside any message (no host answers so"]),
            ("a plain note", log[:1] + [proxy_note("set the About box's recording line", False)] + log[1:], 0,
             [f"replayed {messages} messages, {calls} calls, no difference"]),
            ("a note whose failed is no boolean", log[:1] + [proxy_note("x", False).replace('"note"', '"failed": 1, "note"')] + log[1:],
             2, ["line 2 (a \"proxy\" line) has a \"failed\" that is neither true nor false"]),
            ("a note with no text", log[:1] + ['{"at":"proxy"}\n'] + log[1:], 2, ["line 2 (a \"proxy\" line) lacks the text \"note\""]),
            # The menu item on the answer of IsEqual, where the proxy writes it now.
            ("the menu items on IsEqual's answers", new_format, 0, [f"replayed {messages} messages, {calls} calls, no difference"]),
            ("no menu item anywhere", [re.sub(r',"menuItem":"item#\d+"', "", l) for l in log], 1,
             [f"first difference in message {first_command_call.message} (AI Menu/AI Go, log line "
              f"{first_command_call.message_line}), call {first_command_call.call} of that message"]),
            ("another item on IsEqual's answer",
             edit_line(new_format, '"menuItem":"item#2"', lambda l: l.replace("item#2", "item#4")), 1,
             ["the module called TextPathSuite.SetTextMatrix(\"art#6\", [\"3f350481\" (0.7071), "]),
            ("a menu item that is no id", edit_line(new_format, '"menuItem":"item#2"', lambda l: l.replace('"item#2"', "2")), 2,
             [f"line {item_answer}: the message's menu item, on the answer of BasicSuite.IsEqual, is 2, not an id"]),
            ("an unload after Shutdown, and the life cycle again", life + ['{"at":"unload"}\n'] + life[1:], 0,
             [f"replayed {2 * life_messages} messages, {2 * life_calls} calls, no difference"]),
            # The report names items by their labels and reals by their decimals.
            ("an item argument edited", edit_line(log, '"args":["item#3",1,', lambda l: l.replace("item#3", "item#2")), 1,
             [f'the log has (line {automatic}: MenuSuite.UpdateMenuItemAutomatically("item#2" ("Slewline 90"), 1,',
              'the module called MenuSuite.UpdateMenuItemAutomatically("item#3" ("Slewline 60"), 1,']),
            *[(f"a real of {words} in the log", edit_line(log, '"function":"TextPathSuite.SetTextMatrix","args":["art#6",["00000000"',
                                                           lambda l, b=bits: l.replace('["00000000"', f'["{b}"', 1)), 1,
               [f'the log has (line {set_matrix.line}: TextPathSuite.SetTextMatrix("art#6", ["{bits}" ({words}), "bf800000" (-1),'])
              for bits, words in [("7fc00000", "NaN"), ("7f800000", "infinity"), ("ff800000", "-infinity"),
                                  ("3dcccccd", "0.1"), ("80000000", "-0")]],
            ("cut in the middle of a line", text[:half + 40].encode(), 0,
             ["replayed up to the log's end: the log ends in the middle of line"]),
            ("cut after a whole line inside a message", "".join(log[:set_matrix.index]).encode(), 0,
             [f"replayed up to the log's end: the log ends in message {set_matrix.message} (AI Menu/AI Go)"]),
            ("its first line alone", log[:1], 3, ["nothing was compared: the log holds no message"]),
            ("an argument edited", edit_line(log, '"args":["plugin#1","Slewline 45"', lambda l: l.replace("Slewline 45", "Slewline 46")),
             1, ["first difference in message 1 (SP Interface/Startup", "Slewline 46", "the module called MenuSuite.AddMenuItem(\"plugin#1\", \"Slewline 45\""]),
            ("an answer edited", edit_line(log, '"out":[null,null,null,"Slewline 45"', lambda l: l.replace("Slewline 45", "Slewline 46")),
             1, [f"the log has (line {label_45}: MenuSuite.AddMenuItem(\"plugin#1\", \"Slewline 45\"",
                 "the module called MenuSuite.AddMenuItem(\"plugin#1\", \"Slewline 46\""]),
            ("a result edited", edit_line(log, '"at":"message end","result":0', lambda l: l.replace('"result":0', '"result":7')),
             1, ["the message returns 7", "the module returned 0"]),
            ("a call's answer taken out", log[:allocated.index] + log[allocated.index + 1:], 1,
             [f"call {allocated.call} of that message"]),
            ("a line of an unknown kind", log[:k] + ['{"at":"dance"}\n'] + log[k + 1:], 2,
             [f"line {acquire.line} is a \"dance\" line, which no session log has"]),
            ("a call with no function", log[:k] + ['{"at":"call","args":[]}\n'] + log[k + 1:], 2,
             [f"line {acquire.line} (a \"call\" line) lacks the name \"function\""]),
            ("text above U+00FF", edit_line(log, '"Slewline 45"', lambda l: l.replace("Slewline 45", "Slewline \u2167")), 2,
             ["a character above U+00FF"]),
            ("another format", [json.dumps({**header, "format": 2}) + "\n"] + log[1:], 2,
             ["is a session log of format 2; this program reads format 1"]),
            ("a format that is no number", [json.dumps({**header, "format": "1"}) + "\n"] + log[1:], 2,
             ["is a session log of format \"1\"; this program reads format 1"]),
            ("a first line whose name is no text", [json.dumps({**header, "log": 7}) + "\n"] + log[1:], 2,
             ["is not a session log: its first line does not say"]),
            ("no pointer width", [json.dumps({k: v for k, v in header.items() if k != "pointerBytes"}) + "\n"] + log[1:], 2,
             ["does not say whether pointers were 4 or 8 bytes"]),
            ("a JSON file that is no log", b'{"objects": []}\n', 2, ["is not a session log: its first line does not say"]),
            ("a word that is no JSON value", b"{not json\n", 2,
             ["is not a session log: its first line is not valid JSON: byte 2 ('n') cannot come there"]),
            ("bytes that are no text", bytes(range(256)) * 4, 2,
             ["is not a session log: its first line is not valid JSON: byte 1 (0x00) cannot come there"]),
            ("an empty file", b"", 2, ["is empty: no session log"]),
            # What a user sending or editing a log makes of it.
            ("blank lines after the last", text.encode() + b"\n\r\n", 0, ["no difference\n"]),
            ("a zip archive", zipped(text), 2, ["is a zip archive, not a session log: unzip it"]),
            ("a gzip file", gzip.compress(text.encode()), 2, ["is compressed with gzip: gunzip it"]),
            ("UTF-16 text", text.encode("utf-16"), 2, ["is UTF-16 text (an editor's \"Unicode\"), not a session log"]),
            ("its first line taken out", log[1:], 2,
             ["lacks its first line, the one that says \"Slewline session\": it begins with a \"message\" line"]),
            ("a call outside any message", log[:1] + log[2:], 2,
             ["line 2: the log has a \"call\" line outside any message (no host answers so"]),
        ]
        for name, content, status, words in cases:
            with self.subTest(name):
                path = self.write("log.jsonl", content)
                result = run("replay", path)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for word in words:
                    self.assertIn(word, result.stdout + result.stderr)
                if status == 2:
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                if status != 0:
                    self.assertNotIn("no difference", result.stdout)
                if status == 3:
                    # Read against the contract, the same log concludes nothing either.
                    against = run("replay", "--against-contract", path)
                    self.assertEqual(against.returncode, 3, against.stdout + against.stderr)
                    self.assertNotIn("agrees with the contract\n", against.stdout)

    def test_what_is_not_a_file_is_refused(self):
        # A module copied without the .res file beside it, which a native module reads its strings from.
        shutil.copy(BUILD / "Slewline.so", self.dir / "Other.so")
        for args, words in [([self.dir], "cannot read"), ([self.dir / "missing.jsonl"], "cannot read"),
                            ([KEPT[0], "--plugin", self.dir / "Other.so"],
                             f"{self.dir / 'Other.so'} needs its resources beside it, {self.dir / 'Other.res'}, "
                             "which is not there")]:
            with self.subTest(str(args)):
                result = run("replay", *args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(words, result.stderr)


def edit_after(lines, after, find, change):
    """The log with the first line holding find after the first line holding after changed."""
    k = where(lines, after).index
    return lines[:k] + edit_line(lines[k:], find, change)


def edit_lines(lines, find, change):
    """The log with every line holding find changed by change(line)."""
    return [change(line) if find in line else line for line in lines]


def messages_of(lines):
    """A log's first line, and its messages: each its lines from its "message" line to the next."""
    blocks = []
    for line in lines[1:]:
        if '"at":"message",' in line:
            blocks.append([])
        blocks[-1].append(line)
    return lines[:1], blocks


def message_with(lines, words):
    """The lines of the first message whose "message" line holds words."""
    return next(block for block in messages_of(lines)[1] if words in block[0])


def header_words(name):
    """The text of a header of abi/slewline/, comment marks and line breaks aside."""
    text = (SOURCE / "abi" / "slewline" / name).read_text(encoding="utf-8")
    return " ".join(re.sub(r"^\s*//\s?|^#define \S+ \S+\s*//", "", text, flags=re.M).split())


@unittest.skipIf(WINE, "natively")
class ContractReading(ReplayCase):
    """replay --against-contract: the host's side of a log read against the contract, a breach
    where the host did what the contract says it must not, a note where it did something unusual
    that the contract allows."""

    def write(self, content):
        path = self.dir / "log.jsonl"
        path.write_text("".join(content), encoding="utf-8")
        return path

    def rules(self):
        result = run("replay", "--against-contract", "--list-rules")
        self.assertEqual(result.returncode, 0, result.stderr)
        return {fields[0]: fields[1:] for fields in (line.split("\t") for line in result.stdout.splitlines())}

    def test_each_rule_quotes_words_that_stand_in_its_header(self):
        result = run("replay", "--against-contract", "--list-rules")
        ids = [line.split("\t")[0] for line in result.stdout.splitlines()]
        self.assertEqual(len(ids), len(set(ids)), "a rule listed twice")
        for rule, (kind, says, source) in self.rules().items():
            with self.subTest(rule):
                self.assertIn(kind, ("breach", "note"))
                header, quoted = source.split(": ", 1)
                self.assertIn(" ".join(quoted.strip('"').split()), header_words(header))

    def test_list_rules_is_of_the_contract_reading_and_a_log_is_needed_otherwise(self):
        for args, words in [(["--list-rules"], "--list-rules prints the rules of the contract reading: "
                                               "slewline-host replay --against-contract --list-rules"),
                            (["--against-contract"], "replay needs a session log: slewline-host replay LOG")]:
            with self.subTest(args):
                result = run("replay", *args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(words, result.stderr)
                self.assertEqual(result.stdout, "")

    def test_what_the_contract_allows_is_no_finding(self):
        life = lines_of(SESSIONS / "life_cycle.jsonl")
        error = lines_of(SESSIONS / "error_dialog.jsonl")
        about = lines_of(SESSIONS / "about.jsonl")
        header, messages = messages_of(life)
        shutdown = where(life, '"selector":"Shutdown"').index
        unknown = [json.dumps({"at": "message", "caller": "AI Notifier", "selector": "AI Art Selection Changed",
                               "check": 0, "self": "plugin#1", "globals": "block#1", "basic": "basic"}) + "\n",
                   '{"at":"message end","result":0,"globals":"block#1"}\n']
        no_record = ['{"at":"message","caller":"SP Interface","selector":"About","record":null}\n',
                     '{"at":"message end","result":1297303359}\n']
        unload_reload = [line.replace('"block#1"', "null") for selector in ("Unload", "Reload")
                         for line in message_with(life, f'"selector":"{selector}"')]
        startup = message_with(about, '"selector":"Startup"')
        served = where(startup, '"function":"BasicSuite.AcquireSuite","result":0').index
        failed_startup = startup[:served] + [startup[served].replace('"result":0,"out":[null,null,"table"]', '"result":-108'),
                                             '{"at":"message end","result":-108,"globals":null}\n']
        about_init = where(about, '"at":"callback","function":"DialogInitProc"').index
        about_modal = where(about, '"at":"return","function":"ADMDialogSuite.Modal"').index
        # Each case: its name, the log, and the rules of the notes it gives (none: no line but the last).
        cases = [
            ("an IsEqual that is not byte equality: \"ai menu\"/\"ai go\" is \"AI Menu\"/\"AI Go\"",
             edit_lines(error, '"AI ', lambda l: l.replace('"caller":"AI Menu","selector":"AI Go"',
                                                           '"caller":"ai menu","selector":"ai go"')
                        .replace('"args":["AI Menu"', '"args":["ai menu"').replace('"args":["AI Go"', '"args":["ai go"')),
             ["is-equal", "is-equal"]),
            ("a message outside the contract's list", life[:shutdown] + unknown + life[shutdown:], ["message-known"]),
            ("a message with no record", life[:shutdown] + no_record + life[shutdown:], ["message-record"]),
            ("a suite acquisition failing after it was served",
             edit_after(life, '"selector":"AI Go"', '"result":0,"out":[null,null,"table"]',
                        lambda l: l.replace('"result":0,"out":[null,null,"table"]', '"result":-108')), ["acquire-served"]),
            ("a Startup whose suites' acquisition failed, then the other messages",
             about[:1] + failed_startup + [l for l in about[1:] if l not in startup], ["acquire-served"]),
            ("Modal failing without calling init",
             edit_line(about[:about_init] + about[about_modal:], '"at":"return","function":"ADMDialogSuite.Modal"',
                       lambda l: l.replace('"result":1', '"result":-108')), ["modal-failed"]),
            ("a new Startup after Shutdown", life + message_with(life, '"selector":"Startup"'), []),
            ("Unload and Reload before Startup", header + unload_reload + [l for block in messages for l in block], []),
            ("an empty selection: a handle with a null array",
             edit_line(error, '"array":["art#1"', lambda l: re.sub(r'"array":\[[^]]*\]', '"array":null', l)), []),
            ("RealToString's number with a decimal point",
             edit_line(error, '"out":[null,null,"-108"]', lambda l: l.replace('"-108"', '"-108.0"')), []),
            ("the item on the message line, as older logs have it",
             edit_line(edit_line(life, '"selector":"AI Go"', lambda l: l.replace('"basic":"basic"', '"basic":"basic","menuItem":"item#2"')),
                       ',"menuItem":"item#2"}', lambda l: l.replace(',"menuItem":"item#2"}', "}")), []),
            ("the proxy's plain note and its unload after Shutdown",
             life[:shutdown] + ['{"at":"proxy","note":"set the About box\'s recording line"}\n']
             + life[shutdown:] + ['{"at":"unload"}\n'], []),
        ]
        rules = self.rules()
        for name, content, notes in cases:
            with self.subTest(name):
                result = run("replay", "--against-contract", self.write(content))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                *lines, last = result.stdout.splitlines()
                self.assertEqual([re.sub(r"^line \d+ note \[([a-z-]+)\]: .*", r"\1", line) for line in lines], notes)
                self.assertTrue(all(rules[rule][0] == "note" for rule in notes), notes)
                self.assertRegex(last, r"^the host's side of \d+ messages agrees with the contract" +
                                 (f": 0 findings, {len(notes)} notes?$" if notes else "$"))

    def test_against_the_contract_names_each_answer_a_host_must_not_give(self):
        life = lines_of(SESSIONS / "life_cycle.jsonl")
        error = lines_of(SESSIONS / "error_dialog.jsonl")
        about = lines_of(SESSIONS / "about.jsonl")
        header, _ = messages_of(about)
        start, about_box, end = (message_with(about, f'"selector":"{selector}"') for selector in ("Startup", "About", "Shutdown"))
        shutdown = message_with(life, '"selector":"Shutdown"')
        init = [line for line in about if '"function":"DialogInitProc"' in line]
        ai_go = '"selector":"AI Go"'
        # Each case: the rule of its one finding, the log, and words of the finding.
        cases = [
            ("acquire-table", edit_line(error, '"out":[null,null,"table"]', lambda l: l.replace('"table"', "null")),
             "AcquireSuite(SP Blocks Suite version 2) succeeded with a null table"),
            ("real-to-string", edit_line(error, '"out":[null,null,"-108"]', lambda l: l.replace('"-108"', '"minus"')),
             "RealToString wrote \"minus\", not a decimal number"),
            ("life-startup", life + [l for l in life if '"selector":"Unload"' in l][:1],
             "the host sent SP Access/Unload after \"Shutdown\""),
            ("life-startup", life + [l.replace('"globals":"block#1"', '"globals":null') for l in shutdown],
             "the host sent SP Interface/Shutdown after \"Shutdown\""),
            ("life-first", header + about_box + start + end,
             "the host sent SP Interface/About before \"Startup\""),
            ("life-first", header + [l.replace('"block#1"', "null") for l in message_with(life, '"selector":"Unload"')
                                     + message_with(life, '"selector":"Reload"')] + about_box + start + end,
             "the host sent SP Interface/About before \"Startup\""),
            ("life-reload", [l for l in life if l not in message_with(life, '"selector":"Reload"')],
             "after \"Unload\" the host sent AI Menu/AI Go before \"Reload\""),
            ("message-globals", edit_line(life, ai_go, lambda l: l.replace('"globals":"block#1"', '"globals":"block#7"')),
             'passed the globals word "block#7" where the last message left "block#1"'),
            ("message-self", edit_line(life, ai_go, lambda l: l.replace('"self":"plugin#1"', '"self":"plugin#2"')),
             'passed the plug-in reference "plugin#2" where the first message passed "plugin#1"'),
            ("menu-item", edit_line(edit_line(life, ai_go, lambda l: l.replace('"basic":"basic"', '"basic":"basic","menuItem":"item#99"')),
                                    ',"menuItem":"item#2"}', lambda l: l.replace(',"menuItem":"item#2"}', "}")),
             'AI Menu/AI Go names the item "item#99", which AddMenuItem never handed out'),
            ("menu-item", edit_line(life, ',"menuItem":"item#2"}', lambda l: l.replace('"item#2"', '"item#99"')),
             'AI Menu/AI Go names the item "item#99", which AddMenuItem never handed out'),
            ("menu-item-null",
             edit_line(life, '"out":[null,null,null,null,"item#1"]', lambda l: l.replace('"item#1"', "null")),
             "AddMenuItem succeeded with a null item"),
            ("block", edit_line(life, '"out":[null,null,"block#1"]', lambda l: l.replace('"block#1"', "null")),
             "AllocateBlock succeeded with a null block"),
            ("selection",
             edit_line(error, '"array":["art#1"', lambda l: re.sub(r'"array":\[[^]]*\]', '"array":["art#1"]', l)),
             "GetSelectedArt's array holds 1 entries, fewer than its count 4"),
            ("index-string",
             edit_line(error, '"args":["plugin#1",17000,1,"out",255]', lambda l: l.replace("255]", "5]")),
             "GetIndexString wrote 11 bytes, more than its maxLength 5"),
            ("modal-init",
             edit_after(about, '"at":"callback end","function":"DialogInitProc"', "", lambda l: l + "".join(init)),
             "Modal called the dialog's init 2 times, not once"),
            ("user-data", edit_line(error, '"function":"ADMDialogSuite.GetUserData","result":"data#1"',
                                    lambda l: l.replace('"data#1"', '"data#2"')),
             'GetUserData answered "data#2", not the user data "data#1" Modal was given'),
        ]
        rules = self.rules()
        for rule, content, words in cases:
            with self.subTest(f"{rule}: {words}"):
                result = run("replay", "--against-contract", self.write(content))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                found = [line for line in result.stdout.splitlines() if re.match(r"line \d+ \[", line)]
                self.assertEqual(len(found), 1, result.stdout)
                self.assertRegex(found[0], rf"^line \d+ \[{rule}\]: ")
                self.assertIn(words, found[0])
                self.assertEqual(rules[rule][0], "breach")
                self.assertRegex(result.stdout,
                                 r"the host's side of \d+ messages differs from the contract: 1 finding, \d+ notes?\n$")

    def test_what_replay_refuses_it_refuses(self):
        every = lines_of(SESSIONS / "every_angle.jsonl")
        cases = [
            ("a line that is no JSON", every[:where(every, '"at":"call"').index] + ["{\"n\":11,\"at\":\n"]
             + every[where(every, '"at":"call"').index + 1:]),
            ("a matrix of seven reals", edit_line(every, '"at":"return","function":"TextPathSuite.GetTextMatrix"',
                                                   lambda l: l.replace('["3f800000",', '["3f800000","3f800000",', 1))),
            ("a result \"zero\"", edit_line(every, '"at":"return","function":"BasicSuite.AcquireSuite","result":0',
                                             lambda l: l.replace('"result":0', '"result":"zero"'))),
        ]
        for name, content in cases:
            with self.subTest(name):
                result = run("replay", "--against-contract", self.write(content))
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


@unittest.skipIf(WINE, "natively")
class RecordingHere(ReplayCase):
    """The proxy built natively, Slewline-record.so, with Slewline.so set aside beside it as
    Slewline.so.recording, in a folder of its own."""

    def install(self, plugin=True):
        for name in ["Slewline-record.so", "Slewline-record.res"]:
            shutil.copy(BUILD / name, self.dir / name)
        if plugin:
            shutil.copy(BUILD / "Slewline.so", self.dir / "Slewline.so.recording")
        return self.dir / "Slewline-record.so"

    def logs(self):
        return sorted(self.dir.glob("Slewline-record-*.jsonl"))

    def test_the_host_sees_what_it_sees_without_the_proxy(self):
        proxy = self.install()
        for args in [["run", SOURCE / "examples" / "poster.json", "--choose", "Slewline 30", "--out", "OUT"],
                     ["run", SOURCE / "examples" / "poster.json", "--choose", "Slewline -45", "--fail", "GetTextMatrix",
                      "--out", "OUT"],
                     ["menu"]]:
            with self.subTest(" ".join(map(str, args[:3]))):
                results = []
                for module, out in [(BUILD / "Slewline.so", self.dir / "plain.json"), (proxy, self.dir / "recorded.json")]:
                    words = [out if a == "OUT" else a for a in args]
                    results.append(run(*words, "--plugin", module))
                self.assertEqual(results[0].returncode, results[1].returncode)
                self.assertEqual(results[0].stdout.replace("plain.json", "OUT"), results[1].stdout.replace("recorded.json", "OUT"))
                if "OUT" in args:
                    self.assertEqual((self.dir / "plain.json").read_bytes(), (self.dir / "recorded.json").read_bytes())
        self.assertEqual(len(self.logs()), 3, "one log per process")
        for log in self.logs():
            self.assertReplays(run("replay", log), log.name)
            self.assertTrue(log.read_text().endswith("}\n"), "every line whole")

    def test_the_about_box_says_where_the_log_is(self):
        proxy = self.install()
        result = run("about", "--plugin", proxy)
        self.assertEqual(result.returncode, 0, result.stderr)
        [log] = self.logs()
        self.assertIn(f'item 5  Static  "Recording this session: the log is beside the recorder, {log}"', result.stdout)
        header = json.loads(lines_of(log)[0])
        self.assertEqual((header["place"], header["file"], header["plugin"], header["pointerBytes"]),
                         ("beside the recorder", str(log), str(self.dir / "Slewline.so.recording"), 8))
        self.assertReplays(run("replay", log), "about")

    @unittest.skipIf(os.geteuid() == 0, "a folder no one may write to is writable by root")
    def test_a_folder_it_cannot_write_to_sends_the_log_to_the_temporary_folder(self):
        proxy = self.install()
        temporary = self.dir / "temporary"
        temporary.mkdir()
        self.dir.chmod(0o555)
        try:
            result = subprocess.run([*HOST, "about", "--plugin", str(proxy)], capture_output=True, text=True,
                                    env={**os.environ, "TMPDIR": str(temporary)}, timeout=60)
        finally:
            self.dir.chmod(0o755)
        [log] = sorted(temporary.glob("Slewline-record-*.jsonl"))
        self.assertIn(f"the log is in the temporary folder, {log}", result.stdout)
        self.assertEqual(json.loads(lines_of(log)[0])["place"], "in the temporary folder")

    def test_each_wrong_arrangement_is_said_with_what_to_do_and_nothing_else_happens(self):
        # What the folder holds beside the recorder, and the alert's words for it.
        missing = self.dir / "Slewline.so.recording"
        cases = [
            ("nothing", [], f"there is no {missing}. Put the recorder into the folder that holds Slewline.so and "
                            "rename Slewline.so to Slewline.so.recording"),
            ("the plug-in not renamed", ["Slewline.so"],
             f"there is no {missing}, but Slewline.so is there, not renamed yet. Quit the host and rename Slewline.so "
             "to Slewline.so.recording"),
            ("renamed with its extension kept", ["Slewline.so.recording.so"],
             f"there is no {missing}, but a file Slewline.so.recording.so is there: its name still ends in .so, which "
             "File Explorer hides. Show file name extensions and rename it Slewline.so.recording"),
            ("a file that is no module under the name", ["Slewline.so.recording:text"], f"cannot load {missing}: "),
            ("the recorder itself named after the plug-in, nothing set aside", ["Slewline.so:recorder"],
             f"there is no {missing}, and the recorder itself is named Slewline.so. Name it Slewline-record.so, then "
             "put it beside Slewline.so.recording"),
        ]
        for name, files, words in cases:
            with self.subTest(name):
                for old in self.dir.iterdir():
                    old.unlink()
                proxy = self.install(plugin=False)
                for file in files:
                    target, _, kind = file.partition(":")
                    if kind == "text":
                        (self.dir / target).write_text("not a module\n")
                    elif kind == "recorder":
                        proxy = proxy.rename(self.dir / target)
                        (self.dir / "Slewline-record.res").rename(self.dir / "Slewline.res")
                    else:
                        shutil.copy(BUILD / "Slewline.so", self.dir / target)
                result = run("menu", "--plugin", proxy)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"Alert: Slewline-record: {words}", result.stdout)
                self.assertEqual(result.stdout.count("Alert:"), 1, result.stdout)
                self.assertNotIn(str(missing) + ": " + str(missing), result.stdout, "the path said once")
                self.assertNotIn("Slewline 90", result.stdout)
                [log] = self.logs()
                self.assertEqual([json.loads(line)["at"] for line in lines_of(log)], ["log", "proxy"])
                self.assertTrue(json.loads(lines_of(log)[1])["failed"])
                # Its replay compares nothing, and says why in the proxy's words.
                replayed = run("replay", log)
                self.assertEqual(replayed.returncode, 3, replayed.stdout + replayed.stderr)
                self.assertIn(f"the proxy noted on line 2 that the recording is not whole: Slewline-record: {words}",
                              replayed.stdout)
                self.assertNotIn("no difference", replayed.stdout)

    def test_the_recorder_under_the_plugins_own_name_still_records(self):
        # Named Slewline.so itself, the recorder is no copy of the plug-in the host loaded.
        self.install()
        (self.dir / "Slewline-record.so").rename(self.dir / "Slewline.so")
        (self.dir / "Slewline-record.res").rename(self.dir / "Slewline.res")
        result = run("menu", "--plugin", self.dir / "Slewline.so")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Alert:", result.stdout)
        self.assertIn("Slewline 90", result.stdout)
        [log] = self.logs()
        self.assertReplays(run("replay", log), log.name)

    def test_modules_of_this_interface_behind_it_are_checked_as_without_it(self):
        # Each module wrong on purpose, behind the proxy under the plug-in's name: the checker's
        # report is the one it gives the module alone, and every session the proxy leaves replays
        # against the module. (A module whose dialogs differ from Slewline's would not: the host
        # reads the proxy's resources, which are the plug-in's.)
        for name, level in [("sound", "2"), ("keeps_suite", "1"), ("keeps_selection", "1"), ("alert_on_success", "1"),
                            ("derefs_failed_table", "2")]:
            # The proxy's About line adds two host calls, so the fault sweep makes two runs more; and
            # the host reads the labels from the proxy's resources, which are the plug-in's, where the
            # module alone has labels of its own ("Turn Slewline 90" for "Slewline 90").
            # A crash's finding quotes what the process printed last, with addresses, under a sanitizer.
            # So a run's failing call after the About box has another number behind the proxy.
            figures = re.compile(r"\(\d+ runs in [\d.]+ s\)|\d+ runs?\)|and \d+ more|; it printed last: [^\n]*|0x[0-9a-f]+"
                                 r"|(?<=\] )calls? \d+(?: and \d+)? ")
            labels = re.compile(r'"Turn (?=Slewline )')
            with self.subTest(name):
                for old in self.logs():
                    old.unlink()
                module = BUILD / "faulty" / f"{name}.so"
                shutil.copy(BUILD / "Slewline-record.so", self.dir / "Slewline-record.so")
                shutil.copy(BUILD / "Slewline-record.res", self.dir / "Slewline-record.res")
                shutil.copy(module, self.dir / "Slewline.so.recording")
                alone = run("check", "--level", level, "--plugin", module)
                behind = run("check", "--level", level, "--plugin", self.dir / "Slewline-record.so")
                self.assertEqual(behind.returncode, alone.returncode, behind.stdout)
                self.assertEqual(figures.sub("", behind.stdout.replace(str(self.dir / "Slewline-record.so"), "MODULE")),
                                 figures.sub("", labels.sub('"', alone.stdout.replace(str(module), "MODULE"))))
                logs = self.logs()
                self.assertTrue(logs)
                for log in logs:
                    # A session the module crashed in ends inside its last message: its replay meets
                    # the same crash (which a sanitizer ends with status 1), or reaches the log's end first.
                    if json.loads(lines_of(log)[-1])["at"] != "message end":
                        self.assertIn(run("replay", log, "--plugin", module).returncode, (0, 1, -signal.SIGSEGV),
                                      log.name)
                        continue
                    self.assertReplays(run("replay", log, "--plugin", module), f"{name}: {log.name}")

    def test_under_a_host_that_answers_with_faults_check_passes_and_every_session_replays(self):
        proxy = self.install()
        result = run("check", "--level", CHECK_LEVEL, "--plugin", proxy, "--jobs", "4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        logs = self.logs()
        # A log per process of the checker: the module's own group's, then those run at once.
        self.assertGreaterEqual(len(logs), 3, "a log per process of the checker")
        for log in logs:
            with self.subTest(log.name):
                self.assertReplays(run("replay", log), log.name)


@unittest.skipUnless(WINE, "under Wine")
class RecordedUnderWine(ReplayCase):
    def test_the_kept_sessions_are_what_the_dll_records_now_and_replay_under_wine(self):
        native_host = SOURCE / "build" / "native" / "slewline-host"
        native_plugin = native_host.parent / "Slewline.so"
        for name, words in record_sessions.SESSIONS:
            with self.subTest(name):
                text = record_sessions.record(HOST, BUILD / "Slewline-record.aip", BUILD / "Slewline.aip",
                                              SOURCE / "examples", name, words)
                self.assertEqual(without_times(text), without_times((SESSIONS / f"{name}.jsonl").read_text()),
                                 f"{name} records otherwise than kept: if the plug-in's calls changed on purpose, "
                                 f"renew the kept sessions with {RENEW}")
                log = self.dir / f"{name}.jsonl"
                log.write_text(text)
                self.assertReplays(run("replay", log, "--plugin", BUILD / "Slewline.aip"), name)
                if native_host.exists() and native_plugin.exists():
                    self.assertReplays(run("replay", log, "--plugin", native_plugin, host=[str(native_host)]), name)


    def test_under_a_host_that_answers_with_faults_check_passes_through_the_dll_and_every_session_replays(self):
        shutil.copy(BUILD / "Slewline-record.aip", self.dir / "Slewline-record.aip")
        shutil.copy(BUILD / "Slewline.aip", self.dir / "Slewline.aip.recording")
        result = run("check", "--level", "2", "--plugin", self.dir / "Slewline-record.aip", "--jobs", "4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        logs = sorted(self.dir.glob("Slewline-record-*.jsonl"))
        # A log per process of the checker: the module's own group's, then those run at once.
        self.assertGreaterEqual(len(logs), 3, "a log per process of the checker")
        native_host = SOURCE / "build" / "native" / "slewline-host"
        for log in logs:
            with self.subTest(log.name):
                if native_host.exists():
                    self.assertReplays(run("replay", log, host=[str(native_host)]), log.name)
                else:
                    self.assertReplays(run("replay", log, "--plugin", BUILD / "Slewline.aip"), log.name)


if __name__ == "__main__":
    if WINE and not os.environ.get("DISPLAY"):
        print("skipped: the sessions' dialogs need a display (scripts/test-win32 starts Xvfb)")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
