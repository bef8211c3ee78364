#!/usr/bin/python3
"""The recording proxy is transparent: every scenario of the checker, under every way of answering
the contract allows (the checker's hostile answers and unusual ones: an IsEqual that ignores case,
records longer or shorter than a MenuMessage or read-only, GetItem answering some items only, Modal failing
without calling the init, a suite that fails once, the host unloading and loading the module
again), and with each call failing once, runs with Slewline.so alone and with the proxy in front of
it: the host sees the same calls with the same arguments and answers, the same results and the same
document, but for what the proxy adds by design (its About box's line). Each log it leaves replays
with no difference, and reads against the contract with no finding.
And a host that loads every module of a folder tree, in name order and in reverse, loads the
recorder alone when the plug-in is set aside as the recorder's INSTALL.txt says, and the recorder
notices the plug-in the host loaded itself in either order.

Usage: transparency_test.py BUILD_DIR [--wine] [--quick]
With --quick (the sanitizers' builds, whose processes are slower): each call fails once in one
scenario, with one code.
With --wine (a win32 build): the folder host alone, loading Slewline-record.aip and Slewline.aip
with Windows' loader under Wine."""
import concurrent.futures
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = pathlib.Path(sys.argv[1]).resolve()
WINE = "--wine" in sys.argv[2:]
QUICK = "--quick" in sys.argv[2:]
HOST = BUILD / "transparency_host"
EMULATOR = [shutil.which("wine") or "wine"] if WINE else []
EXE = ".exe" if WINE else ""
FOLDER_HOST = [*EMULATOR, BUILD / f"plugins_folder_host{EXE}"]
SLEWLINE_HOST = [*EMULATOR, BUILD / f"slewline-host{EXE}"]
# The plug-in's and the recorder's files, and the name the plug-in is set aside under.
PLUGIN = "Slewline.aip" if WINE else "Slewline.so"
RECORDER = ["Slewline-record.aip"] if WINE else ["Slewline-record.so", "Slewline-record.res"]
SET_ASIDE = PLUGIN + ".recording"
JOBS = max(1, min(8, len(os.sched_getaffinity(0))))


def run(*args, timeout=120):
    words = [str(a) for arg in args for a in (arg if isinstance(arg, list) else [arg])]
    result = subprocess.run(words, capture_output=True, timeout=timeout)
    result.stdout = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    result.stderr = "\n".join(line for line in result.stderr.decode("utf-8", "replace").splitlines()
                               if ":fixme:" not in line and ":err:" not in line and ":warn:" not in line)
    return result


def listed(kind):
    return [line.split(" ", 1)[1] for line in run(HOST, "--list").stdout.splitlines() if line.startswith(kind + " ")]


# The ways of answering that break the contract, each with the rule the contract reading must name:
# success with a null table. Every other is one the contract allows, which reads with no finding.
BREACHES = {"null-table": "acquire-table", "null-table-when-held": "acquire-table"}

# What the proxy adds by design: in its About box, the item of its recording line and the text it
# sets there (where the log is, or why there is none).
PROXY_LINE = re.compile(r"  GetItem\(5\) -> 0\n(  SetText\((Recording this session|Slewline-record)[^\n]*\n)?")


def seen(output):
    """What the host saw, but for the proxy's own About line and the count of calls."""
    return PROXY_LINE.sub("", re.sub(r"checked \d+\n$", "", output))


