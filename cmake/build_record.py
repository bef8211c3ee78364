#!/usr/bin/env python3
"""Writes the record of what built the release: the Debian release, the checksums of Slewline.aip
and of the package, and the Debian package (with its version) that owns each tool and header folder
the build used. It lies beside the package, not in it, so that the package's bytes stay the same
whichever Debian release built them. Written whole or not at all.

Usage: build_record.py RECORD DLL PACKAGE WHAT=PATH...
WHAT names what PATH was used for ("compiler", "linker", ...)."""
import hashlib
import os
import subprocess
import sys

import pefile

from whole_file import write_whole


def os_release():
    try:
        with open("/etc/os-release", encoding="utf-8") as text:
            fields = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
        return fields.get("PRETTY_NAME", "unknown").strip('"')
    except OSError:
        return "unknown"


def owner(path):
    """The package that owns path (the file itself, after its links), and its version."""
    for candidate in (os.path.realpath(path), os.path.abspath(path)):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True, check=False)
        if found.returncode == 0:
            package = found.stdout.splitlines()[0].split(":")[0].split(",")[0].strip()
            version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                                     text=True, check=False).stdout.strip()
            return f"{package} {version}"
    return "owned by no package"


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def main():
    if len(sys.argv) < 5 or not all("=" in arg for arg in sys.argv[4:]):
        sys.exit(__doc__)
    record, dll, package = sys.argv[1:4]
    uses = [arg.split("=", 1) for arg in sys.argv[4:]]
    uses.append(("the PE checksum and flags (seal_pe.py)", pefile.__file__))
    lines = [f"What built {os.path.basename(dll)}",
             f"Debian release: {os_release()}",
             f"{sha256(dll)}  {os.path.basename(dll)}",
             f"{sha256(package)}  {os.path.basename(package)}",
             "Packages of the tools and headers the build used:"]
    width = max(len(what) for what, _ in uses)
    for what, path in uses:
        lines.append(f"  {what.ljust(width)}  {owner(path)}  ({path})")
    write_whole(record, ("\n".join(lines) + "\n").encode())


if __name__ == "__main__":
    main()
