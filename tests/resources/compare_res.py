#!/usr/bin/python3
"""Two compiled resource files (.res) hold the same resources: the same type, name and language,
each with the same data bytes. The order of the entries and their memory flags, which no loader
reads, may differ.

Usage: compare_res.py A.res B.res"""
import sys

from res_file import res_resources


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        first, second = (res_resources(path) for path in sys.argv[1:])
    except (OSError, ValueError) as error:
        sys.exit(f"FAILED: {error}")
    faults = [f"only in {sys.argv[1]}: {key}" for key in sorted(set(first) - set(second), key=str)]
    faults += [f"only in {sys.argv[2]}: {key}" for key in sorted(set(second) - set(first), key=str)]
    faults += [f"different data: {key} ({len(first[key])} and {len(second[key])} bytes)"
               for key in sorted(set(first) & set(second), key=str) if first[key] != second[key]]
    for fault in faults:
        print(fault)
    if faults or not first:
        sys.exit(f"the two resource files differ ({len(faults)} entries), or hold nothing")
    print(f"the same {len(first)} resources: " + ", ".join(f"{t} {n}" for t, n, _ in sorted(first, key=str)))


if __name__ == "__main__":
    main()
