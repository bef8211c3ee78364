#!/usr/bin/python3
"""The counts written in prose agree with their one list: every count of orientations, angle items
or suites (and of an outermost call's acquisitions and releases) written in the pages, the README,
INSTALL.txt and the contract, in words or digits, across a line break too, with the number of rows
of the contract's list (SLEWLINE_ANGLE_ITEMS of abi/slewline/resources.h, SLEWLINE_SUITES of
abi/slewline/suites.h).
Usage: check_counts.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(SOURCE / "tests" / "support"))
from angle_list import angle_rows  # noqa: E402
from suite_list import suite_rows  # noqa: E402
from check_verdict import verdict  # noqa: E402

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
         "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]
PROSE = ["README.md", "INSTALL.txt", "docs/*.md", "docs/*.svg", "abi/slewline/*.h", "tests/proof/README.md",
         "tools/mutate/README.md"]


def main():
    problems = []
    rows = angle_rows()
    suite_count = len(suite_rows())
    # An outermost call acquires and releases every suite once: its figures count suites too.
    counts = {"orientations": len(rows), "angle items": len(rows), "angles": len(rows), "suites": suite_count,
              "suite references": suite_count, "acquisitions": suite_count, "releases": suite_count}
    number = "|".join(WORDS) + r"|\d+"
    noun = "|".join(sorted(counts, key=len, reverse=True))
    # Words may stand on two lines of a wrapped paragraph.
    pattern = re.compile(rf"\b({number})(?:\s+fixed)?(?:\s+text)?\s+({noun})\b", re.I)
    checked = 0
    for glob in PROSE:
        for path in sorted(SOURCE.glob(glob)):
            text = path.read_text(encoding="utf-8")
            for match in pattern.finditer(text):
                written, what = match.group(1), " ".join(match.group(2).lower().split())
                value = int(written) if written.isdigit() else WORDS.index(written.lower())
                checked += 1
                if value != counts[what]:
                    n = text.count("\n", 0, match.start()) + 1
                    problems.append(f"{path.relative_to(SOURCE)}:{n}: \"{' '.join(match.group(0).split())}\", "
                                    f"but the list has {counts[what]}")
    return verdict(problems,
                   f"{len(rows)} angle items and {suite_count} suites agree with the contract and {checked} counts in prose")


if __name__ == "__main__":
    sys.exit(main())
