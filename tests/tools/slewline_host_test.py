#!/usr/bin/python3
"""slewline-host as a user runs it: each subcommand's main path, bad input, the pictures it draws
and the document round trip; then a table of hostile paths, files, modules and options, each
checked for its exit status, one line naming the file, and every file on disk unchanged.
Usage: slewline_host_test.py BUILD_DIR EXAMPLES_DIR [--wine]
With --wine, the table's cases that apply to Windows run against slewline-host.exe under Wine."""
import hashlib
import json
import os
import pathlib
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = pathlib.Path(sys.argv[1]).resolve()
EXAMPLES = pathlib.Path(sys.argv[2]).resolve()
WINE = "--wine" in sys.argv[3:]
HOST = [shutil.which("wine") or "wine", str(BUILD / "slewline-host.exe")] if WINE else [str(BUILD / "slewline-host")]
MODULE = "Slewline.aip" if WINE else "Slewline.so"
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from angle_list import angle_labels  # noqa: E402

LABELS = angle_labels()


def run(*args, cwd=None):
    result = subprocess.run([*HOST, *args], capture_output=True, cwd=cwd, timeout=120)
    result.raw_stderr = result.stderr
    result.stdout = result.stdout.decode("utf-8", "replace")
    result.stderr = "\n".join(line for line in result.stderr.decode("utf-8", "replace").splitlines()
                              if not (WINE and is_wine_noise(line))) + ("\n" if result.stderr else "")
    return result


def is_wine_noise(line):
    # Wine's own diagnostics ("0024:fixme:..."), not the program's.
    return ":fixme:" in line or ":err:" in line or ":warn:" in line


class HostTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.dir)

    def check_svg(self, path):
        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        png = self.dir / (path.name + ".png")
        rendered = subprocess.run(["rsvg-convert", str(path), "-o", str(png)], capture_output=True, text=True)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        self.assertGreater(png.stat().st_size, 1000)
        return root


