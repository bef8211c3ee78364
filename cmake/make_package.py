#!/usr/bin/env python3
"""Writes the release package: a zip of the given files and SHA256SUMS, their checksums in the form
`sha256sum -c` reads. The files after --text are texts for Windows: their line ends become CR LF in
the package (and in its checksums), whatever they are in the source tree. The same inputs give the
same bytes: the entries in the order given, each with the same time, permissions and compression,
and nothing of the machine or the user in them. The zip is written whole or not at all.

The entries' time is SOURCE_DATE_EPOCH when it is set, otherwise the time of the last commit of
SOURCE_DIR, otherwise 1980-01-01.
Usage: make_package.py ZIP SOURCE_DIR FILE... [--text TEXT_FILE...]
"""
import hashlib
import io
import os
import subprocess
import sys
import time
import zipfile

from whole_file import write_whole

DOS_EPOCH = 315532800  # 1980-01-01, the earliest time a zip entry can hold


def entry(name, epoch):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(max(epoch, DOS_EPOCH))[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = 0o100644 << 16
    return info


def source_epoch(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        commit = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"], capture_output=True,
                                text=True, check=True).stdout.strip()
        return int(commit)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return DOS_EPOCH


def windows_text(data):
    # Every line end, LF or CR LF, becomes CR LF; a text without a final line end gets none.
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    target, epoch, files = sys.argv[1], source_epoch(sys.argv[2]), sys.argv[3:]
    at = files.index("--text") if "--text" in files else len(files)
    contents = []
    for path, is_text in [(path, False) for path in files[:at]] + [(path, True) for path in files[at + 1:]]:
        with open(path, "rb") as source:
            data = source.read()
        contents.append((os.path.basename(path), windows_text(data) if is_text else data))
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in contents)
    contents.append(("SHA256SUMS", sums.encode()))

    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w") as archive:
        for name, data in contents:
            archive.writestr(entry(name, epoch), data, compresslevel=9)
    write_whole(target, packed.getvalue())


if __name__ == "__main__":
    main()
