#!/usr/bin/env python3
"""Finishes a linked DLL in place: its resource section read-only, its export table starting at
ordinal 1, and its PE checksum set.

GNU ld links .rsrc as writable data and writes no checksum; Windows reads resources without writing
them, and a checksum lets loaders and signing tools see that the file is whole. lld 14 writes the
export address table from ordinal 0, whose slot no function fills: the table then starts one slot
later, at ordinal 1, as GNU ld writes it. The file is replaced whole.
Usage: seal_pe.py FILE
"""
import os
import sys

import pefile

from whole_file import write_whole

IMAGE_SCN_MEM_WRITE = 0x80000000


def start_exports_at_ordinal_1(image):
    exports = image.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]]
    if exports.Size == 0:
        return
    table = image.DIRECTORY_ENTRY_EXPORT.struct
    if table.Base != 0 or table.NumberOfFunctions == 0 or image.get_dword_at_rva(table.AddressOfFunctions) != 0:
        return
    for index in range(table.NumberOfNames):
        at = table.AddressOfNameOrdinals + 2 * index
        ordinal = image.get_word_at_rva(at)
        if ordinal is None:
            sys.exit("the export table's ordinals lie outside the file")
        if ordinal == 0:
            sys.exit("an export names the empty slot of ordinal 0")
        image.set_word_at_rva(at, ordinal - 1)
    table.Base = 1
    table.NumberOfFunctions -= 1
    table.AddressOfFunctions += 4


def sealed(data):
    image = pefile.PE(data=data)
    for section in image.sections:
        if section.Name.rstrip(b"\0") == b".rsrc":
            section.Characteristics &= ~IMAGE_SCN_MEM_WRITE
    start_exports_at_ordinal_1(image)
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