@unittest.skipIf(WINE, "the native host's commands")
class Commands(HostTest):
    def test_help_for_each_command(self):
        for command in ["", "menu", "run", "about", "demo"]:
            result = run(*([command] if command else []), "--help")
            self.assertEqual(result.returncode, 0, command)
            self.assertIn("Usage: slewline-host", result.stdout)

    def test_the_page_each_help_and_the_option_table_list_the_same_options_and_statuses(self):
        source = pathlib.Path(__file__).resolve().parents[2]
        page = (source / "docs" / "slewline-host.md").read_text()
        # The page's table: a row per command, its options and its exit statuses.
        rows = {}
        for line in page.splitlines():
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) == 3 and cells[0].startswith("`") and re.fullmatch(r"\d(, \d)*", cells[2]):
                rows[cells[0].strip("`").split()[1]] = (set(re.findall(r"`(--[a-z-]+)", cells[1])),
                                                        set(cells[2].replace(",", " ").split()))
        self.assertEqual(set(rows), {"menu", "run", "about", "demo", "check", "replay"})
        # What the program registers: every option name in the table of options.cpp.
        table = set(re.findall(r'add_(?:option|flag)\(\s*"(--[a-z-]+)"',
                               (source / "tools" / "slewline-host" / "options.cpp").read_text()))
        internal = {"--child", "--from", "--hung"}  # the checker's own processes, by their environment
        program = {"--version", "--press-ok"}  # the program's, and the Windows build's dialogs
        listed = set().union(*(options for options, _ in rows.values()))
        self.assertEqual(table - internal - program, listed, "every option of the program is on the page")
        for command, (options, statuses) in rows.items():
            with self.subTest(command):
                help_text = run(command, "--help").stdout
                self.assertEqual(set(re.findall(r"^  (?:-h,)?(--[a-z-]+)", help_text, re.M)) - {"--help"}, options)
                said = help_text[help_text.index("Exit status:"):]
                self.assertEqual(set(re.findall(r"(?:: |; |, )(\d) ", said)), statuses)
                for words in ("REQUIRED", "Excludes", "Needs", ":INT", " TEXT", "in [", "Print this help"):
                    self.assertNotIn(words, help_text, "a note of the option library")
            self.assertEqual(run(command, "--child", "x").returncode, 2, "the checker's own options are its own")
        # Ranges and defaults in the same words on the page and in each help, whatever the line breaks.
        said = " ".join(page.replace("`", "").split())
        for command, words in [("check", "at most 1000"), ("check", "0 to 4294967295"), ("check", "at most 3600"),
                               ("demo", "demo.svg in the working folder"), ("run", "--select IDS"),
                               ("run", "--out FILE"), ("run", "one --fail for each call")]:
            with self.subTest(command, words=words):
                self.assertIn(words, " ".join(run(command, "--help").stdout.split()))
                self.assertIn(words, said)

    def test_menu_prints_the_tree(self):
        result = run("menu")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Type Plugins2   (a menu group of the host's: the plug-in's items hang from it)\n└── Slewline",
                      result.stdout)
        for label in LABELS:
            self.assertIn(f'{label}   (name "{label}", enabled by the host by itself: action 1, criteria 0, 0, 0x10000, 0, 0, 0)',
                          result.stdout)

    def test_run_rotates_writes_and_draws(self):
        out, svg = self.dir / "out.json", self.dir / "out.svg"
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 45", "--out", str(out), "--svg", str(svg))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("headline (text): [1 0 0 1 | 72 640] -> [0.7071 -0.7071 0.7071 0.7071 | 72 640], selected", result.stdout)
        self.assertIn("border (path): (no text path) unchanged, deselected", result.stdout)
        self.assertIn("Selected now: headline, sideline", result.stdout)
        objects = {o["id"]: o for o in json.loads(out.read_text())["objects"]}
        self.assertEqual(objects["headline"]["textPath"]["matrix"], [0.7071, -0.7071, 0.7071, 0.7071, 72, 640])
        self.check_svg(svg)

    def test_select_overrides_the_documents_selection(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--select", "footer")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Selected now: footer\n", result.stdout)
        self.assertIn("headline (text): [1 0 0 1 | 72 640] unchanged, not selected", result.stdout)

    def test_about_shows_and_draws_the_dialog(self):
        svg = self.dir / "about.svg"
        result = run("about", "--svg", str(svg))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('Dialog "About Slewline" (About Dialog, template 16050)', result.stdout)
        self.assertIn('item -1  Static  "Slewline, v 10.0"', result.stdout)
        self.assertIn("item 4  Static  picture 16502", result.stdout)
        root = self.check_svg(svg)
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn("About Slewline", texts)
        self.assertIn("Free!", texts)

    def test_demo_writes_the_picture_with_every_angle(self):
        result = run("demo", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = self.check_svg(self.dir / "demo.svg")
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        for label in LABELS:
            self.assertEqual(texts.count(label), 2, label)  # before and after
        self.assertIn("onPath (text, path has a child): [1 0 0 1 | 210 -60] unchanged, deselected", result.stdout)

    def test_a_failing_host_call_shows_the_error_dialog(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--fail", "GetTextMatrix:2=STOP")
        self.assertEqual(result.returncode, 1)
        self.assertIn("Slewline 0: 1398034256 ('STOP')", result.stdout)
        self.assertNotIn("Plug-in Error", result.stdout)
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--fail", "GetTextMatrix:2")
        self.assertEqual(result.returncode, 1)
        self.assertIn('Dialog "Plug-in Error"', result.stdout)
        self.assertIn('item 3  Static  "-108"', result.stdout)
        result = run("menu", "--fail", "AcquireSuite@ADM Icon Suite")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Alert: Error: -108, suite: ADM Icon Suite, version: 1!", result.stdout)
        self.assertIn("Plug-in Error", result.stdout)
        # A silent code is shown by nothing, the alert included.
        result = run("menu", "--fail", "AcquireSuite@ADM Icon Suite=0x53214664")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertNotIn("Alert:", result.stdout)
        self.assertNotIn("Plug-in Error", result.stdout)


@unittest.skipIf(WINE, "the native host's messages")
class BadInput(HostTest):
    CASES = [
        ("missing", None, "cannot read: No such file or directory"),
        ("directory", "dir", "cannot read"),
        ("malformed", '{"objects": [\n  {"id": "a",,}\n]}', "line 2, column 14: not JSON: ',' where JSON has no place for it"),
        ("cut short", '{"objects": [', "not JSON: the file ends before the document does"),
        ("a word JSON lacks", '{"objects": [tru]}', "line 1, column 17: not JSON: a word or number JSON does not have"),
        ("wrong type", '{"objects": [{"id": "a", "kind": "text", "selected": "yes"}]}',
         "objects[0].selected: expected true or false, found a string"),
        ("unknown kind", '{"objects": [{"id": "a", "kind": "blob"}]}', 'objects[0].kind: unknown kind "blob"'),
        ("duplicate id", '{"objects": [{"id": "a", "kind": "text"}, {"id": "a", "kind": "path"}]}',
         'objects[1].id: duplicate id "a"'),
        ("non-finite", '{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0, 0, 1, 1e39, 0]}}]}',
         "objects[0].textPath.matrix[4]: not a finite 32-bit real"),
        ("short matrix", '{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0]}}]}',
         "objects[0].textPath.matrix: expected six numbers"),
        # A field missing is placed where its object starts, not at its closing brace.
        ("missing field", '{"objects": [\n  {"id": "a",\n   "selected": true}\n]}',
         'line 2, column 4: objects[0]: missing field "kind"'),
        ("matrix missing", '{"objects": [{"id": "a", "kind": "text",\n  "textPath": {\n    "hasChild": true}}]}',
         'line 2, column 16: objects[0].textPath: missing field "matrix"'),
    ]

    def test_each_is_one_line_exit_2_and_no_output_written(self):
        for name, content, message in self.CASES:
            with self.subTest(name):
                doc = self.dir / "doc.json"
                if doc.is_dir():
                    doc.rmdir()
                elif doc.exists():
                    doc.unlink()
                if content == "dir":
                    doc.mkdir()
                elif content is not None:
                    doc.write_text(content)
                out, svg = self.dir / "out.json", self.dir / "out.svg"
                out.write_text("keep")
                result = run("run", str(doc), "--choose", "Slewline 0", "--out", str(out), "--svg", str(svg))
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(str(doc), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(out.read_text(), "keep")
                self.assertFalse(svg.exists())
                self.assertEqual(sorted(p.name for p in self.dir.iterdir() if p.name != "doc.json"), ["out.json"])

    def test_an_unknown_label_lists_every_item(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Turn by 33")
        self.assertEqual(result.returncode, 2)
        self.assertIn('no menu item "Turn by 33"', result.stderr)
        for label in LABELS:
            self.assertIn(f'"{label}"', result.stderr)

    def test_a_plugin_that_cannot_be_loaded_is_reported_with_the_loaders_reason(self):
        result = run("menu", "--plugin", str(self.dir / "missing.so"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("missing.so: cannot read: No such file or directory", result.stderr)
        libc = subprocess.run(["gcc", "-print-file-name=libm.so.6"], capture_output=True, text=True).stdout.strip()
        result = run("menu", "--plugin", libc)
        self.assertEqual(result.returncode, 2)
        self.assertIn("undefined symbol: PluginMain", result.stderr)

    def test_bad_options(self):
        for args, message in [(["spin"], 'unknown command "spin"'), (["run", "x.json"], "--choose"),
                              (["menu", "--fail", "Nothing"], 'unknown operation "Nothing"'),
                              (["menu", "--fail", "Modal:0"], 'N "0" is not a whole number from 1')]:
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(message, result.stderr)


@unittest.skipIf(WINE, "the native host's messages")
class Mistakes(HostTest):
    """A newcomer's mistakes on the command line: each answered on one line that names what was
    typed and what to type instead, exit status 2, nothing written."""
    DOC = str(EXAMPLES / "poster.json")
    LOG = str(pathlib.Path(__file__).resolve().parents[1] / "record" / "sessions" / "about.jsonl")
    CASES = [
        ("misspelt option", ["run", DOC, "--chose", "Slewline 45"], ['"--chose"', "did you mean --choose?"]),
        ("misspelt option after others", ["run", DOC, "--choose", "Slewline 45", "--selct", "headline"],
         ['"--selct"', "did you mean --select?"]),
        ("one dash", ["run", DOC, "-choose", "Slewline 45"], ['"-choose"', "did you mean --choose?"]),
        ("nothing close", ["run", DOC, "--choose", "Slewline 45", "--frobnicate"],
         ['"--frobnicate"',
          "its options are --help, --choose, --select, --out, --svg, --objects, --summary, --plugin, --fail"]),
        ("label without quotes", ["run", DOC, "--choose", "Slewline", "45"],
         ['"Slewline" and "45" came apart', '--choose "Slewline 45"']),
        ("unknown label", ["run", DOC, "--choose", "Slewline 33"], ['no menu item "Slewline 33"', '"Slewline 30"']),
        ("a word no option takes", ["run", DOC, "stray", "--choose", "Slewline 0"],
         ['unexpected word "stray"', "run takes one document, DOC"]),
        ("a word for a command that takes none", ["menu", "extra"],
         ['unexpected word "extra"', "menu takes no words, only options"]),
        ("another command's option", ["menu", "--choose", "Slewline 0"], ["--choose is an option of run, not of menu"]),
        ("option before the command", ["--choose", "Slewline 0"],
         ["--choose is an option of run: the command comes first"]),
        ("misspelt command", ["rn", DOC], ['unknown command "rn"', "did you mean run?"]),
        ("unknown command", ["rotate"], ['unknown command "rotate"', "the commands are menu, run, about, demo, check and replay"]),
        ("misspelt help", ["--hlp"], ['"--hlp"', "did you mean --help?"]),
        ("no label", ["run", DOC], ["run needs --choose LABEL"]),
        ("no document", ["run"], ["run needs a document: slewline-host run DOC --choose LABEL"]),
        # Where the option library would answer in words of its own.
        ("an option given twice", ["run", DOC, "--choose", "Slewline 45", "--choose", "Slewline 30"],
         ["--choose is given twice; give it once"]),
        ("an option without its value", ["run", DOC, "--choose"], ["--choose needs a value: --choose LABEL"]),
        ("a value missing before the next option", ["run", DOC, "--choose", "--out", "x.json"],
         ["--choose needs a value: --choose LABEL"]),
        ("no command", [], ["no command: slewline-host COMMAND, one of menu, run, about, demo, check and replay"]),
        ("help as a command", ["help"], ['there is no command "help"', "slewline-host --help lists the commands"]),
        ("the program's option after a command", ["run", "--version"],
         ["--version is an option of slewline-host itself, not of run: slewline-host --version"]),
        ("an unknown command asked for its help", ["chek", "--help"], ['unknown command "chek"']),
        ("a misspelt command asked for its help", ["rn", "--help"], ['unknown command "rn"', "did you mean run?"]),
        # Labels almost right.
        ("a label in other case", ["run", DOC, "--choose", "slewline 45"], ['did you mean "Slewline 45"?']),
        ("a label without its space", ["run", DOC, "--choose", "Slewline45"], ['did you mean "Slewline 45"?']),
        ("the number alone", ["run", DOC, "--choose", "-45"], ['did you mean "Slewline -45"?']),
        ("a Unicode minus", ["run", DOC, "--choose", "Slewline \u221245"],
         ['did you mean "Slewline -45"?', "a Unicode minus sign (U+2212) where the menu has a plain '-'"]),
        ("an en dash", ["run", DOC, "--choose", "Slewline \u201360"], ['did you mean "Slewline -60"?', "an en dash"]),
        ("a label of 5,000 characters", ["run", DOC, "--choose", "x" * 5000], ["... (5000 characters)"]),
        ("--fail in other case", ["menu", "--fail", "gettextmatrix"], ["did you mean GetTextMatrix?"]),
        ("--fail with code 0", ["menu", "--fail", "GetTextMatrix=0"], ["CODE 0 is success, not a failure"]),
        ("AcquireSuite in other case", ["menu", "--fail", "acquiresuite@AI Menu Suite"], ["did you mean AcquireSuite?"]),
        ("a suite in other case", ["menu", "--fail", "AcquireSuite@ai menu suite"],
         ['no suite "ai menu suite"; did you mean "AI Menu Suite"?']),
        # One --fail for each call: two for the same call are refused, naming both.
        *[(f"--fail twice for one call: {first} and {second}", ["menu", "--fail", first, "--fail", second],
           [f'"{second}" names a call that "{first}" already names: give each call one --fail'])
          for first, second in [("GetTextMatrix=PARM", "GetTextMatrix=STOP"), ("GetTextMatrix:2", "GetTextMatrix:all"),
                                ("AcquireSuite@AI Menu Suite:all", "AcquireSuite@AI Menu Suite:3")]],
        # A flag takes no value: --flag=anything is refused, not read as true or false.
        *[(f"a value for {word}", [*command, word], [f"{word.split('=')[0]} takes no value: type {word.split('=')[0]} alone"])
          for command, word in [(["run", DOC, "--choose", "Slewline 0"], "--summary=0"),
                                (["run", DOC, "--choose", "Slewline 0"], "--summary=off"),
                                (["demo"], "--objects=maybe"), (["check"], "--list-rules=false"), (["check"], "--list=0"),
                                (["check"], "--list=no"), (["replay", LOG], "--against-contract=no"),
                                (["replay", LOG], "--against-contract=bogus"), ([], "--help=foo"), (["menu"], "--help=1"),
                                ([], "--version=1")]],
        # Every value echoed is cut, paths included, and a path is shown as typed.
        ("a long --select", ["run", DOC, "--choose", "Slewline 0", "--select", "x" * 3000],
         ['no object with id "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (3000 characters)"']),
        ("a long --plugin", ["menu", "--plugin", "x" * 3000], ["cannot load the plug-in: xxxx", "... (3000 characters)"]),
        ("a long --svg", ["about", "--svg", "x" * 3000 + ".svg"], ["... (3004 characters)"]),
        ("a long --foreground", ["check", "--foreground", "é" * 3000], ['no scenario "éééé', "... (3000 characters)"]),
        # The same words for every command that loads the module.
        ("a relative module path", ["check", "--plugin", "nope/nope.so"],
         ["slewline-host: cannot load the plug-in: nope/nope.so: cannot read"]),
        ("a relative module path for menu", ["menu", "--plugin", "nope/nope.so"],
         ["slewline-host: cannot load the plug-in: nope/nope.so: cannot read"]),
        # Paths named as typed.
        ("an empty document path", ["run", "", "--choose", "Slewline 0"], ["DOC: an empty path"]),
        ("the document from standard input", ["run", "-", "--choose", "Slewline 0"],
         ['standard input ("-") is not supported for DOC']),
        ("an empty --select", ["run", DOC, "--choose", "Slewline 0", "--select", ""], ["--select: an empty list"]),
        ("an empty id in --select", ["run", DOC, "--choose", "Slewline 0", "--select", "headline,"],
         ['--select: an empty id in "headline,"']),
        ("standard output twice", ["run", DOC, "--choose", "Slewline 0", "--out", "-", "--svg", "-"],
         ['--out and --svg both name standard output ("-")']),
        ("a bad --fail", ["menu", "--fail", "GetTxtMatrix"], ['unknown operation "GetTxtMatrix"', "GetTextMatrix"]),
        ("a code with two signs", ["menu", "--fail", "GetTextMatrix=--108"], ['CODE "--108" is not a number']),
        ("a sign inside a hex code", ["menu", "--fail", "GetTextMatrix=0x-6c"], ['CODE "0x-6c" is not a number']),
        ("a level that is no level", ["check", "--level", "2.5"], ['--level "2.5": give 1, 2 or 3']),
        ("an empty --choose=", ["run", DOC, "--choose="], ["--choose= gives an empty value: give one, --choose LABEL"]),
        ("an empty --plugin", ["menu", "--plugin", ""], ["--plugin: the path is empty"]),
        ("the item the submenu hangs from", ["run", DOC, "--choose", "Slewline"],
         ['"Slewline" is the item the submenu hangs from, which runs no command', '"Slewline 90"']),
        ("a label with a no-break space", ["run", DOC, "--choose", "Slewline\u00a045"],
         ['did you mean "Slewline 45"?', "U+00A0 (a no-break space) at byte 9: the two look alike"]),
        # replay's mistakes after its log, named as before it.
        ("another command's option after the log", ["replay", LOG, "--json", "r.json"],
         ["--json is an option of check, not of replay"]),
        ("a misspelt option after the log", ["replay", LOG, "--pluginn", "x.so"],
         ['unknown option "--pluginn" for replay; did you mean --plugin?']),
        ("an option without its value after the log", ["replay", LOG, "--plugin"], ["--plugin needs a value: --plugin PATH"]),
        ("a second log", ["replay", LOG, LOG], [f'unexpected word "{LOG}": replay takes one session log, LOG']),
        ("no log", ["replay", "--against-contract"], ["replay needs a session log: slewline-host replay LOG"]),
        ("the log taken as --plugin's value", ["replay", "--plugin", LOG],
         [f'replay needs a session log: slewline-host replay LOG (--plugin took "{LOG}" as the module']),
        ("a log beside --list-rules", ["replay", "--against-contract", "--list-rules", LOG],
         [f'--list-rules prints the rules and reads no log: leave out "{LOG}"']),
        ("a module beside --against-contract", ["replay", "--against-contract", LOG, "--plugin", "x.so"],
         ["--plugin is not used with --against-contract, which reads the log alone and loads no module: "
          "leave out --plugin"]),
        ("the log from standard input", ["replay", "-"],
         ['replay: "-" names no file: give the path of a session log (standard input is not read)']),
        ("an empty log path", ["replay", ""], ["replay: an empty path names no log"]),
        # The same grammar for every command: misspelt, in other case, given twice, without its value.
        ("menu: a misspelt option", ["menu", "--plugn", "x.so"], ['"--plugn" for menu; did you mean --plugin?']),
        ("about: a misspelt option", ["about", "--sv", "x.svg"], ['"--sv" for about; did you mean --svg?']),
        ("demo: a misspelt option", ["demo", "--summery"], ['"--summery" for demo; did you mean --summary?']),
        ("check: a misspelt option", ["check", "--jsn", "r.json"], ['"--jsn" for check; did you mean --json?']),
        ("run: an option in other case", ["run", DOC, "--CHOOSE", "Slewline 0"], ['"--CHOOSE" for run; did you mean --choose?']),
        ("check: an option in other case", ["check", "--JSON", "r.json"], ['"--JSON" for check; did you mean --json?']),
        ("about: an option given twice", ["about", "--svg=a.svg", "--svg", "b.svg"], ["--svg is given twice; give it once"]),
        ("check: an option given twice", ["check", "--level=3", "--level", "2"], ["--level is given twice; give it once"]),
        ("demo: an option without its value", ["demo", "--svg"], ["--svg needs a value: --svg FILE"]),
        ("check: an option without its value", ["check", "--jobs"], ["--jobs needs a value: --jobs N"]),
        ("check: an option without its value before another", ["check", "--json", "--list"],
         ["--json needs a value: --json FILE"]),
        ("check: an option of another command", ["check", "--choose", "Slewline 0"], ["--choose is an option of run, not of check"]),
        ("check: the checker's own option", ["check", "--child", "start"], ['unknown option "--child" for check']),
        # Options that cannot go together, or that the mode given has no use for: refused, not dropped.
        ("demo: --objects and --summary", ["demo", "--objects", "--summary"],
         ["--objects lists every object and --summary none: give one of them, not both"]),
        ("check: a report beside --list", ["check", "--list", "--json", "F"],
         ["--json is not used with --list, which prints the scenarios and runs nothing: leave out --json"]),
        ("check: --list beside --list-rules", ["check", "--list", "--list-rules"],
         ["--list is not used with --list-rules, which prints the rules and runs nothing: leave out --list"]),
        ("check: a level beside --list", ["check", "--list", "--level", "1"], ["--level is not used with --list"]),
        *[(f"check: {option} beside --foreground", ["check", "--foreground", "start", option, value],
           [f"{option} is not used with --foreground, which runs one scenario in this process and writes its raw "
            f"lines: leave out {option}"])
          for option, value in [("--json", "r.json"), ("--repeat", "2"), ("--jobs", "2"), ("--seed", "1"),
                                ("--level", "3"), ("--only", "start"), ("--timeout", "5")]],
        ("replay: --list-rules alone", ["replay", "--list-rules"],
         ["--list-rules prints the rules of the contract reading: slewline-host replay --against-contract --list-rules"]),
        ("replay: a module after --against-contract's log", ["replay", "--against-contract", LOG, "--plugin", "nope.so"],
         ["--plugin is not used with --against-contract"]),
        # Numbers and their ranges, in this program's words.
        ("check: no processes", ["check", "--jobs", "0"], ['--jobs "0": give a whole number from 1 to 64']),
        ("check: too many processes", ["check", "--jobs=65"], ['--jobs "65": give a whole number from 1 to 64']),
        ("check: a word for a number", ["check", "--repeat", "twice"], ['--repeat "twice": give a whole number from 1 to 1000']),
        ("check: a negative seed", ["check", "--seed", "-1"], ['--seed "-1": give a whole number from 0 to 4294967295']),
        ("check: a seed beyond 32 bits", ["check", "--seed", "4294967296"], ['--seed "4294967296": give a whole number']),
        ("check: no time", ["check", "--timeout", "0"], ['--timeout "0": give a whole number from 1 to 3600']),
        ("check: a level of 4", ["check", "--level", "4"], ['--level "4": give 1, 2 or 3']),
        # A choice of scenarios that leaves none, named; a long pattern cut, with its length in characters.
        ("check: every scenario skipped", ["check", "--skip", "*"],
         ['the choice --skip "*" leaves no scenario to run at level 2: choose at least one']),
        ("check: the same pattern chosen and skipped", ["check", "--only", "start", "--skip", "start"],
         ['the choice --only "start" --skip "start" leaves no scenario to run']),
        ("check --list: every scenario skipped", ["check", "--list", "--skip", "*"],
         ['the choice --skip "*" leaves no scenario to run: choose at least one']),
        ("check: an empty pattern", ["check", "--only", ""], ["--only: an empty pattern; give an id"]),
        ("check: an empty pattern in a list", ["check", "--skip", "start,,about"], ["--skip: an empty pattern"]),
        ("check: a long pattern", ["check", "--skip", "é" * 3080], ["... (3080 characters)", "names no scenario"]),
        # Codes said as they were read: a sign, a hexadecimal number that is none, a dash that is no minus.
        *[(f"{command}: {name}", [command, *extra, "--fail", f"GetTextMatrix={code}"], [words])
          for command, extra in [("menu", []), ("run", [DOC, "--choose", "Slewline 0"]), ("about", []), ("demo", [])]
          for name, code, words in [
              ("a code with a plus sign", "+108",
               "CODE \"+108\" has a plus sign: write the number without it (108); four characters go in quotes: '+108'"),
              ("a hexadecimal code that is none", "0xZZ", "CODE \"0xZZ\" is not a number; four characters go in quotes: '0xZZ'"),
              ("a Unicode minus in a code", "\u2212108", "is not the minus sign '-': type -108"),
              ("five characters in quotes", "'STOPP'", "CODE 'STOPP' is not four characters: it has 5")]],
    ]

    def test_each_mistake_is_answered_on_one_line_with_the_fix(self):
        for name, args, texts in self.CASES:
            with self.subTest(name):
                result = run(*args, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("slewline-host: "), lines[0])
                for text in texts:
                    self.assertIn(text, lines[0])
                self.assertLess(len(lines[0]), 700, "a long value is cut")
                self.assertEqual(list(self.dir.iterdir()), [], "nothing written")

    def test_no_output_replaces_the_module_or_the_resources_it_reads(self):
        module = self.dir / "Slewline.so"
        shutil.copy(BUILD / "Slewline.so", module)
        shutil.copy(BUILD / "Slewline.res", self.dir / "Slewline.res")
        before = {path.name: path.read_bytes() for path in self.dir.iterdir()}
        for args in [["run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--svg", "Slewline.res"],
                     ["run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--out", "Slewline.so"],
                     ["about", "--svg", "Slewline.res"], ["demo", "--svg", "Slewline.so"]]:
            with self.subTest(args):
                result = run(*args, "--plugin", str(module), cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertRegex(result.stderr, r"names the module('s resources)?, .*, which (run|about|demo) reads; "
                                                "the output would replace it")
        self.assertEqual({path.name: path.read_bytes() for path in self.dir.iterdir()}, before)

    def test_an_output_naming_an_input_is_refused_before_any_file_is_made(self):
        # A name of 250 characters leaves no room for a temporary file's beside it: the refusal
        # comes first, so the temporary file is never tried.
        doc = self.dir / ("p" * 245 + ".json")
        shutil.copyfile(EXAMPLES / "poster.json", doc)
        result = run("run", doc.name, "--choose", "Slewline 0", "--svg", doc.name, cwd=self.dir)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--svg names the document", result.stderr)
        self.assertEqual(list(self.dir.iterdir()), [doc])

    def test_a_report_standard_output_cannot_take_is_no_success(self):
        for command in (["menu"], ["run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--out", "out.json"]):
            with self.subTest(command[0]), open("/dev/full", "w") as full:
                result = subprocess.run([*HOST, *command], stdout=full, stderr=subprocess.PIPE, text=True,
                                        cwd=self.dir, timeout=120)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr, "slewline-host: standard output: the report could not be written (the "
                                                "command ran, and wrote any output given)\n")
        self.assertEqual(json.loads((self.dir / "out.json").read_text())["objects"][0]["id"], "headline")

    def test_an_about_box_that_modal_fails_to_show_says_why(self):
        result = run("about", "--fail", "Modal", cwd=self.dir)
        self.assertEqual(result.returncode, 0, "About returned 0: the exit status is the plug-in's")
        self.assertIn("About: 0 (done)\nThe About box was not shown: Modal failed with -108 (--fail), a result the "
                      "plug-in does not act on, so About returned 0\n", result.stdout)

    def test_a_windows_dll_points_to_the_windows_host(self):
        dll = self.dir / "Slewline.aip"
        dll.write_bytes(b"MZ" + bytes(200))
        result = run("menu", "--plugin", str(dll))
        self.assertEqual(result.returncode, 2)
        self.assertIn("it is a Windows DLL, not a Linux module: slewline-host.exe loads it under Wine", result.stderr)

    def test_a_host_without_its_module_points_to_plugin(self):
        copy = self.dir / "slewline-host"
        shutil.copy2(HOST[0], copy)
        result = subprocess.run([str(copy), "menu"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn(f"{self.dir / 'Slewline.so'}: cannot read: No such file or directory", result.stderr)
        self.assertIn("name the module with --plugin", result.stderr)

    def test_a_failing_command_still_writes_the_document_as_the_host_holds_it(self):
        # Exit 1: the headline was turned before the second matrix read failed, the sideline not.
        doc = self.dir / "poster.json"
        shutil.copyfile(EXAMPLES / "poster.json", doc)
        result = run("run", str(doc), "--choose", "Slewline 90", "--fail", "GetTextMatrix:2", "--out", str(doc))
        self.assertEqual(result.returncode, 1, result.stderr)
        objects = {o["id"]: o for o in json.loads(doc.read_text())["objects"]}
        self.assertEqual(objects["headline"]["textPath"]["matrix"], [0, -1, 1, 0, 72, 640])
        self.assertEqual(objects["sideline"]["textPath"]["matrix"], [1.5, 0, 0, 1.5, 40, 400])
        self.assertFalse(objects["sideline"]["selected"], "deselected before its matrix read failed")

    def test_help_fits_each_command(self):
        for command in ("menu", "run", "about", "demo"):
            with self.subTest(command):
                result = run(command, "--help")
                self.assertEqual(result.returncode, 0)
                self.assertIn("Exit status: 0 done", result.stdout)
                self.assertNotIn("--press-ok", result.stdout, "real dialogs only in the Windows build")
                self.assertEqual("Angles:" in result.stdout, command in ("run", "demo"))
                self.assertEqual("the outputs are still\nwritten" in result.stdout, command == "run")
                self.assertEqual("the picture is still written" in result.stdout, command in ("about", "demo"))
                if command in ("menu", "about"):
                    self.assertNotIn("document", result.stdout, "words of another command")
        # The help lists the operations --fail may name, whatever its line breaks.
        self.assertIn("UpdateMenuItemAutomatically, AddMenuGroupAsSubMenu", " ".join(run("run", "--help").stdout.split()))


@unittest.skipIf(WINE, "the native host's round trip")
class RoundTrip(HostTest):
    def test_slewline_0_changes_only_the_rewritten_matrices(self):
        doc = {"objects": [
            {"id": f"t{i}", "kind": "text", "selected": True, "text": f"text {i}",
             "textPath": {"matrix": [1.25, 0.5, -0.125, 2, 10 * i, -3.5 * i], "hasChild": False}}
            for i in range(4)]}
        doc["objects"].append({"id": "off", "kind": "text", "selected": False, "text": "left alone",
                               "textPath": {"matrix": [3, 0, 0, 3, 1, 2], "hasChild": True}})
        source, out = self.dir / "in.json", self.dir / "out.json"
        source.write_text(json.dumps(doc))
        result = run("run", str(source), "--choose", "Slewline 0", "--out", str(out))
        self.assertEqual(result.returncode, 0, result.stderr)
        after = json.loads(out.read_text())
        for before_object, after_object in zip(doc["objects"], after["objects"]):
            if before_object["selected"]:
                before_object["textPath"]["matrix"][:4] = [1, 0, 0, 1]
        self.assertEqual(after, doc)
        # What was written reads back the same.
        again = self.dir / "again.json"
        self.assertEqual(run("run", str(out), "--choose", "Slewline 0", "--out", str(again)).returncode, 0)
        self.assertEqual(json.loads(again.read_text()), after)


def snapshot(folder):
    """Every entry under folder: its kind, permission bits and contents or link target."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = pathlib.Path(root) / name
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                state[str(path)] = ("link", os.readlink(path))
            elif stat.S_ISREG(info.st_mode):
                state[str(path)] = ("file", stat.S_IMODE(info.st_mode), hashlib.sha256(path.read_bytes()).hexdigest())
            else:
                state[str(path)] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
    return state


def res_entries(data):
    """(header offset, data offset, data size, type, name) of each entry of a .res file, ordinals only."""
    entries, offset = [], 0
    while offset < len(data):
        size, header = struct.unpack_from("<II", data, offset)
        kind = struct.unpack_from("<HH", data, offset + 8)
        name = struct.unpack_from("<HH", data, offset + 12)
        entries.append((offset, offset + header, size, kind[1] if kind[0] == 0xFFFF else None,
                        name[1] if name[0] == 0xFFFF else None))
        offset = (offset + header + size + 3) & ~3
    return entries


def patched_res(data, kind, name, at, value):
    """The .res bytes with a 16-bit word of one resource's data replaced."""
    data = bytearray(data)
    for _, start, _, entry_kind, entry_name in res_entries(bytes(data)):
        if entry_kind == kind and (name is None or entry_name == name):
            struct.pack_into("<H", data, start + at, value)
            return bytes(data)
    raise AssertionError(f"no resource {kind}/{name}")


DOC = {"objects": [{"id": "a", "kind": "text", "selected": True, "text": "A",
                    "textPath": {"matrix": [1, 0, 0, 1, 12345.67, 54321.5], "hasChild": False}}]}


def doc_text(**changes):
    return json.dumps(DOC) if not changes else changes["text"]


class Hostile(HostTest):
    """Each case sets up files in a fresh folder and runs slewline-host there. It must end with the
    exit status given, say one line on standard error that names the file (and holds the text
    given), and leave every file in the folder as it was. Cases marked native only do not apply
    to Windows (FIFOs, devices, symbolic links, ELF modules), those marked Windows only run under
    Wine alone."""

    def setUp(self):
        super().setUp()
        (self.dir / "doc.json").write_text(json.dumps(DOC))
        (self.dir / "kept.json").write_text("kept")
        self.plugin = self.dir / "plugin"
        self.plugin.mkdir()
        shutil.copy(BUILD / MODULE, self.plugin / MODULE)
        if not WINE:
            shutil.copy(BUILD / "Slewline.res", self.plugin / "Slewline.res")

    def module_bytes(self):
        return (self.plugin / MODULE).read_bytes()

    # Each returns (arguments, exit status, what the line names, text the line holds).
    def out_is_a_directory(self):
        return ["run", "doc.json", "--choose", "Slewline 0", "--out", "plugin"], 2, "plugin", "it is a directory"

    def out_in_a_missing_folder(self):
        return (["run", "doc.json", "--choose", "Slewline 0", "--out", "kept.json", "--svg", "no/such/x.svg"], 2,
                "no/such/x.svg", "cannot write: the folder no/such does not exist")

    def out_and_svg_the_same_file(self):
        return (["run", "doc.json", "--choose", "Slewline 0", "--out", "kept.json", "--svg", "./kept.json"], 2,
                "kept.json", "--out and --svg name the same file")

    def svg_names_the_input(self):
        return (["run", "doc.json", "--choose", "Slewline 0", "--svg", "doc.json"], 2, "doc.json",
                "--svg names the document, doc.json, which run reads; the output would replace it")

    def svg_a_directory_after_a_good_out(self):
        return (["run", "doc.json", "--choose", "Slewline 0", "--out", "new.json", "--svg", "plugin"], 2,
                "plugin", "it is a directory")

    def out_a_fifo(self):
        os.mkfifo(self.dir / "pipe")
        return (["run", "doc.json", "--choose", "Slewline 0", "--out", "pipe"], 2, "pipe", "not a regular file")
    out_a_fifo.native_only = True

    def out_a_device(self):
        return (["run", "doc.json", "--choose", "Slewline 0", "--svg", "/dev/null"], 2, "/dev/null",
                "not a regular file")
    out_a_device.native_only = True

    def out_a_link_to_a_directory(self):
        os.symlink("plugin", self.dir / "link")
        return (["run", "doc.json", "--choose", "Slewline 0", "--out", "link"], 2, "link", "it is a directory")
    out_a_link_to_a_directory.native_only = True

    def svg_a_link_to_the_input(self):
        os.symlink("doc.json", self.dir / "picture.svg")
        return (["run", "doc.json", "--choose", "Slewline 0", "--svg", "picture.svg"], 2, "picture.svg",
                "--svg names the document, doc.json, which run reads; the output would replace it")
    svg_a_link_to_the_input.native_only = True

    def input_missing(self):
        return ["run", "none.json", "--choose", "Slewline 0"], 2, "none.json", "No such file or directory"

    def input_a_fifo(self):
        os.mkfifo(self.dir / "in.json")
        return ["run", "in.json", "--choose", "Slewline 0"], 2, "in.json", "not a regular file"
    input_a_fifo.native_only = True

    def input_a_directory(self):
        return ["run", "plugin", "--choose", "Slewline 0"], 2, "plugin", "it is a directory"

    def write_doc(self, text):
        (self.dir / "bad.json").write_bytes(text.encode("utf-8", "surrogateescape"))
        return ["run", "bad.json", "--choose", "Slewline 0", "--out", "kept.json"]

    def number_beyond_a_double_at_the_top(self):
        return (self.write_doc('{"objects": [], "scale": 1e400}'), 2, "bad.json",
                "line 1, column 30: a number beyond the range of a double")

    def number_beyond_a_double_in_a_matrix(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0, 0, 1, -1e999, 0]}}]}'),
                2, "bad.json", "a number beyond the range of a double")

    def huge_integer_beyond_a_float(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0, 0, 1, ' + "9" * 60 + ', 0]}}]}'),
                2, "bad.json", "objects[0].textPath.matrix[4]: not a finite 32-bit real")

    def duplicate_top_level_key(self):
        return self.write_doc('{"objects": [], "objects": []}'), 2, "bad.json", 'top level: duplicate field "objects"'

    def duplicate_object_key(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "id": "b"}]}'), 2, "bad.json",
                'objects[0]: duplicate field "id"')

    def duplicate_text_path_key(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "textPath": {"hasChild": true, '
                               '"matrix": [1, 0, 0, 1, 0, 0], "hasChild": false}}]}'), 2, "bad.json",
                'objects[0].textPath: duplicate field "hasChild"')

    def unknown_top_level_field(self):
        return self.write_doc('{"version": 2, "objects": []}'), 2, "bad.json", 'top level: unknown field "version"'

    def unknown_object_field(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "colour": "red"}]}'), 2, "bad.json",
                'objects[0]: unknown field "colour"')

    def unknown_text_path_field(self):
        return (self.write_doc('{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0, 0, 1, 0, 0], '
                               '"skew": 1}}]}'), 2, "bad.json", 'objects[0].textPath: unknown field "skew"')

    def escape_sequence_in_an_id(self):
        return (self.write_doc('{"objects": [{"id": "\\u001b]0;owned\\u0007", "kind": "path"}, '
                               '{"id": "\\u001b]0;owned\\u0007", "kind": "path"}]}'), 2, "bad.json",
                'duplicate id "\\x1b]0;owned\\x07"')

    def invalid_utf8(self):
        return (self.write_doc('{"objects": [{"id": "a\udcff\udcfe", "kind": "path"}]}'), 2, "bad.json",
                "ill-formed UTF-8 byte")

    def module_truncated(self):
        data = self.module_bytes()
        (self.plugin / MODULE).write_bytes(data[: len(data) // 2])
        return ["menu", "--plugin", str(self.plugin / MODULE)], 2, MODULE, "not a loadable module"

    def module_not_a_module(self):
        (self.plugin / MODULE).write_text("just text, not a module\n" * 40)
        return ["menu", "--plugin", str(self.plugin / MODULE)], 2, MODULE, "not a loadable module"

    def module_the_system_loader_refuses(self):
        # Headers that fit the file, but a section alignment no loader accepts: Windows' own
        # message, with the file's name where its text has an insert.
        data = bytearray(self.module_bytes())
        optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
        struct.pack_into("<I", data, optional + 32, 3)
        (self.plugin / MODULE).write_bytes(bytes(data))
        return ["menu", "--plugin", str(self.plugin / MODULE)], 2, MODULE, "Bad EXE format for Slewline.aip."
    module_the_system_loader_refuses.windows_only = True

    def module_whose_dynamic_table_has_no_end(self):
        # Every entry of the dynamic table made a DT_NEEDED: the loader would read on past it.
        data = bytearray(self.module_bytes())
        phoff, = struct.unpack_from("<Q", data, 32)
        phentsize, phnum = struct.unpack_from("<HH", data, 54)
        for i in range(phnum):
            kind, _, offset, _, _, size = struct.unpack_from("<IIQQQQ", data, phoff + i * phentsize)
            if kind == 2:
                for entry in range(offset, offset + size, 16):
                    struct.pack_into("<QQ", data, entry, 1, 1)
        (self.plugin / MODULE).write_bytes(bytes(data))
        return (["menu", "--plugin", str(self.plugin / MODULE)], 2, MODULE,
                "not a loadable module: its dynamic table has no end entry")
    module_whose_dynamic_table_has_no_end.native_only = True

    def module_empty(self):
        (self.plugin / MODULE).write_bytes(b"")
        return ["menu", "--plugin", str(self.plugin / MODULE)], 2, MODULE, "not a loadable module"

    def res_empty(self):
        (self.plugin / "Slewline.res").write_bytes(b"")
        return ["menu", "--plugin", str(self.plugin / MODULE)], 2, "Slewline.res", "it is empty"
    res_empty.native_only = True

    def res_without_its_first_entry(self):
        data = (self.plugin / "Slewline.res").read_bytes()
        (self.plugin / "Slewline.res").write_bytes(data[32:])
        return (["menu", "--plugin", str(self.plugin / MODULE)], 2, "Slewline.res",
                "offset 0: not a 32-bit resource file")
    res_without_its_first_entry.native_only = True

    def res_entry_of_size_zero(self):
        data = (self.plugin / "Slewline.res").read_bytes()
        (self.plugin / "Slewline.res").write_bytes(data + bytes(32))
        return (["about", "--plugin", str(self.plugin / MODULE)], 2, "Slewline.res",
                f"offset {len(data) + 4}: header size 0 is not between 32")
    res_entry_of_size_zero.native_only = True

    def res_data_past_the_end(self):
        data = bytearray((self.plugin / "Slewline.res").read_bytes())
        last = res_entries(bytes(data))[-1][0]
        struct.pack_into("<I", data, last, 0x7FFFFFFF)
        (self.plugin / "Slewline.res").write_bytes(bytes(data))
        return (["menu", "--plugin", str(self.plugin / MODULE)], 2, "Slewline.res",
                f"offset {last}: data size 2147483647 runs past the end")
    res_data_past_the_end.native_only = True

    def res_string_longer_than_its_block(self):
        data = (self.plugin / "Slewline.res").read_bytes()
        (self.plugin / "Slewline.res").write_bytes(patched_res(data, 6, None, 0, 0xFFFF))
        return (["menu", "--plugin", str(self.plugin / MODULE)], 2, "Slewline.res",
                "string 0 of 65535 characters runs past the end of its block")
    res_string_longer_than_its_block.native_only = True

    def about_template_that_does_not_decode(self):
        data = (self.plugin / "Slewline.res").read_bytes()
        # The About template claims 65535 items.
        (self.plugin / "Slewline.res").write_bytes(patched_res(data, 5, 16050, 8, 0xFFFF))
        # About returns 0 all the same: the status is the plug-in's, the line says what failed.
        return (["about", "--plugin", str(self.plugin / MODULE)], 0, "Slewline.res",
                "dialog template 16050 does not decode: offset")
    about_template_that_does_not_decode.native_only = True

    def fail_count_too_large(self):
        return ["menu", "--fail", "GetTextMatrix:99999999999"], 2, "--fail", 'N "99999999999" is too large'

    def fail_code_not_four_characters(self):
        return ["menu", "--fail", "GetTextMatrix=STOPP"], 2, "--fail", "neither a number nor four characters"

    def fail_two_counts(self):
        return ["menu", "--fail", "GetTextMatrix:1:2"], 2, "--fail", 'N "1:2" is not a whole number'

    def fail_no_such_suite(self):
        return (["menu", "--fail", "AcquireSuite@No Such Suite"], 2, "--fail",
                'no suite "No Such Suite"; the suites are "SP Blocks Suite"')

    def menu_takes_no_svg(self):
        return ["menu", "--svg", "x.svg"], 2, "--svg", "is an option of run, about and demo, not of menu"

    def about_takes_no_out(self):
        return ["about", "--out", "x.json"], 2, "--out", "is an option of run, not of about"

    def choose_an_unknown_label(self):
        return ["run", "doc.json", "--choose=Slewline 33"], 2, "--choose", 'no menu item "Slewline 33"'

    CASES = [name for name in dir() if not name.startswith(("_", "setUp", "module_bytes", "write_doc"))
             and name not in ("CASES",)]

    # An output that would replace what its command reads, or another output, for every command that
    # writes: (name, arguments, exit status, what the line names, text). The .res rows are native.
    M = f"plugin/{MODULE}"
    CLASHES = [
        ("run --out names the module", ["run", "doc.json", "--choose", "Slewline 0", "--plugin", M, "--out", M], 2, M,
         f"--out names the module, {M}, which run reads; the output would replace it"),
        ("run --svg names the resources", ["run", "doc.json", "--choose", "Slewline 0", "--plugin", M,
                                           "--svg", "plugin/Slewline.res"], 2, "Slewline.res",
         "--svg names the module's resources, plugin/Slewline.res, which run reads"),
        ("run --out and --svg the same file by a path of its own",
         ["run", "doc.json", "--choose", "Slewline 0", "--out", "plugin/../kept.json", "--svg", "kept.json"], 2,
         "kept.json", "--out and --svg name the same file; give each a file of its own"),
        ("about --svg names the module", ["about", "--plugin", M, "--svg", M], 2, M,
         f"--svg names the module, {M}, which about reads; the output would replace it"),
        ("demo --svg names the resources", ["demo", "--plugin", M, "--svg", "./plugin/Slewline.res"], 2, "Slewline.res",
         "--svg names the module's resources, plugin/Slewline.res, which demo reads"),
        ("check --json names the resources", ["check", "--plugin", M, "--json", "plugin/Slewline.res"], 2,
         "Slewline.res", "--json names the module's resources, plugin/Slewline.res, which check reads; the output "
         "would replace it"),
        ("about --svg names the plug-in a recorder beside the module loads",
         ["about", "--plugin", M, "--svg", f"plugin/{MODULE}.recording"], 2, f"{MODULE}.recording",
         "--svg names the plug-in a recorder beside it loads"),
        ("check --junit names the module", ["check", "--plugin", M, "--junit", M], 2, M,
         f"--junit names the module, {M}, which check reads"),
        ("check --json and --junit the same file", ["check", "--plugin", M, "--json", "kept.json", "--junit",
                                                   "./kept.json"], 2, "kept.json",
         "--json and --junit name the same file"),
        ("check --json and --junit both standard output", ["check", "--plugin", M, "--json", "-", "--junit", "-"], 2,
         "--junit", '--json and --junit both name standard output ("-")'),
        ("check --foreground of a missing module", ["check", "--plugin", "none.so", "--foreground", "start"], 2,
         "none.so", "No such file or directory"),
        ("check --foreground of a text file", ["check", "--plugin", "kept.json", "--foreground", "start"], 2,
         "kept.json", "not a loadable module"),
    ]

    def test_each_case_exits_with_one_line_and_changes_nothing(self):
        cases = [(name, getattr(self, name)) for name in self.CASES]
        cases += [(row[0], lambda row=row: row[1:]) for row in self.CLASHES
                  if not (WINE and any("Slewline.res" in word or word.endswith(".so") for word in row[1]))]
        for name, case in cases:
            if getattr(case, "native_only" if WINE else "windows_only", False):
                continue
            with self.subTest(name):
                shutil.rmtree(self.dir)
                self.setUp()
                args, status, names, text = case()
                before = snapshot(self.dir)
                result = run(*args, cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(names, lines[0])
                self.assertIn(text, lines[0])
                self.assertNotIn("%1", lines[0])
                self.assertNotIn(b"\x1b", result.raw_stderr)
                self.assertNotIn(b"\xff", result.raw_stderr)
                self.assertEqual(snapshot(self.dir), before)


class SafeOutputs(HostTest):
    """What a careful tool does with outputs that exist, links, and names it does not own."""

    def run_in(self, *args):
        result = run(*args, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def setUp(self):
        super().setUp()
        (self.dir / "doc.json").write_text(json.dumps(DOC))

    @unittest.skipIf(WINE, "POSIX permissions and links")
    def test_a_link_is_kept_and_its_target_replaced_with_its_permissions(self):
        target = self.dir / "real.json"
        target.write_text("old")
        target.chmod(0o640)
        os.symlink("real.json", self.dir / "out.json")
        hard = self.dir / "other-name.json"
        os.link(target, hard)
        # A file with the name the old writer used as its temporary is left alone.
        (self.dir / "out.json.tmp").write_text("mine")
        self.run_in("run", "doc.json", "--choose", "Slewline 90", "--out", "out.json")
        self.assertEqual(os.readlink(self.dir / "out.json"), "real.json")
        self.assertEqual(json.loads(target.read_text())["objects"][0]["textPath"]["matrix"][:4], [0, -1, 1, 0])
        self.assertEqual(stat.S_IMODE(target.stat().st_mode), 0o640)
        self.assertEqual((self.dir / "out.json.tmp").read_text(), "mine")
        self.assertEqual(hard.read_text(), "old")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()),
                         ["doc.json", "other-name.json", "out.json", "out.json.tmp", "real.json"])

    @unittest.skipIf(WINE, "the umask")
    def test_a_new_file_gets_what_the_umask_allows(self):
        self.run_in("run", "doc.json", "--choose", "Slewline 0", "--out", "new.json")
        self.assertEqual(stat.S_IMODE((self.dir / "new.json").stat().st_mode), 0o666 & ~current_umask())

    def test_out_may_update_the_input_in_place(self):
        self.run_in("run", "doc.json", "--choose", "Slewline -90", "--out", "doc.json")
        self.assertEqual(json.loads((self.dir / "doc.json").read_text())["objects"][0]["textPath"]["matrix"],
                         [0, 1, -1, 0, 12345.67, 54321.5])
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["doc.json"])

    def test_a_dash_writes_standard_output_and_the_report_goes_to_standard_error(self):
        result = self.run_in("run", "doc.json", "--choose", "Slewline 0", "--out", "-")
        self.assertEqual(json.loads(result.stdout)["objects"][0]["id"], "a")
        self.assertIn("Slewline 0: 0 (done)", result.stderr)

    def test_options_by_the_library(self):
        result = self.run_in("run", "--choose=Slewline 45", "--svg=pic.svg", "--", "doc.json")
        self.assertIn("Wrote pic.svg", result.stdout)
        # One value per --fail, and an absolute path is a document, not a Windows-style option.
        result = self.run_in("run", "--fail", "Modal", "--fail", "ErrorAlert", str(self.dir / "doc.json"),
                             "--choose", "Slewline 0")
        self.assertIn("Slewline 0: 0 (done)", result.stdout)
        self.assertEqual(self.run_in("--version").stdout.strip(), "slewline-host 1.0.0")

    def test_the_picture_keeps_full_precision_and_marks_origins_ids_and_a_stop(self):
        result = run("run", "doc.json", "--choose", "Slewline 30", "--svg", "pic.svg", "--fail", "SetTextMatrix=STOP",
                     cwd=self.dir)
        self.assertEqual(result.returncode, 1, result.stderr)
        svg = (self.dir / "pic.svg").read_text()
        self.assertIn("matrix(1 0 0 1 12345.67 54321.5)", svg)
        root = ElementTree.fromstring(svg)
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn("After Slewline 30 (the command stopped with 1398034256 ('STOP'))", texts)
        self.assertEqual(texts.count("a"), 2, "the id at the origin, before and after")
        self.assertEqual(len(list(root.iter("{http://www.w3.org/2000/svg}circle"))), 3, "two origins and the legend's")
        self.assertIn("a selected text's box", texts)


# A guard against a hang, not a speed goal: a run over 300,000 objects takes minutes under the
# sanitizers on a machine busy with other builds.
BIG_RUN_TIMEOUT = 600


@unittest.skipIf(WINE, "POSIX signals")
class LongRuns(HostTest):
    """Runs long enough to be stopped from outside: they leave no temporary file, and a closed pipe
    does not stop them. And a big document on standard output, beside a report of a line per object
    on standard error, comes out whole."""

    def setUp(self):
        super().setUp()
        objects = [{"id": f"t{i}", "kind": "text", "selected": True, "text": "x",
                    "textPath": {"matrix": [1, 0, 0, 1, i, i], "hasChild": False}} for i in range(300_000)]
        (self.dir / "big.json").write_text(json.dumps({"objects": objects}))

    def test_a_closed_pipe_does_not_stop_the_outputs(self):
        process = subprocess.Popen([*HOST, "run", "big.json", "--choose", "Slewline 0", "--out", "out.json"],
                                   cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        process.stdout.close()
        self.assertEqual(process.wait(timeout=BIG_RUN_TIMEOUT), 2, "a report that could not be written is no success")
        self.assertEqual(len(json.loads((self.dir / "out.json").read_text())["objects"]), 300_000)
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["big.json", "out.json"])

    def test_a_big_document_on_standard_output_is_whole(self):
        result = subprocess.run([*HOST, "run", "big.json", "--choose", "Slewline 90", "--out", "-", "--objects"],
                                cwd=self.dir,
                                capture_output=True, timeout=BIG_RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        objects = json.loads(result.stdout)["objects"]
        self.assertEqual(len(objects), 300_000)
        self.assertEqual(objects[-1]["textPath"]["matrix"], [0, -1, 1, 0, 299_999, 299_999])
        self.assertEqual(result.stderr.count(b"(text): "), 300_000)

    def test_a_signal_takes_the_temporary_files_with_it(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal_number):
                process = subprocess.Popen([*HOST, "run", "big.json", "--choose", "Slewline 0", "--out", "out.json",
                                            "--svg", "out.svg"], cwd=self.dir, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                # Once both temporary files exist, the program is stopped.
                while process.poll() is None and len(list(self.dir.glob(".out.*"))) < 2:
                    time.sleep(0.002)
                self.assertIsNone(process.poll(), "the run ended before it could be stopped")
                process.send_signal(signal_number)
                self.assertEqual(process.wait(timeout=60), -signal_number)
                self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["big.json"])


@unittest.skipIf(WINE, "POSIX signals")
@unittest.skipUnless(os.environ.get("SLEWLINE_SIGNAL_SHIM"), "the preloaded library that signals after mkstemp")
class SignalAtTheInstant(HostTest):
    def test_a_signal_the_instant_a_temporary_file_is_made_takes_it_too(self):
        # The library raises the signal inside the program, right after mkstemp has made the first
        # or the second output's temporary file, before the program has done anything else.
        environment = dict(os.environ, LD_PRELOAD=os.environ["SLEWLINE_SIGNAL_SHIM"],
                           ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for made in (1, 2):
                with self.subTest(signal=signal_number, after_file=made):
                    folder = self.dir / f"{signal_number.name}-{made}"
                    folder.mkdir()
                    (folder / "doc.json").write_text(json.dumps(DOC))
                    environment["SLEWLINE_SIGNAL_AFTER_MKSTEMP"] = f"{made}:{int(signal_number)}"
                    result = subprocess.run([*HOST, "run", "doc.json", "--choose", "Slewline 0", "--out", "out.json",
                                             "--svg", "out.svg"], cwd=folder, env=environment,
                                            capture_output=True, timeout=60)
                    self.assertEqual(result.returncode, -signal_number, result.stderr)
                    self.assertEqual(sorted(p.name for p in folder.iterdir()), ["doc.json"])


@unittest.skipIf(WINE, "the native host's files and reports")
class TrustedWithFiles(HostTest):
    """What the tool does with a user's files and how it tells them: protected files kept, folders
    named as typed, requested faults that never came said so, reports that scale, pictures whose
    words fit."""

    def setUp(self):
        super().setUp()
        (self.dir / "doc.json").write_text(json.dumps(DOC))

    def folder_state(self):
        return {p.name: (p.stat().st_mode, p.read_bytes() if p.is_file() else None) for p in self.dir.iterdir()}

    def refused(self, args, *texts):
        before = self.folder_state()
        result = run(*args, cwd=self.dir)
        self.assertEqual(result.returncode, 2, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        for text in texts:
            self.assertIn(text, lines[0])
        self.assertEqual(self.folder_state(), before, "nothing changed")

    @unittest.skipIf(os.geteuid() == 0, "root may write any file, as the shell's > lets it")
    def test_a_write_protected_document_is_not_replaced(self):
        protected = self.dir / "doc.json"
        protected.chmod(0o444)
        self.refused(["run", "doc.json", "--choose", "Slewline 45", "--out", "doc.json"],
                     "doc.json: will not replace it: Permission denied")
        self.refused(["run", "doc.json", "--choose", "Slewline 45", "--svg", "doc.svg", "--out", "doc.json"],
                     "doc.json: will not replace it")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["doc.json"])

    @unittest.skipIf(os.geteuid() == 0, "root may write in any folder")
    def test_a_folder_that_cannot_be_written_is_named_as_typed(self):
        (self.dir / "ro").mkdir()
        (self.dir / "ro").chmod(0o555)
        try:
            self.refused(["run", "doc.json", "--choose", "Slewline 45", "--out", "ro/x.json"],
                         "ro/x.json: cannot write in the folder ro: Permission denied")
        finally:
            (self.dir / "ro").chmod(0o755)

    def test_a_missing_folder_and_an_empty_document_are_named_as_such(self):
        self.refused(["run", "doc.json", "--choose", "Slewline 45", "--out", "nodir/x.json"],
                     "nodir/x.json: cannot write: the folder nodir does not exist")
        for content in ("", "  \n"):
            with self.subTest(content=content):
                (self.dir / "empty.json").write_text(content)
                self.refused(["run", "empty.json", "--choose", "Slewline 45"], "empty.json: the file is empty")

    def test_a_replaced_target_is_not_renamed_over(self):
        # The target swapped for another file while the command runs: found at the end, not replaced.
        big = {"objects": [dict(DOC["objects"][0], id=f"t{i}") for i in range(200_000)]}
        (self.dir / "big.json").write_text(json.dumps(big))
        (self.dir / "out.json").write_text("first")
        process = subprocess.Popen([*HOST, "run", "big.json", "--choose", "Slewline 0", "--out", "out.json"],
                                   cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        while process.poll() is None and not list(self.dir.glob(".out.json.*")):
            time.sleep(0.001)
        (self.dir / "swap").write_text("second")
        os.replace(self.dir / "swap", self.dir / "out.json")
        _, errors = process.communicate(timeout=120)
        if process.returncode == 0:
            self.skipTest("the run ended before the target could be swapped")
        self.assertEqual(process.returncode, 2, errors)
        self.assertIn("out.json: not replaced: the file was replaced or removed while the command ran", errors)
        self.assertEqual((self.dir / "out.json").read_text(), "second")

    def test_a_requested_failure_that_never_came_is_said(self):
        result = run("run", "doc.json", "--choose", "Slewline 30", "--fail", "GetTextMatrix:99", cwd=self.dir)
        self.assertEqual(result.returncode, 0, "the exit status stays the plug-in's")
        self.assertIn("slewline-host: --fail GetTextMatrix:99 never fired: the plug-in made 1 GetTextMatrix call "
                      "after it was set", result.stderr)
        fired = run("run", "doc.json", "--choose", "Slewline 30", "--fail", "GetTextMatrix:1", cwd=self.dir)
        self.assertEqual(fired.returncode, 1)
        self.assertNotIn("never fired", fired.stderr)

    def test_an_output_named_for_another_format_is_warned_of(self):
        result = run("run", "doc.json", "--choose", "Slewline 30", "--svg", "x.png", "--out", "x.txt", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("slewline-host: x.png: written as an SVG picture, though its name ends in .png", result.stderr)
        self.assertIn("slewline-host: x.txt: written as a JSON document, though its name ends in .txt", result.stderr)
        self.assertTrue((self.dir / "x.png").read_text().startswith("<?xml"))

    def test_the_report_scales_with_the_document(self):
        texts = [dict(DOC["objects"][0], id=f"t{i}") for i in range(20)]
        many = {"objects": texts + [{"id": "shape", "kind": "path", "selected": True}]}
        (self.dir / "many.json").write_text(json.dumps(many))
        summary = "Summary of Slewline 30: 20 of 21 objects rewritten, 1 unchanged, 1 deselected; it returned 0 (done)"
        cases = [([], False, True), (["--objects"], True, True), (["--summary"], False, False)]
        for options, listed, steps in cases:
            with self.subTest(options=options):
                result = run("run", "many.json", "--choose", "Slewline 30", *options, cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(summary, result.stdout)
                self.assertEqual(result.stdout.count("(text): "), 20 if listed else 0)
                self.assertEqual("Startup: 0 (done)" in result.stdout, steps)
        small = run("run", "doc.json", "--choose", "Slewline 0", cwd=self.dir)
        self.assertIn("(text): ", small.stdout, "a small document is listed object by object")
        self.refused(["run", "doc.json", "--choose", "Slewline 0", "--objects", "--summary"], "--objects", "--summary")

    def test_every_title_and_line_fits_its_picture(self):
        long_id = {"objects": DOC["objects"] + [{"id": "an-object-whose-id-is-long-" + "x" * 120, "kind": "path"}]}
        (self.dir / "long.json").write_text(json.dumps(long_id))
        for code in ("-108", "-2147483648", "STOP"):
            with self.subTest(code=code):
                result = run("run", "long.json", "--choose", "Slewline 30", "--fail", f"GetTextMatrix={code}",
                             "--svg", "pic.svg", cwd=self.dir)
                self.assertIn(result.returncode, (0, 1), result.stderr)
                root = self.check_svg(self.dir / "pic.svg")
                width = float(root.get("width"))
                # The panels' titles and the lines of the objects not drawn, placed at a panel's left.
                placed = [t for t in root.iter("{http://www.w3.org/2000/svg}text")
                          if t.get("font-weight") == "bold" or t.get("fill") in ("#1f5fbf", "#888888")]
                self.assertEqual(sum(t.get("font-weight") == "bold" for t in placed), 2, "two titles")
                for text in placed:
                    length = text.get("textLength")
                    self.assertIsNotNone(length, f"no textLength: {text.text}")
                    self.assertLessEqual(float(text.get("x")) + float(length), width, text.text)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


@unittest.skipIf(WINE, "a module found by the dynamic loader")
class RelativePlugin(HostTest):
    def test_a_bare_module_name_is_taken_from_the_working_folder(self):
        shutil.copy(BUILD / "Slewline.so", self.dir / "Slewline.so")
        shutil.copy(BUILD / "Slewline.res", self.dir / "Slewline.res")
        result = run("menu", "--plugin", "Slewline.so", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Slewline 90", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
