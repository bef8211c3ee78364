#!/usr/bin/env python3
"""Finishes a linked DLL in place: its resource section read-only and its PE checksum set.

GNU ld links .rsrc as writable data and writes no checksum; Windows reads resources without writing
them, and a checksum lets loaders and signing tools see that the file is whole. The file is replaced
whole.
Usage: seal_pe.py FILE
"""
import os
import sys

import pefile

from whole_file import write_whole

IMAGE_SCN_MEM_WRITE = 0x80000000


def sealed(data):
    image = pefile.PE(data=data)
    for section in image.sections:
        if section.Name.rstrip(b"\0") == b".rsrc":
            section.Characteristics &= ~IMAGE_SCN_MEM_WRITE
    # The checksum covers the flags just changed, so it is computed over the written bytes.
    image = pefile.PE(data=bytes(image.write()))
    image.OPTIONAL_HEADER.CheckSum = image.generate_checksum()
    return bytes(image.write())


def main():
    path = sys.argv[1]
    with open(path, "rb") as original:
        data = sealed(original.read())
    write_whole(path, data, os.stat(path).st_mode & 0o7777)


if __name__ == "__main__":
    main()
