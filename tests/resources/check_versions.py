#!/usr/bin/python3
"""The version numbers agree wherever they are written: the release's version (project(... VERSION)
in CMakeLists.txt) with the version block's file version in resources/Slewline.rc, in its numbers and
its text, with INSTALL.txt ("Slewline X.Y.Z", "Version numbers") and with every package, tag and
program version the pages and the recorder's INSTALL.txt name; the product version's text with
the About box's "v N.M" and with what INSTALL.txt quotes of both. The compiled resources (.res, read
as the host reads them) hold the same texts as the script. Usage: check_versions.py SOURCE_DIR RES"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(SOURCE / "tests" / "support"))
sys.path.insert(0, str(SOURCE / "tests" / "resources"))
from check_verdict import verdict  # noqa: E402
from res_file import res_resources  # noqa: E402

# Where a release's version is written in words: the packages, the tag, the programs' versions.
NAMED = re.compile(r"\b(?:Slewline(?:-record)?[- ]|slewline-host |v)(\d+\.\d+\.\d+)\b")
PAGES = ["README.md", "INSTALL.txt", "record/INSTALL.txt", "docs/*.md"]


def words(text):
    return " ".join(text.split())


def main():
    problems = []
    release = re.search(r"^project\(Slewline VERSION (\d+\.\d+\.\d+)\b", (SOURCE / "CMakeLists.txt").read_text(), re.M)
    script = (SOURCE / "resources" / "Slewline.rc").read_text(encoding="cp1252")
    notes = words((SOURCE / "INSTALL.txt").read_text(encoding="utf-8"))
    if release is None:
        return verdict(["CMakeLists.txt: no project(Slewline VERSION X.Y.Z)"], "")
    version = release.group(1)
    four = version.split(".") + ["0"]

    def field(pattern, what):
        found = re.search(pattern, script, re.M)
        if found is None:
            problems.append(f"resources/Slewline.rc: no {what}")
            return None
        return found.group(1)

    fixed = field(r"^FILEVERSION (\d+, \d+, \d+, \d+)$", "FILEVERSION")
    text = field(r'VALUE "FileVersion", "([^"]*)"', 'VALUE "FileVersion"')
    product = field(r'VALUE "ProductVersion", "([^"]*)"', 'VALUE "ProductVersion"')
    about = field(r'LTEXT\s+"Slewline, (v [^"]*)"', 'About box text "Slewline, v N.M"')
    if fixed is not None and fixed.split(", ") != four:
        problems.append(f"resources/Slewline.rc: FILEVERSION {fixed}, but the release is {version} "
                        f"(CMakeLists.txt): {', '.join(four)}")
    if text is not None and text != ",".join(four):
        problems.append(f'resources/Slewline.rc: "FileVersion" is "{text}", but the release is {version}: '
                        f'"{",".join(four)}"')
    if product is not None and about is not None:
        line = product.split(", ")[:2]
        if about != f"v {'.'.join(line)}":
            problems.append(f'resources/Slewline.rc: the About box says "{about}", but "ProductVersion" is '
                            f'"{product}": "v {".".join(line)}"')
    # What INSTALL.txt tells the user, in its words.
    for said, where in [(f"Slewline {version} for 32-bit Windows", "its first line"),
                        (f"The file version, {'.'.join(four)} (Properties, Details tab), is this release, {version}",
                         '"Version numbers"'),
                        (f'The product version, "{product}", shown as "{about}" in the About box', '"Version numbers"')]:
        if said not in notes:
            problems.append(f"INSTALL.txt: {where} does not say \"{said}\"")
    for glob in PAGES:
        for path in sorted(SOURCE.glob(glob)):
            page = path.read_text(encoding="utf-8")
            for match in NAMED.finditer(page):
                if match.group(1) != version:
                    n = page.count("\n", 0, match.start()) + 1
                    problems.append(f"{path.relative_to(SOURCE)}:{n}: \"{match.group(0)}\", but the release is {version}")
    # The compiled resources hold the texts the script has.
    resources = res_resources(sys.argv[2])
    block = b"".join(data for (rtype, _, _), data in resources.items() if rtype == 16)
    dialogs = b"".join(data for (rtype, _, _), data in resources.items() if rtype == 5)
    for value, held in [(text, block), (product, block), (f"Slewline, {about}", dialogs)]:
        if value is not None and (value + "\0").encode("utf-16-le") not in held:
            problems.append(f'{sys.argv[2]}: the compiled resources do not hold "{value}": build them again')
    return verdict(problems, f"version {version} agrees in CMakeLists.txt, resources/Slewline.rc, its compiled "
                             f"resources, INSTALL.txt and the pages; the product line {product} with the About box")


if __name__ == "__main__":
    sys.exit(main())
