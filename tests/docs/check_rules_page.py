#!/usr/bin/python3
"""The checker's rules as docs/slewline-host.md lists them: a row per rule `slewline-host check
--list-rules` prints, with the same words, and each rule's contract words standing in its header of
abi/slewline/ as they are quoted (line breaks and comment marks aside).
Usage: check_rules_page.py SOURCE_DIR SLEWLINE_HOST"""
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(SOURCE / "tests" / "support"))
from check_verdict import verdict  # noqa: E402


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def header_text(name):
    text = (SOURCE / "abi" / "slewline" / name).read_text(encoding="utf-8")
    return words(re.sub(r"^\s*//\s?|^#define \S+ \S+\s*//", "", text, flags=re.M))


def main():
    listed = subprocess.run([sys.argv[2], "check", "--list-rules"], capture_output=True, text=True, check=True)
    rules = [line.split("\t") for line in listed.stdout.splitlines()]
    page = (SOURCE / "docs" / "slewline-host.md").read_text(encoding="utf-8")
    rows = {m.group(1): m.group(0) for m in re.finditer(r"^\| `([a-z-]+)` \|.*\|$", page, re.M)}
    problems = []
    ids = [rule[0] for rule in rules]
    if len(set(ids)) != len(ids):
        problems.append("a rule id is listed twice by --list-rules")
    for rule_id, says, source in rules:
        header, quoted = source.split(": ", 1)
        if words(quoted.strip('"')) not in header_text(header):
            problems.append(f"{rule_id}: its words do not stand in abi/slewline/{header}: {quoted}")
        row = rows.get(rule_id)
        if row is None:
            problems.append(f"{rule_id}: no row in docs/slewline-host.md")
        elif f"| {says} |" not in row or quoted not in row or f"`{header}`" not in row:
            problems.append(f"{rule_id}: its row in docs/slewline-host.md says other words than --list-rules")
    for rule_id in rows.keys() - set(ids):
        problems.append(f"{rule_id}: a row in docs/slewline-host.md for no rule of the checker")
    return verdict(problems, f"{len(rules)} rules of the checker, each in the reference and in its header")


if __name__ == "__main__":
    sys.exit(main())
