#!/usr/bin/python3
"""The maintainers' pages stay true to the tree: every file or folder they name in backticks
exists (a glob matches at least one file, `a.{h,cpp}` names both), every picture they show exists
and renders, and nothing they name or link to lies outside the repository.

Usage: check_docs.py SOURCE_DIR PAGE..."""
import pathlib
import re
import subprocess
import sys
import tempfile

TOP = ("abi/", "plugin/", "checks/", "commands/", "errors/", "strings/", "resources/", "simhost/", "tools/", "tests/",
       "cmake/", "scripts/", "docs/", "examples/")


def named_paths(text):
    for token in re.findall(r"`([^`\s]+)`", text):
        if not token.startswith(TOP):
            continue
        braces = re.fullmatch(r"(.*)\{([^}]+)\}(.*)", token)
        if braces:
            for part in braces.group(2).split(","):
                yield token, braces.group(1) + part + braces.group(3)
        else:
            yield token, token


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source = pathlib.Path(sys.argv[1])
    faults = []
    for page in map(pathlib.Path, sys.argv[2:]):
        text = page.read_text(encoding="utf-8")
        for token, path in named_paths(text):
            if not any(source.glob(path.rstrip("/"))):
                faults.append(f"{page.name}: `{token}` names nothing in the tree")
        # A clone holds the repository alone: a page may not lean on files beside it.
        for target in re.findall(r"`([^`\s]*\.\./[^`\s]*)`", text) + re.findall(r"\]\(([^)#\s]+)", text):
            if "://" in target:
                continue
            resolved = (page.parent / target).resolve()
            if not resolved.is_relative_to(source.resolve()) or not resolved.exists():
                faults.append(f"{page.name}: {target} points outside the repository or at nothing")
        for picture in re.findall(r"!\[[^\]]*\]\(([^)]+)\)", text):
            file = page.parent / picture
            with tempfile.TemporaryDirectory() as scratch:
                rendered = subprocess.run(["rsvg-convert", str(file), "-o", f"{scratch}/p.png"],
                                          capture_output=True, text=True)
            if rendered.returncode != 0 or rendered.stderr:
                faults.append(f"{page.name}: the picture {picture} does not render: {rendered.stderr.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(f"{len(faults)} names in the pages do not match the tree")
    print("every path and picture the pages name is there")


if __name__ == "__main__":
    main()
