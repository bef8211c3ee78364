#!/usr/bin/python3
"""What the recording proxy costs the host: slewline-host runs one command on a document of N texts
(default 10^4) with Slewline.so, then with Slewline-record.so in front of it (both in a scratch
folder), best of three each; prints the time of each, the calls the log holds per message, and the
time the proxy adds per call it records. Never passes or fails.
Usage: proxy_cost.py BUILD_DIR [N] [--wine]
With --wine, BUILD_DIR is a win32 build: slewline-host.exe, Slewline.aip and Slewline-record.aip
under Wine (WINEPREFIX as set; the first run of a new prefix takes longer, so run it twice)."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

WINE = "--wine" in sys.argv[2:]
ARGS = [a for a in sys.argv[1:] if a != "--wine"]
BUILD = pathlib.Path(ARGS[0]).resolve()
COUNT = int(ARGS[1]) if len(ARGS) > 1 else 10_000
HOST = [shutil.which("wine") or "wine", str(BUILD / "slewline-host.exe")] if WINE else [str(BUILD / "slewline-host")]
PLUGIN = "Slewline.aip" if WINE else "Slewline.so"
RECORDER = ["Slewline-record.aip"] if WINE else ["Slewline-record.so", "Slewline-record.res"]


def best_of_three(args):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run([*HOST, *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        for name in [PLUGIN, *RECORDER] + ([] if WINE else ["Slewline.res"]):
            shutil.copy(BUILD / name, folder / name)
        # The proxy loads the plug-in set aside beside it.
        shutil.copy(BUILD / PLUGIN, folder / (PLUGIN + ".recording"))
        document = folder / "texts.json"
        objects = [{"id": f"text-{i}", "kind": "text", "selected": True, "text": f"Text {i}",
                    "textPath": {"matrix": [1, 0, 0, 1, i % 1000, i // 1000], "hasChild": False}} for i in range(COUNT)]
        document.write_text(json.dumps({"objects": objects}))
        command = ["run", str(document), "--choose", "Slewline 45", "--summary"]
        plain = best_of_three([*command, "--plugin", str(folder / PLUGIN)])
        recorded = best_of_three([*command, "--plugin", str(folder / RECORDER[0])])
        logs = sorted(folder.glob("Slewline-record-*.jsonl"))
        events = [json.loads(line) for line in logs[-1].read_text().splitlines()]
        calls, per_message = 0, []
        for event in events:
            if event["at"] == "message":
                per_message.append((f"{event['caller']}/{event['selector']}", 0))
            elif event["at"] == "call":
                calls += 1
                name, count = per_message[-1]
                per_message[-1] = (name, count + 1)
        print(f"{COUNT} texts, 'Slewline 45', best of three:")
        print(f"  with {PLUGIN} alone:       {plain:.3f} s")
        print(f"  through {RECORDER[0]}:   {recorded:.3f} s ({logs[-1].stat().st_size / 1e6:.1f} MB of log)")
        print("  host calls per message, as recorded: " + ", ".join(f"{n} {c}" for n, c in per_message))
        print(f"  added per recorded call: {(recorded - plain) / calls * 1e9:.0f} ns ({calls} calls)")


if __name__ == "__main__":
    main()
