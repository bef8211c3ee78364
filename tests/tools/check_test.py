#!/usr/bin/python3
"""slewline-host check as a plug-in author runs it: the project's plug-in passes every level, and each
module of tests/check/ that is wrong on purpose is reported by the scenario and the finding its fault
must give, with exit status 1; the report for other tools; the refusals with exit status 2.

Usage: check_test.py BUILD_DIR [--wine] [--plugin-only]
With --wine: slewline-host.exe and the DLLs under Wine. With --plugin-only (a build that makes no
faulty modules): the plug-in's own check alone."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = pathlib.Path(sys.argv[1]).resolve()
WINE = "--wine" in sys.argv[2:]
HOST = [shutil.which("wine") or "wine", str(BUILD / "slewline-host.exe")] if WINE else [str(BUILD / "slewline-host")]
SUFFIX = ".aip" if WINE else ".so"
FAULTY = BUILD / "faulty"
PLUGIN_ONLY = "--plugin-only" in sys.argv[2:]


def check(*args):
    result = subprocess.run([*HOST, "check", *args], capture_output=True, timeout=600)
    result.stdout = result.stdout.decode("utf-8", "replace")
    result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def faulty(name):
    return str(FAULTY / (name + (".dll" if WINE else ".so")))


# Each faulty module: the level it is checked at, extra options, the scenario line it must fail and
# words of the finding under it.
FAULTS = [
    ("keeps_suite", "1", [], "FAIL  start and shut down",
     'SP Interface/Startup returned still holding "AI Menu Suite": every suite acquired must be released once'),
    ("derefs_failed_table", "2", [], "FAIL  start and shut down, every host call failing once with -108",
     "call 1 (AcquireSuite SP Blocks Suite) failing with -108: SP Interface/Startup crashed ("),
    ("no_entry_point", "1", [], "FAIL  the module: its headers, its entry point and its property list",
     "the module did not load"),
]
if not WINE:
    FAULTS += [
        ("hangs_in_startup", "1", ["--timeout", "1"], "FAIL  start and shut down",
         "SP Interface/Startup did not return within 1 s"),
        ("keeps_selection", "1", [], "FAIL  every menu item on a document",
         'AI Menu/AI Go for "Faulty" returned without giving 1 selection handle(s) back to DisposeHandle'),
        ("alert_on_success", "1", [], "FAIL  every menu item on a document",
         'AI Menu/AI Go for "Faulty" returned 0 but showed the error alert "All is well."'),
        ("runs_a_missing_dialog", "1", [], "FAIL  about box",
         "SP Interface/About: Modal (About Dialog 16050) asked for a dialog template the module's resources do not hold"),
    ]


class Check(unittest.TestCase):
    def setUp(self):
        if PLUGIN_ONLY and self._testMethodName != "test_the_plugin_and_the_sound_module_pass_every_level":
            self.skipTest("this build makes no faulty modules")

    def test_the_plugin_and_the_sound_module_pass_every_level(self):
        for module in [str(BUILD / ("Slewline" + SUFFIX))] + ([] if PLUGIN_ONLY else [faulty("sound")]):
            for level in ["1", "2", "3"]:
                result = check("--plugin", module, "--level", level)
                self.assertEqual(result.returncode, 0, (module, level, result.stdout[-2000:], result.stderr))
                self.assertNotIn("FAIL", result.stdout)
                self.assertRegex(result.stdout, r"Summary: (\d+) of \1 scenarios passed, 0 failed")
                self.assertEqual(result.stderr, "", "no progress line when standard error is no terminal")

    def test_each_fault_is_found_by_its_scenario(self):
        for name, level, options, scenario, finding in FAULTS:
            with self.subTest(name):
                result = check("--plugin", faulty(name), "--level", level, *options)
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.splitlines()
                self.assertIn(scenario, lines)
                under = lines[lines.index(scenario) + 1]
                self.assertIn(finding, under)
                self.assertIn("Summary: ", lines[-1])

    def test_the_json_report_holds_every_scenario_and_finding(self):
        with tempfile.TemporaryDirectory() as folder:
            report = pathlib.Path(folder) / "report.json"
            result = check("--plugin", faulty("keeps_suite"), "--level", "2", "--json", str(report))
            self.assertEqual(result.returncode, 1)
            doc = json.loads(report.read_text())
            self.assertEqual((doc["level"], doc["passed"] + doc["failed"]), (2, len(doc["scenarios"])))
            self.assertTrue(doc["module"].endswith("keeps_suite" + (".dll" if WINE else ".so")))
            failed = [s for s in doc["scenarios"] if not s["passed"]]
            self.assertEqual(len(failed), doc["failed"])
            self.assertTrue(all(s["findings"] for s in failed) and all(s["runs"] > 0 for s in doc["scenarios"]))
            shown = sum(len(s["findings"]) for s in failed)
            self.assertGreater(shown, result.stdout.count("\n      "), "the report has the findings the lines cut")

    def test_refusals_exit_2_and_write_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            text = pathlib.Path(folder) / ("notes" + SUFFIX)
            text.write_text("not a module\n")
            missing = pathlib.Path(folder) / ("missing" + SUFFIX)
            report = pathlib.Path(folder) / "report.json"
            for args, words in [(["--plugin", str(text), "--json", str(report)], "not a loadable module"),
                                (["--plugin", str(missing), "--json", str(report)], "missing" + SUFFIX),
                                (["--level", "4"], "--level")]:
                result = check(*args)
                self.assertEqual(result.returncode, 2, (args, result.stdout, result.stderr))
                self.assertIn(words, result.stderr)
                self.assertEqual(result.stdout, "")
            self.assertFalse(report.exists())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
