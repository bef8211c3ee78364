#!/usr/bin/python3
"""The package-list check against records of a run made for it: a program the run started whose
package the list lacks fails it, named with its file and owner; the same record against the whole
list passes, and so does a record that names nothing the list lacks, whatever else the machine has
installed; no record at all is said, not passed over in silence.

Usage: package_lists_test.py SOURCE_DIR BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = (os.path.abspath(arg) for arg in sys.argv[1:3])
CHECK = os.path.join(SOURCE, "tests", "build", "check_package_lists.py")
# A program of the test list that no other listed package brings, and the package that owns it.
PROGRAM, OWNER = "/usr/bin/xdotool", "xdotool"


def test_list():
    listed = subprocess.run([os.path.join(SOURCE, "scripts", "install-deps"), "--list", "test"],
                            capture_output=True, text=True, check=True)
    return listed.stdout.split()


class PackageListCheck(unittest.TestCase):
    def check(self, names, record):
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "trial")
            with open(listing, "w", encoding="utf-8") as out:
                out.write("\n".join(names) + "\n")
            # The check's own programs are not part of the record it is given: no stand-ins on PATH.
            environment = {k: v for k, v in os.environ.items() if k != "SLEWLINE_EXEC_LOG"}
            environment["PATH"] = os.environ.get("SLEWLINE_REAL_PATH", os.environ["PATH"])
            if record is not None:
                environment["SLEWLINE_EXEC_LOG"] = os.path.join(folder, "programs.log")
                with open(environment["SLEWLINE_EXEC_LOG"], "w", encoding="utf-8") as out:
                    out.write("".join(line + "\n" for line in record))
            result = subprocess.run([sys.executable, CHECK, SOURCE, BUILD, listing], env=environment,
                                    capture_output=True, text=True, check=False)
            return result.returncode, result.stdout + result.stderr

    def test_cases(self):
        everything = test_list()
        self.assertIn(OWNER, everything)
        without = [name for name in everything if name != OWNER]
        cases = [
            # (what, list, record, exit status, text in the output)
            ("a started program the list lacks", without, [PROGRAM, "/usr/bin/cmake"], 1,
             f"FAILED: {PROGRAM}: owned by {OWNER}, which the trial list does not install"),
            ("the same run against the whole list", everything, [PROGRAM, "/usr/bin/cmake"], 0,
             "programs started by name: 2, from the record of this test run"),
            ("a run that never starts it", without, ["/usr/bin/cmake"], 0, "0 not covered"),
            ("no record of a run", everything, None, 0, "programs started by name: not checked"),
        ]
        for what, names, record, status, text in cases:
            with self.subTest(what):
                got, output = self.check(names, record)
                self.assertEqual(got, status, output)
                self.assertIn(text, output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
