#!/usr/bin/python3
"""Records the sessions kept in tests/record/sessions/: slewline-host loads the recording proxy in
place of the plug-in, with the plug-in set aside beside it (Slewline.aip.recording), each session
in a folder of its own, and the log
the proxy writes there is kept with the paths in its first line cut to their file names (the times
are kept as recorded). Every session is recorded before any file is written, and each file is
written whole: a session that fails leaves the kept ones as they were.

Usage: record_sessions.py HOST PROXY PLUGIN EXAMPLES OUT_DIR [--wine] [--corpus DIR]
HOST is slewline-host (slewline-host.exe with --wine), PROXY the proxy module, PLUGIN the plug-in
module it loads, OUT_DIR where NAME.jsonl is written for each session; --corpus DIR: the sessions
that DIR already holds a copy of are written there too. scripts/record-sessions renews the kept
sessions and the fuzz corpus's copies this way, from a win32 build under Wine and Xvfb."""
import json
import os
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


def write_whole(path, text):
    """Writes the file whole or not at all, through a temporary file of its own beside it; refuses
    to replace what is not a regular file."""
    if path.is_symlink() or (path.exists() and not path.is_file()):
        sys.exit(f"{path} is not a regular file: not replaced")
    mask = os.umask(0)
    os.umask(mask)
    mode = path.stat().st_mode & 0o777 if path.exists() else 0o666 & ~mask
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.", suffix=".tmp")
    try:
        os.chmod(temporary, mode)
        with os.fdopen(handle, "w", encoding="utf-8", newline="") as out:
            out.write(text)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    args = sys.argv[1:]
    corpus = None
    if "--corpus" in args:
        at = args.index("--corpus")
        corpus = pathlib.Path(args[at + 1]) if at + 1 < len(args) else None
        if corpus is None or not corpus.is_dir():
            sys.exit("--corpus needs a folder that holds copies of kept sessions")
        del args[at:at + 2]
    wine = "--wine" in args
    args = [a for a in args if a != "--wine"]
    if len(args) != 5:
        sys.exit(__doc__)
    host = [shutil.which("wine") or "wine", args[0]] if wine else [args[0]]
    proxy, plugin, examples, out = (pathlib.Path(a).resolve() for a in args[1:])
    out.mkdir(parents=True, exist_ok=True)
    recorded = {}
    for name, words in SESSIONS:
        recorded[name] = record(host, proxy, plugin, examples, name, words)
        print(f"recorded {name}")
    for name, text in recorded.items():
        write_whole(out / f"{name}.jsonl", text)
        if corpus is not None and (corpus / f"{name}.jsonl").exists():
            write_whole(corpus / f"{name}.jsonl", text)
            print(f"copied {name} into {corpus}")


if __name__ == "__main__":
    main()