@unittest.skipIf(WINE, "natively: thousands of runs")
class Recorder(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        for name in ["Slewline-record.so", "Slewline-record.res"]:
            shutil.copy(BUILD / name, self.dir / name)
        shutil.copy(BUILD / "Slewline.so", self.dir / "Slewline.so.recording")
        self.proxy = self.dir / "Slewline-record.so"

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def compare(self, args):
        """Runs args alone and through the proxy; what differs, and the proxy's log."""
        alone = run(HOST, BUILD / "Slewline.so", *args)
        before = set(self.dir.glob("Slewline-record-*.jsonl"))
        behind = run(HOST, self.proxy, *args)
        logs = sorted(set(self.dir.glob("Slewline-record-*.jsonl")) - before)
        return alone, behind, logs

    def check_all(self, cases):
        """Each case's words: the same seen alone and behind the proxy, and one log that replays and
        keeps the contract. Runs them at once; the failures, each with its words."""
        def one(args):
            # Each case in a folder of its own, so that its log is its own.
            folder = pathlib.Path(tempfile.mkdtemp(dir=self.dir))
            for name in ["Slewline-record.so", "Slewline-record.res", "Slewline.so.recording"]:
                os.link(self.dir / name, folder / name)
            alone = run(HOST, BUILD / "Slewline.so", *args)
            behind = run(HOST, folder / "Slewline-record.so", *args)
            logs = sorted(folder.glob("Slewline-record-*.jsonl"))
            words = " ".join(args)
            if alone.returncode != 0:
                return f"{words}: the host failed alone: {alone.stderr}"
            # The plug-in keeps the contract under each of these answers: the checker's rules,
            # looked at after every message, find nothing.
            findings = [line for line in alone.stdout.splitlines() if line.startswith(("finding ", "misuse ", "problem "))]
            if findings:
                return f"{words}: the plug-in alone breaks the checker's rules:\n" + "\n".join(findings[:10])
            if (alone.returncode, seen(alone.stdout)) != (behind.returncode, seen(behind.stdout)):
                return f"{words}: the host saw otherwise through the proxy:\n" + "\n".join(
                    list(difflib.unified_diff(seen(alone.stdout).splitlines(), seen(behind.stdout).splitlines(),
                                              "alone", "through the proxy", lineterm="", n=2))[:40])
            if len(logs) != 1:
                return f"{words}: {len(logs)} logs"
            replay = run(SLEWLINE_HOST, "replay", logs[0], "--plugin", BUILD / "Slewline.so")
            if replay.returncode != 0 or "no difference" not in replay.stdout:
                return f"{words}: its log does not replay:\n{replay.stdout}{replay.stderr}"
            contract = run(SLEWLINE_HOST, "replay", "--against-contract", logs[0])
            breach = BREACHES.get(args[1])
            rules = set(re.findall(r"^line \d+ \[([a-z-]+)\]", contract.stdout, re.M))
            if (contract.returncode, rules) != ((1, {breach}) if breach else (0, set())):
                return (f"{words}: its log reads against the contract otherwise than "
                        f"{'as a breach of ' + breach if breach else 'with no finding'}:\n{contract.stdout}{contract.stderr}")
            return None
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            failures = [f for f in pool.map(one, cases) if f is not None]
        failures.sort(key=lambda f: "saw otherwise" not in f)
        self.assertEqual(failures, [], f"{len(failures)} of {len(cases)} cases:\n" + "\n\n".join(failures[:5]))

    def test_every_scenario_under_every_answer_the_contract_allows(self):
        self.check_all([[scenario, hosting] for scenario in listed("scenario") for hosting in listed("hosting")])

    def test_each_call_failing_once(self):
        # The scenarios whose calls are numbered alike with and without the proxy: those without
        # the About box, whose recording line adds a call of the proxy's own.
        cases = []
        for scenario in ["every-item"] if QUICK else ["reload", "every-item", "error-list", "host-reload"]:
            calls = int(run(HOST, BUILD / "Slewline.so", scenario, "usual").stdout.splitlines()[-1].split()[1])
            self.assertGreater(calls, 20, scenario)
            for code in ["-108"] if QUICK else ["-108", str(0x53214664)]:
                cases += [[scenario, "usual", f"{k}={code}"] for k in range(1, calls + 1)]
        self.check_all(cases)

    def test_the_about_box_line_is_noted_when_the_host_has_no_item_for_it(self):
        alone, behind, logs = self.compare(["about", "some-items"])
        self.assertEqual(seen(alone.stdout), seen(behind.stdout))
        [log] = logs
        self.assertIn('"note":"the host\'s GetItem answered no item for the About box\'s recording line',
                      log.read_text())


class PluginsFolder(unittest.TestCase):
    """A host that loads every module under its Plug-ins folder, in each order and each way."""

    RUNS = [(order, mode) for order in ("name", "reverse") for mode in ("each", "all-first")]

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        self.plugins = self.dir / "Plug-ins"
        (self.plugins / "Slewline").mkdir(parents=True)
        (self.plugins / "Other").mkdir()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def install(self):
        """The recorder's steps: the plug-in renamed to its set-aside name, the recorder beside it."""
        folder = self.plugins / "Slewline"
        for name in RECORDER:
            shutil.copy(BUILD / name, folder / name)
        shutil.copy(BUILD / PLUGIN, folder / SET_ASIDE)
        return folder

    def host(self, order, mode):
        result = run(FOLDER_HOST, self.plugins, order, mode)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_set_aside_as_the_steps_say_the_host_loads_the_recorder_alone(self):
        # The steps: Slewline.aip renamed Slewline.aip.recording, the recorder put beside it.
        folder = self.install()
        for order, mode in self.RUNS:
            with self.subTest(order=order, mode=mode):
                out = self.host(order, mode)
                self.assertEqual(re.findall(r"^load (.*)$", out, re.M), [f"Slewline/{RECORDER[0]}"])
                self.assertEqual(out.count('"Slewline 45"'), 1, out)
                self.assertNotIn("alert", out)
        logs = sorted(folder.glob("Slewline-record-*.jsonl"))
        self.assertEqual(len(logs), len(self.RUNS))
        for log in logs:
            replay = run(SLEWLINE_HOST, "replay", log, "--plugin", BUILD / PLUGIN)
            self.assertEqual(replay.returncode, 0, replay.stdout + replay.stderr)

    def test_the_plugin_the_host_loaded_itself_is_noticed_in_either_order(self):
        folder = self.install()
        # Left in the tree under its own name as well, in a folder of its own.
        for name in [PLUGIN] + ([] if WINE else ["Slewline.res"]):
            shutil.copy(BUILD / name, self.plugins / "Other" / name)
        host_copy = self.plugins / "Other" / PLUGIN
        if WINE:
            host_copy = "Z:" + str(host_copy).replace("/", "\\")
        for order, mode in self.RUNS:
            with self.subTest(order=order, mode=mode):
                out = self.host(order, mode)
                loaded = re.findall(r"^load (.*)$", out, re.M)
                # The recorder runs nothing when the host's copy was there before it started; when
                # it came after, both run and the recorder says so.
                before = loaded.index(f"Other/{PLUGIN}") < loaded.index(f"Slewline/{RECORDER[0]}") or mode == "all-first"
                words = ("itself, so the recorder runs nothing: its log holds this note alone" if before else
                         "itself as well, so Slewline's menu is there twice and the log holds only what one of them did")
                self.assertEqual(re.findall(r"alert (.*)$", out, re.M),
                                 [f"Slewline-record: the host has loaded {host_copy} {words}. Quit the host and rename "
                                  f"that file {SET_ASIDE}, as the recorder's INSTALL.txt says."])
                self.assertEqual(out.count('"Slewline 45"'), 1 if before else 2, out)
        for log in sorted(folder.glob("Slewline-record-*.jsonl")):
            notes = [line for line in log.read_text().splitlines() if '"at":"proxy"' in line]
            self.assertTrue(any('"failed":true' in note for note in notes), notes)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
