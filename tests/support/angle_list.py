"""The one list of angle items, state/angles.h, as the Python tests read it: each row's label
and the four coefficients of its text matrix, in menu order."""
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "state" / "angles.h"
_NUMBER = r"(-?\d+(?:\.\d+)?)f"
_ROW = re.compile(r'ANGLE\("([^"\\]*)", ' + ", ".join([_NUMBER] * 4) + r"\)")


def angle_rows():
    """[(label, (a, b, c, d))] in menu order; fails loudly on a list it cannot read."""
    text = HEADER.read_text(encoding="utf-8")
    rows = [(m.group(1), tuple(float(m.group(k)) for k in range(2, 6))) for m in _ROW.finditer(text)]
    if not rows or len(rows) != text.count("ANGLE(\""):
        raise ValueError(f"{HEADER}: a row the tests cannot read")
    return rows


def angle_labels():
    return [label for label, _ in angle_rows()]
