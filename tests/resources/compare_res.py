#!/usr/bin/python3
"""Two compiled resource files (.res) hold the same resources: the same type, name and language,
each with the same data bytes. The order of the entries and their memory flags, which no loader
reads, may differ. Every size and offset is checked against the bytes there.

Usage: compare_res.py A.res B.res"""
import struct
import sys


def name_at(data, at):
    """A type or name: 0xFFFF and an ordinal, or a UTF-16 string to its terminator."""
    if at + 2 > len(data):
        raise ValueError(f"a name runs past the end at {at}")
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        if at + 4 > len(data):
            raise ValueError(f"an ordinal runs past the end at {at}")
        return f"#{struct.unpack_from('<H', data, at + 2)[0]}", at + 4
    end = at
    while True:
        if end + 2 > len(data):
            raise ValueError(f"a name at {at} has no terminator")
        if data[end:end + 2] == b"\0\0":
            return data[at:end].decode("utf-16-le"), end + 2
        end += 2


def entries(path):
    data = open(path, "rb").read()
    found = {}
    at = 0
    while at < len(data):
        if at + 8 > len(data):
            raise ValueError(f"{path}: a header runs past the end at {at}")
        data_size, header_size = struct.unpack_from("<II", data, at)
        if header_size < 16 or at + header_size > len(data) or data_size > len(data) - at - header_size:
            raise ValueError(f"{path}: an entry at {at} does not fit the file")
        rtype, cursor = name_at(data, at + 8)
        name, cursor = name_at(data, cursor)
        cursor = (cursor + 3) & ~3
        if cursor + 16 > at + header_size:
            raise ValueError(f"{path}: the header at {at} is shorter than its fields")
        language = struct.unpack_from("<H", data, cursor + 6)[0]
        body = data[at + header_size:at + header_size + data_size]
        key = (rtype, name, language)
        if key in found:
            raise ValueError(f"{path}: {key} twice")
        found[key] = body
        at = (at + header_size + data_size + 3) & ~3
    # The first entry of every .res file is the empty one that marks the format.
    found.pop(("#0", "#0", 0), None)
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    first, second = (entries(path) for path in sys.argv[1:])
    faults = [f"only in {sys.argv[1]}: {key}" for key in sorted(set(first) - set(second))]
    faults += [f"only in {sys.argv[2]}: {key}" for key in sorted(set(second) - set(first))]
    faults += [f"different data: {key} ({len(first[key])} and {len(second[key])} bytes)"
               for key in sorted(set(first) & set(second)) if first[key] != second[key]]
    for fault in faults:
        print(fault)
    if faults or not first:
        sys.exit(f"the two resource files differ ({len(faults)} entries), or hold nothing")
    print(f"the same {len(first)} resources: " + ", ".join(f"{t} {n}" for t, n, _ in sorted(first)))


if __name__ == "__main__":
    main()
