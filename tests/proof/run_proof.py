#!/usr/bin/env python3
"""Runs Frama-C's value analysis over the plug-in's sources, read as C11, and the proof harness, and
compares every property it could not prove with the reviewed list in expected-alarms.

Usage: run_proof.py SOURCE_DIR WORK_DIR PLUGIN_SOURCE...

Fails on an alarm that is not in the list, and on a listed alarm that no longer appears, so that
the list stays true. An alarm is named by its file, function, kind, property and status, so that a
reviewed line covers one property of one function and no other; the list gives each a reason.
"""
import csv
import os
import subprocess
import sys

# The shipped target's sizes (32-bit Windows). Precision 3, return states split by value and the
# states kept apart by the harness's records of the selection handle and the block: precise enough
# that every property of the plug-in is proven, in about 90 seconds here. The harness's block is
# never null (its AllocateBlock answers a failure code instead); a real may be any bits, NaN and
# infinities among them.
EVA_OPTIONS = [
    "-machdep", "x86_32",
    "-eva",
    "-eva-precision", "3",
    "-eva-no-alloc-returns-null",
    "-warn-special-float", "none",
    "-eva-min-loop-unroll", "14",
    "-eva-slevel-function", "AcquireSuites:100",
    "-eva-split-return", "full",
    "-eva-partition-value", "handleState,blockState",
    "-eva-no-show-progress",
    "-eva-msg-key=-final-states,-summary",
]


def read_expected(path):
    expected = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if len(fields) != 6 or not all(fields):
                sys.exit(f"{path}:{number}: expected 'file | function | kind | property | status | reason'")
            expected[tuple(fields[:5])] = fields[5]
    return expected


def property_name(text):
    # The predicate as Frama-C prints it, its spacing made uniform.
    return " ".join(text.split())


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source_dir, work_dir = (os.path.abspath(arg) for arg in sys.argv[1:3])
    sources = [os.path.abspath(arg) for arg in sys.argv[3:]]
    os.makedirs(work_dir, exist_ok=True)
    report = os.path.join(work_dir, "properties.csv")
    log = os.path.join(work_dir, "eva.log")
    harness = os.path.join(source_dir, "tests", "proof", "harness.c")
    command = (["frama-c", "-c11",
                # The sources are C++ files read as C: the preprocessor is told so.
                "-cpp-command", "gcc -E -C -x c -std=c11", "-cpp-frama-c-compliant",
                f"-cpp-extra-args=-I{source_dir} -I{source_dir}/abi"]
               + sources + [harness] + EVA_OPTIONS + ["-report-csv", report])
    with open(log, "w", encoding="utf-8") as out:
        # Frama-C names files relative to $PWD, which the source folder must be.
        status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, cwd=source_dir,
                                env=dict(os.environ, PWD=source_dir)).returncode
    if status != 0:
        sys.stdout.write(open(log, encoding="utf-8").read()[-4000:])
        sys.exit(f"frama-c failed with status {status}; its log is {log}")

    found = {}
    with open(report, encoding="utf-8", newline="") as table:
        for row in csv.DictReader(table, delimiter="\t"):
            if row["status"] in ("Valid", "Considered valid"):
                continue
            relative = os.path.relpath(os.path.join(source_dir, row["directory"], row["file"]), source_dir)
            key = (relative, row["function"], row["property kind"], property_name(row["property"]), row["status"])
            found.setdefault(key, []).append(f"line {row['line']}: {row['property']}")

    expected = read_expected(os.path.join(source_dir, "tests", "proof", "expected-alarms"))
    new = sorted(set(found) - set(expected))
    gone = sorted(set(expected) - set(found))
    for key in sorted(found):
        mark = "reviewed" if key in expected else "NEW"
        print(f"{mark}: {' | '.join(key)}")
        for detail in found[key]:
            print(f"    {detail}")
    for key in gone:
        print(f"GONE (remove it from expected-alarms): {' | '.join(key)}")
    print(f"{len(found)} alarms, {len(found) - len(new)} reviewed, {len(new)} new, {len(gone)} listed but gone; log: {log}")
    sys.exit(1 if new or gone else 0)


if __name__ == "__main__":
    main()
