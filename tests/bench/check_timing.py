#!/usr/bin/python3
"""slewline-host check's time at each level on one module, on one core (taskset -c 0): five runs
each, the median and the spread, and the runs each level makes. A figure, never a pass or a fail.

Usage: check_timing.py HOST MODULE [--wine]"""
import re
import shutil
import statistics
import subprocess
import sys
import time

HOST, MODULE = sys.argv[1], sys.argv[2]
WINE = "--wine" in sys.argv[3:]
ONE_CORE = ["taskset", "-c", "0"] if shutil.which("taskset") else []


def main():
    print("| level | runs | median | fastest | slowest |")
    print("|---|---|---|---|---|")
    for level in ("1", "2", "3"):
        times, runs = [], "?"
        for _ in range(5):
            started = time.monotonic()
            result = subprocess.run(ONE_CORE + (["wine"] if WINE else []) +
                                    [HOST, "check", "--plugin", MODULE, "--level", level],
                                    capture_output=True, text=True, timeout=1800)
            times.append(time.monotonic() - started)
            if result.returncode != 0:
                sys.exit(f"level {level}: exit status {result.returncode}\n{result.stdout[-2000:]}")
            found = re.search(r"\((\d+) runs in", result.stdout)
            runs = found.group(1) if found else "?"
        print(f"| {level} | {runs} | {statistics.median(times):.2f} s | {min(times):.2f} s | {max(times):.2f} s |")


if __name__ == "__main__":
    main()
