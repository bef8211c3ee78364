#!/usr/bin/python3
"""slewline-host on a big document: writes one of N texts (default 10^6) into a scratch folder, then
runs `slewline-host run` on it alone (the summary line, as a document this big gets by default),
with --objects (a line per object) and with --out and --svg under /usr/bin/time -v, and prints
the wall-clock time, the peak resident memory and the sizes of the files.
Usage: host_big_document.py HOST [N]"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

HOST = pathlib.Path(sys.argv[1]).resolve()
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000


def write_document(path):
    with open(path, "w") as out:
        out.write('{"objects": [\n')
        for i in range(COUNT):
            art = {"id": f"text-{i}", "kind": "text", "selected": i % 3 != 0, "text": f"Text number {i}",
                   "textPath": {"matrix": [1.25, 0.5, -0.25, 1.5, 12.5 * (i % 1000), 7.25 * (i // 1000)],
                                "hasChild": i % 17 == 0}}
            out.write(("" if i == 0 else ",\n") + json.dumps(art))
        out.write("\n]}\n")


def measure(args, folder):
    result = subprocess.run(["/usr/bin/time", "-v", str(HOST), *args], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed:\n{result.stderr}")
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", result.stderr).group(1)
    seconds = sum(float(part) * 60 ** k for k, part in enumerate(reversed(wall.split(":"))))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    return seconds, peak / 1024


with tempfile.TemporaryDirectory() as scratch:
    folder = pathlib.Path(scratch)
    write_document(folder / "doc.json")
    size = (folder / "doc.json").stat().st_size
    print(f"document: {COUNT} texts, {size / 1e6:.1f} MB")
    print("| command | wall clock | peak memory |")
    print("|---|---|---|")
    for label, args in [("run", ["run", "doc.json", "--choose", "Slewline 30"]),
                        ("run --objects", ["run", "doc.json", "--choose", "Slewline 30", "--objects"]),
                        ("run --out --svg", ["run", "doc.json", "--choose", "Slewline 30", "--out", "out.json",
                                             "--svg", "out.svg"])]:
        seconds, megabytes = measure(args, folder)
        print(f"| {label} | {seconds:.1f} s | {megabytes:.0f} MB |")
    print(f"outputs: out.json {(folder / 'out.json').stat().st_size / 1e6:.1f} MB, "
          f"out.svg {(folder / 'out.svg').stat().st_size / 1e6:.1f} MB")
