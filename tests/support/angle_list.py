"""The one list of angle items, commands/angles.h, as the Python tests read it: each row's index in
the label list, its label and the four coefficients of its text matrix."""
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "commands" / "angles.h"
_NUMBER = r"(-?\d+(?:\.\d+)?)f"
_ROW = re.compile(r'ANGLE\((\d+), "([^"\\]*)", ' + ", ".join([_NUMBER] * 4) + r"\)")


def angle_rows():
    """[(index, label, (a, b, c, d))] in menu order; fails loudly on a list it cannot read."""
    text = HEADER.read_text(encoding="utf-8")
    rows = [(int(m.group(1)), m.group(2), tuple(float(m.group(k)) for k in range(3, 7))) for m in _ROW.finditer(text)]
    if not rows or [index for index, _, _ in rows] != list(range(1, len(rows) + 1)):
        raise ValueError(f"{HEADER}: the rows must be numbered 1, 2, 3 ... in order")
    return rows


def angle_labels():
    return [label for _, label, _ in angle_rows()]
