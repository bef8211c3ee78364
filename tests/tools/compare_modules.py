#!/usr/bin/python3
"""One host, two builds of the plug-in (gcc's and clang's): every run gives the same exit status,
the same report and the same documents and pictures, byte for byte, over the examples, every angle
item of the one list, the About box and a few failing host calls.

Usage: compare_modules.py HOST MODULE_A MODULE_B EXAMPLES_DIR [--wine]
A native module is read with the Slewline.res beside it; with --wine, HOST is slewline-host.exe."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from angle_list import angle_labels  # noqa: E402


def runs(examples):
    poster = str(examples / "poster.json")
    for label in angle_labels():
        yield ["run", poster, "--choose", label, "--out", "out.json", "--svg", "out.svg"]
    yield ["run", poster, "--choose", "Slewline 30", "--fail", "GetTextMatrix:2", "--out", "out.json"]
    yield ["run", poster, "--choose", "Slewline -45", "--fail", "GetSelectedArt=STOP", "--out", "out.json"]
    yield ["run", poster, "--choose", "Slewline 60", "--fail", "RealToString", "--fail", "SetTextMatrix"]
    yield ["menu", "--fail", "AcquireSuite@ADM Icon Suite"]
    yield ["menu", "--fail", "AddMenuItem:4"]
    yield ["about", "--svg", "about.svg"]
    yield ["demo", "--svg", "demo.svg"]


def run_with(host, module, args, wine):
    """Runs in a folder of its own that holds the module, named the same for both builds, so that
    the reports may be compared as they are."""
    folder = pathlib.Path(tempfile.mkdtemp())
    shutil.copyfile(module, folder / module.name)
    resources = module.with_name("Slewline.res")
    if not wine and resources.exists():
        shutil.copyfile(resources, folder / "Slewline.res")
    # Under Wine with a display the dialogs are real windows: OK is pressed at once.
    command = (["wine"] if wine else []) + [str(host), *args, "--plugin", module.name] + (["--press-ok"] if wine else [])
    result = subprocess.run(command, cwd=folder, capture_output=True, timeout=300)
    stderr = b"\n".join(line for line in result.stderr.splitlines()
                        if not (wine and (b":fixme:" in line or b":err:" in line or b":warn:" in line)))
    outputs = {p.name: p.read_bytes() for p in folder.iterdir() if p.name not in (module.name, "Slewline.res")}
    shutil.rmtree(folder)
    return result.returncode, result.stdout, stderr, outputs


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    host, first, second, examples = (pathlib.Path(arg).resolve() for arg in sys.argv[1:5])
    wine = "--wine" in sys.argv[5:]
    for module in (first, second):
        if not module.exists():
            sys.exit(f"{module} is missing: build both presets first (scripts/test builds them in order)")
    faults = 0
    count = 0
    for args in runs(examples):
        count += 1
        a, b = run_with(host, first, args, wine), run_with(host, second, args, wine)
        if a != b:
            faults += 1
            what = [name for name, x, y in zip(("exit status", "report", "errors", "outputs"), a, b) if x != y]
            print(f"DIFFERENT ({', '.join(what)}): slewline-host {' '.join(args)}")
        else:
            print(f"same: exit {a[0]}, {len(a[1])} bytes of report, {len(a[3])} outputs: {' '.join(args)}")
    if faults or count == 0:
        sys.exit(f"{faults} of {count} runs differ between {first} and {second}")


if __name__ == "__main__":
    main()
