"""The numbers of the contract's resource header, abi/slewline/resources.h, by name (kAboutDialogId
...), as the Python tests read them."""
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "abi" / "slewline" / "resources.h"


def resource_ids():
    text = HEADER.read_text(encoding="utf-8")
    return {m.group(1): int(m.group(2)) for m in re.finditer(r"^#define (k\w+) (\d+)$", text, re.M)}
