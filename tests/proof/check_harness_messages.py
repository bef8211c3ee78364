#!/usr/bin/python3
"""The proof's host sends every message of the contract: each (caller, selector) of
SLEWLINE_MESSAGES in abi/slewline/messages.h is a Send in tests/proof/harness.c, so that the value
analysis follows each handler. Runs on every build, where Frama-C may be missing. Usage:
check_harness_messages.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from check_verdict import verdict  # noqa: E402


def main():
    messages = (SOURCE / "abi" / "slewline" / "messages.h").read_text(encoding="utf-8")
    harness = (SOURCE / "tests" / "proof" / "harness.c").read_text(encoding="utf-8")
    text = dict(re.findall(r'^#define (k\w+) "([^"]+)"', messages, re.M))
    pairs = re.findall(r"^\s+MESSAGE\((k\w+), (k\w+)\)", messages, re.M)
    if not pairs:
        print("abi/slewline/messages.h: SLEWLINE_MESSAGES not found: has its form changed?")
        return 1
    sent = set(re.findall(r'\bSend\("([^"]*)", "([^"]*)"', harness))
    missing = [f"tests/proof/harness.c: no Send of {text[c]}/{text[s]}, a message of the contract"
               for c, s in pairs if (text[c], text[s]) not in sent]
    return verdict(missing, f"the proof's host sends all {len(pairs)} messages of the contract")


if __name__ == "__main__":
    sys.exit(main())
