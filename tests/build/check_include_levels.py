#!/usr/bin/python3
"""The plug-in's folders depend downward only: a source of one folder includes only its own
folder's headers, those of the folders below it, the contract and the C library. The levels, top
first, are the ones docs/architecture.md draws; a folder of the plug-in that is not in them, or an
include that runs up or sideways, fails and is named. Usage: check_include_levels.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from check_verdict import verdict  # noqa: E402

# Top first; folders on one line are peers, which do not include each other.
LEVELS = [
    ["plugin"],
    ["commands", "errors"],
    ["state"],
    ["strings"],
]
CONTRACT = "slewline"  # abi/slewline/, which every level may include
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def main():
    level_of = {folder: depth for depth, peers in enumerate(LEVELS) for folder in peers}
    problems = []
    sources = []
    for folder in level_of:
        found = sorted(p for p in (SOURCE / folder).glob("*") if p.suffix in (".h", ".cpp", ".c"))
        if not found:
            problems.append(f"{folder}/ holds no source: is the list of levels out of date?")
        sources += found
    for built in sys.argv[2:]:
        rel = pathlib.Path(built).resolve().relative_to(SOURCE.resolve())
        if rel.parts[0] not in level_of:
            problems.append(f"{rel}: built into the plug-in, but {rel.parts[0]}/ is in no level")
    for path in sources:
        rel = path.relative_to(SOURCE)
        here = rel.parts[0]
        for kind, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            first = target.split("/")[0]
            if kind == "<" or first == CONTRACT:
                continue
            if first not in level_of:
                problems.append(f"{rel}: includes \"{target}\", from no folder of the plug-in's levels")
            elif first != here and level_of[first] <= level_of[here]:
                way = "up" if level_of[first] < level_of[here] else "sideways"
                problems.append(f"{rel}: includes \"{target}\", {way} from {here}/ to {first}/")
    return verdict(problems, f"{len(sources)} plug-in sources in {len(level_of)} folders include only downward")


if __name__ == "__main__":
    sys.exit(main())
