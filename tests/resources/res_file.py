"""Reads a compiled 32-bit resource file (.res): {(type, name, language): data bytes}, a type or
name an int for an ordinal and a str for a name. The empty entry that opens every .res file is left
out. Every size and offset is checked against the bytes there; a file that does not hold together
raises ValueError."""
import struct


def _name_at(data, at):
    """A type or name: 0xFFFF and an ordinal, or a UTF-16 string to its terminator."""
    if at + 2 > len(data):
        raise ValueError(f"a name runs past the end at {at}")
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        if at + 4 > len(data):
            raise ValueError(f"an ordinal runs past the end at {at}")
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while True:
        if end + 2 > len(data):
            raise ValueError(f"a name at {at} has no terminator")
        if data[end:end + 2] == b"\0\0":
            return data[at:end].decode("utf-16-le"), end + 2
        end += 2


def res_resources(path):
    with open(path, "rb") as source:
        data = source.read()
    found = {}
    at = 0
    while at < len(data):
        if at + 8 > len(data):
            raise ValueError(f"{path}: a header runs past the end at {at}")
        data_size, header_size = struct.unpack_from("<II", data, at)
        if header_size < 16 or at + header_size > len(data) or data_size > len(data) - at - header_size:
            raise ValueError(f"{path}: an entry at {at} does not fit the file")
        rtype, cursor = _name_at(data, at + 8)
        name, cursor = _name_at(data, cursor)
        cursor = (cursor + 3) & ~3
        if cursor + 16 > at + header_size:
            raise ValueError(f"{path}: the header at {at} is shorter than its fields")
        language = struct.unpack_from("<H", data, cursor + 6)[0]
        key = (rtype, name, language)
        if key in found:
            raise ValueError(f"{path}: {key} twice")
        if not (rtype == 0 and name == 0 and data_size == 0):
            found[key] = data[at + header_size:at + header_size + data_size]
        at = (at + header_size + data_size + 3) & ~3
    return found
