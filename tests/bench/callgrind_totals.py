#!/usr/bin/env python3
"""Totals the instructions of each callgrind dump by object file and prints what the plug-in costs:
per outermost host call, per rewritten text, and the command against the same host calls made
without the plug-in. Usage: callgrind_totals.py DUMP..."""
import os
import re
import sys

PLUGIN = "Slewline.so"
COST = re.compile(r"^[+\-*]?\d*\s+(\d+)")


def totals(path):
    """(phase, {object basename: self instructions}) of one dump."""
    phase, names, per_object = "", {}, {}
    current, skip_next = "?", False
    with open(path, encoding="utf-8", errors="replace") as dump:
        for line in dump:
            if line.startswith("desc: Trigger: Client Request: "):
                phase = line.split(": ", 3)[-1].strip()
            elif line.startswith("ob="):
                current = resolve(line[3:].strip(), names)
            elif line.startswith("calls="):
                skip_next = True  # the next cost line is the callee's, not this function's
            elif line[:1].isdigit() or line[:1] in "+-*":
                match = COST.match(line)
                if match and not skip_next:
                    per_object[current] = per_object.get(current, 0) + int(match.group(1))
                skip_next = False
            elif line.startswith("cob="):
                resolve(line[4:].strip(), names)  # a called object may name a number first
    return phase, per_object


def resolve(field, names):
    """Object names are compressed: "(n) name" the first time, "(n)" after."""
    match = re.match(r"\((\d+)\)\s*(.*)", field)
    if not match:
        return os.path.basename(field)
    number, name = match.groups()
    if name:
        names[number] = os.path.basename(name)
    return names.get(number, "?")


def main():
    phases = {}
    for path in sys.argv[1:]:
        phase, per_object = totals(path)
        if phase:
            plugin = per_object.get(PLUGIN, 0)
            phases[phase] = (plugin, sum(per_object.values()) - plugin)
    plugin, host = phases["update x100"]
    print(f"one outermost call (\"AI Update\"): {plugin / 100:.0f} instructions in the plug-in, "
          f"{host / 100:.0f} in the host")
    small, large = phases["command 1000"], phases["command 2000"]
    print(f"per rewritten text: {(large[0] - small[0]) / 1000:.1f} instructions in the plug-in, "
          f"{(large[1] - small[1]) / 1000:.1f} in the host")
    for size in (1000, 2000):
        command, bare = phases[f"command {size}"], phases[f"bare {size}"]
        print(f"command over {size} texts: {sum(command):,} instructions, the bare host calls "
              f"{sum(bare):,}: {sum(command) / sum(bare):.3f} times")


if __name__ == "__main__":
    main()
