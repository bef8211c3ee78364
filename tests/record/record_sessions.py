#!/usr/bin/python3
"""Records the sessions kept in tests/record/sessions/: slewline-host loads the recording proxy in
place of the plug-in, with the plug-in set aside beside it (Slewline.aip.recording), each session
in a folder of its own, and the log
the proxy writes there is kept with the paths in its first line cut to their file names (the times
are kept as recorded).

Usage: record_sessions.py HOST PROXY PLUGIN EXAMPLES OUT_DIR [--wine]
HOST is slewline-host (slewline-host.exe with --wine), PROXY the proxy module, PLUGIN the plug-in
module it loads, OUT_DIR where NAME.jsonl is written for each session. To renew the kept sessions,
from a win32 build, under Xvfb:
  tests/record/record_sessions.py build/win32/slewline-host.exe build/win32/Slewline-record.aip \\
      build/win32/Slewline.aip examples tests/record/sessions --wine"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Each session: its name, and the command's words after the program (PLUGIN stands for the proxy,
# EXAMPLES for the examples folder, FOLDER for the session's own folder).
SESSIONS = [
    ("life_cycle", ["check", "--foreground", "reload", "--plugin", "PLUGIN"]),
    ("every_angle", ["demo", "--svg", "FOLDER/demo.svg", "--plugin", "PLUGIN"]),
    ("about", ["about", "--press-ok", "--plugin", "PLUGIN"]),
    ("error_dialog", ["run", "EXAMPLES/poster.json", "--choose", "Slewline -45", "--fail", "GetTextMatrix",
                      "--press-ok", "--plugin", "PLUGIN"]),
]


def kept_form(text):
    """The log as kept: the first line's paths cut to their file names."""
    lines = text.splitlines(keepends=True)
    header = json.loads(lines[0])
    for key in ("file", "plugin"):
        header[key] = pathlib.PureWindowsPath(header[key]).name if "\\" in header[key] else pathlib.PurePosixPath(header[key]).name
    lines[0] = json.dumps(header, separators=(",", ":")) + "\n"
    return "".join(lines)


def record(host, proxy, plugin, examples, name, words):
    """Runs one session; returns the log the proxy wrote, as kept."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        # The plug-in set aside beside the proxy, under the name the proxy loads it by.
        shutil.copy(proxy, folder / proxy.name)
        if proxy.with_suffix(".res").exists():
            shutil.copy(proxy.with_suffix(".res"), folder / proxy.with_suffix(".res").name)
        shutil.copy(plugin, folder / (plugin.name + ".recording"))
        args = [w.replace("PLUGIN", str(folder / proxy.name)).replace("EXAMPLES", str(examples))
                .replace("FOLDER", str(folder)) for w in words]
        result = subprocess.run([*host, *args], capture_output=True, timeout=300)
        logs = sorted(folder.glob("Slewline-record-*.jsonl"))
        if len(logs) != 1:
            sys.exit(f"{name}: {len(logs)} logs, not one (exit {result.returncode}): {result.stderr.decode(errors='replace')}")
        return kept_form(logs[0].read_text(encoding="utf-8"))


def main():
    args = [a for a in sys.argv[1:] if a != "--wine"]
    if len(args) != 5:
        sys.exit(__doc__)
    wine = "--wine" in sys.argv[1:]
    host = [shutil.which("wine") or "wine", args[0]] if wine else [args[0]]
    proxy, plugin, examples, out = (pathlib.Path(a).resolve() for a in args[1:])
    out.mkdir(parents=True, exist_ok=True)
    for name, words in SESSIONS:
        (out / f"{name}.jsonl").write_text(record(host, proxy, plugin, examples, name, words), encoding="utf-8")
        print(f"recorded {name}")


if __name__ == "__main__":
    main()
