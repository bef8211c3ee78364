#!/usr/bin/python3
"""Runs a command and passes only when it exits with the expected status and its output (standard
output and standard error together) matches the pattern: neither alone decides.

Usage: expect_run.py STATUS PATTERN [--needs-display] -- COMMAND...

With --needs-display, a run without a display (DISPLAY unset) fails when SLEWLINE_REAL_DIALOGS is
"required", as the test command sets it, and is skipped (exit 77, the tests' skip code) otherwise."""
import os
import re
import subprocess
import sys

SKIPPED = 77


def main():
    if "--" not in sys.argv or sys.argv.index("--") < 3:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    status, pattern, flags, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:split], sys.argv[split + 1:]
    if not command or any(flag != "--needs-display" for flag in flags):
        sys.exit(__doc__)
    if flags and not os.environ.get("DISPLAY"):
        if os.environ.get("SLEWLINE_REAL_DIALOGS") == "required":
            sys.exit("FAILED: no display (DISPLAY is unset), and SLEWLINE_REAL_DIALOGS=required")
        print("Skipped: no display (DISPLAY is unset); this test needs a real window")
        sys.exit(SKIPPED)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = result.stdout.decode("utf-8", "replace")
    sys.stdout.write(output)
    faults = []
    if result.returncode != status:
        faults.append(f"exit status {result.returncode}, expected {status}")
    if re.search(pattern, output) is None:
        faults.append(f"no line matches {pattern!r}")
    if faults:
        sys.exit("FAILED: " + "; ".join(faults))
    print(f"exit status {status} and output matching {pattern!r}")


if __name__ == "__main__":
    main()
