#!/usr/bin/python3
"""docs/abi.md agrees with the contract's headers: every record size and field offset with the
headers' SLEWLINE_RECORD_SIZE and SLEWLINE_RECORD_FIELD asserts, every caller and its selectors with
messages.h, every suite's name, version, table length and called positions with their #defines and
the SLEWLINE_SUITE_TABLES and SLEWLINE_SUITE_FUNCTIONS lists, and every resource id with
abi/slewline/resources.h. Each fact must be on the page once and in the headers; a fact on one side
only fails. Usage: check_abi_page.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
ABI = SOURCE / "abi" / "slewline"
PAGE = SOURCE / "docs" / "abi.md"


def header_facts():
    messages = (ABI / "messages.h").read_text(encoding="utf-8")
    suites = (ABI / "suites.h").read_text(encoding="utf-8")
    resources = (ABI / "resources.h").read_text(encoding="utf-8")
    facts = {"size": {}, "field": {}, "suite": {}, "length": {}, "position": {}, "id": {}, "message": {}}
    for record, size in re.findall(r"^SLEWLINE_RECORD_SIZE\((\w+), (\d+)\);", messages, re.M):
        facts["size"][record] = int(size)
    # Each caller's selectors follow its #define.
    caller = None
    for kind, text in re.findall(r'^#define k\w+(Caller|Selector) "([^"]+)"', messages, re.M):
        if kind == "Caller":
            caller = text
            facts["message"][caller] = []
        else:
            facts["message"][caller].append(text)
    facts["message"] = {c: ", ".join(f'"{s}"' for s in sels) for c, sels in facts["message"].items()}
    for record, field, offset in re.findall(r"^SLEWLINE_RECORD_FIELD\((\w+), (\w+), (\d+)\);", messages, re.M):
        facts["field"][f"{record}.{field}"] = int(offset)
    defines = dict(re.findall(r'^#define (k\w+) (".*?"|\d+)$', suites, re.M))
    for macro, version in re.findall(r"^\s+SUITE\(\w+, (k\w+), (k\w+)\)", suites, re.M):
        facts["suite"][defines[macro].strip('"')] = int(defines[version])
    for table, pointers in re.findall(r"^\s+TABLE\((\w+), (\d+)\)", suites, re.M):
        facts["length"][table] = int(pointers)
    for table, member, position in re.findall(r"^\s+FUNCTION\((\w+), (\w+), (\d+), \w+\)", suites, re.M):
        facts["position"].setdefault(table, {})[int(position)] = member
    for name, value in re.findall(r"^#define (k\w+) (\d+)$", resources, re.M):
        facts["id"][name] = int(value)
    return facts


def page_facts():
    facts = {"size": {}, "field": {}, "suite": {}, "length": {}, "position": {}, "id": {}, "message": {}}
    for line in PAGE.read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if len(cells) == 2 and re.fullmatch(r"`\w+`", cells[0]) and cells[1].isdigit():
            facts["size"][cells[0].strip("`")] = int(cells[1])
        elif len(cells) == 3 and re.fullmatch(r"`\w+\.\w+`", cells[0]) and cells[1].isdigit():
            facts["field"][cells[0].strip("`")] = int(cells[1])
        elif len(cells) == 5 and re.fullmatch(r'"[^"]+"', cells[0]) and cells[1].isdigit():
            name = cells[0].strip('"')
            facts["suite"][name] = int(cells[1])
            if cells[2] != "none":
                add_table(facts, cells[2].strip("`"), cells[3], cells[4])
        elif len(cells) == 3 and re.fullmatch(r'"[^"]+"', cells[0]) and cells[1].startswith('"'):
            facts["message"][cells[0].strip('"')] = cells[1]
        elif len(cells) == 4 and cells[0] == "basic":
            add_table(facts, cells[1].strip("`"), cells[2], cells[3])
        elif len(cells) == 4 and cells[0].isdigit() and re.fullmatch(r"`k\w+`", cells[1]):
            facts["id"][cells[1].strip("`")] = int(cells[0])
    return facts


def add_table(facts, table, pointers, positions):
    facts["length"][table] = int(pointers)
    facts["position"][table] = {int(p): m for p, m in re.findall(r"(\d+) `(\w+)`", positions)}


def main():
    headers, page = header_facts(), page_facts()
    # Buffer sizes and the PIPL's numbers are named in prose and their own tables; the ids that
    # name resources and items are the ones the id table must hold.
    named_elsewhere = {"kPluginInterfaceVersion", "kLastErrorKeyIndex", "kIndexStringBufferSize",
                       "kErrorMessageMaxLength"}
    headers["id"] = {k: v for k, v in headers["id"].items() if k not in named_elsewhere}
    problems = []
    for kind in ("size", "field", "message", "suite", "length", "position", "id"):
        for key in sorted(set(headers[kind]) | set(page[kind])):
            if key not in page[kind]:
                problems.append(f"{kind} {key}: in the headers ({headers[kind][key]}), not on the page")
            elif key not in headers[kind]:
                problems.append(f"{kind} {key}: on the page ({page[kind][key]}), not in the headers")
            elif headers[kind][key] != page[kind][key]:
                problems.append(f"{kind} {key}: the headers say {headers[kind][key]}, the page {page[kind][key]}")
    # Every selector the header defines is in its list of messages, which the tests walk.
    messages = (ABI / "messages.h").read_text(encoding="utf-8")
    listed = set(re.findall(r"^\s+MESSAGE\(k\w+, (k\w+)\)", messages, re.M))
    for selector in re.findall(r"^#define (k\w+Selector) ", messages, re.M):
        if selector not in listed:
            problems.append(f"messages.h: {selector} is not in SLEWLINE_MESSAGES")
    if not headers["field"] or not headers["position"] or not headers["message"]:
        problems.append("the headers' asserts were not found: has their form changed?")
    # The suites in acquisition order, as the contract's list has them.
    order = re.findall(r'^\| "([^"]+)" \| \d+ \|', PAGE.read_text(encoding="utf-8"), re.M)
    if order != list(headers["suite"]):
        problems.append(f"the suites' order on the page {order} is not the contract's {list(headers['suite'])}")
    for line in problems:
        print(f"docs/abi.md: {line}")
    if problems:
        return 1
    print(f"docs/abi.md agrees with the headers: {len(page['size'])} records, {len(page['field'])} fields, "
          f"{len(page['message'])} callers, {len(page['suite'])} suites, {sum(len(p) for p in page['position'].values())} positions, "
          f"{len(page['id'])} ids")
    return 0


if __name__ == "__main__":
    sys.exit(main())
