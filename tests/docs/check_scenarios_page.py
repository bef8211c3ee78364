#!/usr/bin/python3
"""The checker's scenarios as docs/slewline-host.md gives them: every scenario `slewline-host check
--list` prints is named in the level table's row of its level (a scenario by its id, a sweep or a
hostile answer by one id of its kind; a scenario of its own in the words the report names it by), and the report the page quotes is the one check prints now,
its scenario counts among it (its figures of time aside, "..." standing for the lines it leaves out).
Usage: check_scenarios_page.py SOURCE_DIR SLEWLINE_HOST BUILD_DIR"""
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(sys.argv[1])
HOST = sys.argv[2]
BUILD = pathlib.Path(sys.argv[3])
sys.path.insert(0, str(SOURCE / "tests" / "support"))
from check_verdict import verdict  # noqa: E402

PAGE = "docs/slewline-host.md"
TIME = re.compile(r" in [\d.]+ s\)")


def kind(scenario):
    """What the page names a scenario by: its id, or for one made of another, what it was made by
    ("fail-once:-108", "hostile:")."""
    if "/" not in scenario:
        return scenario
    made = scenario.split("/", 1)[1]
    return "hostile:" if made.startswith("hostile:") else made


def quoted_reports(page):
    """Each report the page quotes: the command after "$ " and the lines below it."""
    for block in re.findall(r"^```\n(.*?)^```$", page, re.M | re.S):
        lines = block.splitlines()
        if lines and lines[0].startswith("$ build/native/slewline-host check "):
            yield lines[0][2:].split(), lines[1:]


def main():
    page = (SOURCE / PAGE).read_text(encoding="utf-8")
    listed = subprocess.run([HOST, "check", "--list"], capture_output=True, text=True, check=True).stdout
    rows = {m.group(1): m.group(2) for m in re.finditer(r"^\| `--level (\d)`[^|]*\|(.*)\|$", page, re.M)}
    problems = []
    scenarios = [line.split("\t")[:2] for line in listed.splitlines()]
    named = {}
    for scenario, level in scenarios:
        named.setdefault((kind(scenario), level), scenario)
    # A scenario of its own (no sweep or hostile answer) by the words the report names it by.
    for scenario, level, says in (line.split("\t")[:3] for line in listed.splitlines()):
        if "/" not in scenario and level in rows and f"{says} (`{scenario}`)" not in rows[level]:
            problems.append(f"{PAGE}: the level table's row for --level {level} does not give {scenario} as the "
                            f"report names it: \"{says} (`{scenario}`)\"")
    for (what, level), scenario in named.items():
        row = rows.get(level)
        if row is None:
            problems.append(f"{PAGE}: the level table has no row for --level {level}, where {scenario} runs")
        elif not re.search(rf"`(?:[a-z-]+/)?{re.escape(what)}[^`]*`", row):
            problems.append(f"{PAGE}: the level table's row for --level {level} does not name {scenario} "
                            f"(`{what}`{' or one of its kind' if what != scenario else ''})")
    reports = 0
    for command, lines in quoted_reports(page):
        reports += 1
        args = [str(BUILD / word[len("build/native/"):]) if word.startswith("build/native/") else word
                for word in command[1:]]
        printed = subprocess.run([HOST, *args], capture_output=True, text=True, timeout=300).stdout
        printed = [TIME.sub(")", line.replace(str(BUILD) + "/", "build/native/")) for line in printed.splitlines()]
        at = 0
        for line in lines:
            if line == "...":
                continue
            want = TIME.sub(")", line)
            found = next((k for k in range(at, len(printed)) if printed[k] == want), None)
            if found is None:
                problems.append(f"{PAGE}: the report of \"{' '.join(command)}\" quotes \"{line}\", which check does "
                                "not print (there, or after the lines before it)"
                                + "".join(f"; it prints \"{p}\"" for p in printed if p[:12] == want[:12])[:400])
                break
            at = found + 1
    if reports == 0:
        problems.append(f"{PAGE}: no report of check is quoted")
    return verdict(problems, f"{len(scenarios)} scenarios of the checker in the level table, and {reports} report "
                   "quoted as check prints it")


if __name__ == "__main__":
    sys.exit(main())
