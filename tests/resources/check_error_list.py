#!/usr/bin/python3
"""The error message list the plug-in ships, read from its compiled resources (.res) as the host
reads it, and what the contract, its page and the resource script say of it: while the list is empty,
each says that it ships empty; once it holds a message, none says so, and the page names each key
and message it ships. Usage: check_error_list.py SOURCE_DIR RES"""
import pathlib
import struct
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(SOURCE / "tests" / "support"))
sys.path.insert(0, str(SOURCE / "tests" / "resources"))
from check_verdict import verdict  # noqa: E402
from res_file import res_resources  # noqa: E402
from resource_ids import resource_ids  # noqa: E402

# The words that say the list ships empty, and where they stand.
SHIPS_EMPTY = [("abi/slewline/resources.h", "index 0 when the list has no pairs, which is how the plug-in ships"),
               ("docs/abi.md", "ships empty"),
               ("resources/Slewline.rc", "The error message list ships empty")]


def strings(resources):
    """The string table: {id: text}, the empty strings left out."""
    found = {}
    for (rtype, block, _), data in resources.items():
        if rtype != 6:
            continue
        at = 0
        for index in range(16):
            if at + 2 > len(data):
                raise ValueError(f"string block {block} ends before its string {index}")
            length = struct.unpack_from("<H", data, at)[0]
            if at + 2 + 2 * length > len(data):
                raise ValueError(f"string {index} of block {block} runs past its end")
            text = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            at += 2 + 2 * length
            if text:
                found[(block - 1) * 16 + index] = text
    return found


def shipped_list(table, first):
    """The list as the plug-in reads it: index 0, then the pairs from index 1 to the first empty key."""
    listed = [table.get(first, "")]
    index = 1
    while table.get(first + index, ""):
        listed += [table[first + index], table.get(first + index + 1, "")]
        index += 2
    return listed


def words(text):
    return " ".join(text.replace("//", " ").split())


def main():
    ids = resource_ids()
    listed = shipped_list(strings(res_resources(sys.argv[2])), ids["kErrorMessageList"])
    empty = listed == [""]
    held = f"{(len(listed) - 1) // 2} key(s) and message(s)" + (f' and "{listed[0]}" at index 0' if listed[0] else "")
    problems = []
    for name, said in SHIPS_EMPTY:
        text = (SOURCE / name).read_bytes().decode("cp1252" if name.endswith(".rc") else "utf-8")
        stands = said in words(text)
        if empty and not stands:
            problems.append(f'{name} no longer says that the error message list ships empty ("{said}"), '
                            "and the list is empty")
        elif not empty and stands:
            problems.append(f'{name} says that the error message list ships empty ("{said}"), but it ships {held}')
    page = (SOURCE / "docs" / "abi.md").read_text(encoding="utf-8")
    for index, text in enumerate(listed):
        if text and f'"{text}"' not in page:
            problems.append(f'docs/abi.md does not name "{text}", string {index} of the error message list it ships')
    return verdict(problems, "the error message list ships empty, as the contract, its page and the resource script "
                   "say" if empty else f"the error message list ships {held}, each named on its page")


if __name__ == "__main__":
    sys.exit(main())
