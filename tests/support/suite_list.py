"""The contract's suites, SLEWLINE_SUITES of abi/slewline/suites.h, as the Python tests read them:
each row's name, its suite's name and its version, in acquisition order."""
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "abi" / "slewline" / "suites.h"
_ROW = re.compile(r"SUITE\((\w+), (k\w+), (k\w+)\)")


def suite_rows():
    """[(row, name, version)] in acquisition order; fails loudly on a list it cannot read."""
    text = HEADER.read_text(encoding="utf-8")
    body = re.search(r"^#define SLEWLINE_SUITES\(SUITE\)((?:.*\\\n)*.*)$", text, re.M)
    if not body:
        raise ValueError(f"{HEADER}: no SLEWLINE_SUITES list")
    names = dict(re.findall(r'^#define (k\w+Suite) "([^"]+)"$', text, re.M))
    versions = {k: int(v) for k, v in re.findall(r"^#define (k\w+SuiteVersion) (\d+)$", text, re.M)}
    rows = []
    for row, name, version in _ROW.findall(body.group(1)):
        if name not in names or version not in versions:
            raise ValueError(f"{HEADER}: the row {row} of SLEWLINE_SUITES names {name} or {version}, not defined")
        rows.append((row, names[name], versions[version]))
    if not rows or len(rows) != body.group(1).count("SUITE("):
        raise ValueError(f"{HEADER}: a row of SLEWLINE_SUITES the tests cannot read")
    return rows
