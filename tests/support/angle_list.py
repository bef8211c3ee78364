"""The contract's list of angle items, SLEWLINE_ANGLE_ITEMS of abi/slewline/resources.h, as the
Python tests read it: each row's label and the four coefficients of its text matrix, in menu order."""
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "abi" / "slewline" / "resources.h"
_NUMBER = r"\s*(-?\d+(?:\.\d+)?)f\s*"
_ROW = re.compile(r'ANGLE\("([^"\\]*)",' + ",".join([_NUMBER] * 4) + r"\)")


def angle_rows():
    """[(label, (a, b, c, d))] in menu order; fails loudly on a list it cannot read."""
    text = HEADER.read_text(encoding="utf-8")
    body = re.search(r"^#define SLEWLINE_ANGLE_ITEMS\(ANGLE\)((?:.*\\\n)*.*)$", text, re.M)
    if not body:
        raise ValueError(f"{HEADER}: no SLEWLINE_ANGLE_ITEMS list")
    rows = [(m.group(1), tuple(float(m.group(k)) for k in range(2, 6))) for m in _ROW.finditer(body.group(1))]
    if not rows or len(rows) != body.group(1).count("ANGLE("):
        raise ValueError(f"{HEADER}: a row of SLEWLINE_ANGLE_ITEMS the tests cannot read")
    return rows


def angle_labels():
    return [label for label, _ in angle_rows()]
