#!/usr/bin/python3
"""docs/abi.md agrees with the contract's headers: every record size and field offset with the
headers' SLEWLINE_RECORD_SIZE and SLEWLINE_RECORD_FIELD asserts, every caller and its selectors with
messages.h, every suite's name, version, table length and called positions with their #defines and
the SLEWLINE_SUITE_TABLES and SLEWLINE_SUITE_FUNCTIONS lists, and every resource id with
abi/slewline/resources.h. Each fact must be on the page once and in the headers; a fact on one side
only fails. Then the sentences of PINNED stand in their headers as quoted (line breaks and comment
marks aside), each beside the behaviour test that fails when the plug-in stops doing what it says.
Usage: check_abi_page.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
ABI = SOURCE / "abi" / "slewline"
PAGE = SOURCE / "docs" / "abi.md"


# A sentence of the contract that a host author may rely on, and the test that holds the plug-in to
# it: (header, words, test source under tests/, test name).
PINNED = [
    ("suites.h", "First (caller, kSPAccessCaller); when equal, (selector, kUnloadSelector), then (selector, "
     "kReloadSelector), up to the first equal one, with no suite held. Otherwise the suites are acquired first (AcquireSuite), and only when "
     "that succeeds does the recognising go on", "behaviour/dispatch_test.cpp",
     "ReachesItsHandlerAndHoldsSuitesAsTheTableSays"),
    ("messages.h", "it never reads either itself, but hands each to IsEqual as it came, null included",
     "behaviour/dispatch_test.cpp", "ANullCallerOrSelectorIsHandedToIsEqualAsItCame"),
    ("messages.h", "a failure of either value, a host's or a handler's, is returned as it is and shown by nothing: "
     "no alert (ADMBasicSuite.ErrorAlert), no Error dialog, no string read and no number written for it",
     "behaviour/report_error_test.cpp", "SilentWhenTheCodeIsSilentOrTheMessageCannotBeRead"),
    ("suites.h", "unless the code is a silent one (messages.h)", "behaviour/suite_table_test.cpp",
     "StopsAtTheRowAndGivesBackOnlyWhatWasAcquired"),
    ("suites.h", "Shutdown's own acquisition shows no alert", "behaviour/life_cycle_test.cpp",
     "KeepsTheBlockClearsTheWordAndReturnsTheCode"),
    ("suites.h", "when the message's release fails, the plug-in stops releasing and keeps the suites not yet "
     "given back", "behaviour/suite_table_test.cpp", "AFailingReleaseLeavesTheRestHeldAndTheNextCallStartsAfresh"),
    ("suites.h", "A holding kept is given back only by the next message, when its acquisition fails before "
     "reaching that suite: the message still holds the suite's table and gives it back after the suites it acquired, "
     "in the order of the list.", "behaviour/suite_table_test.cpp",
     "AHoldingKeptIsGivenBackOnlyByTheNextAcquisitionThatFailsBeforeIt"),
    ("suites.h", "A failure of that suite's own acquisition is not before it: that holding stays kept, and no "
     "later message gives it back.", "behaviour/suite_table_test.cpp",
     "AHoldingKeptIsGivenBackOnlyByTheNextAcquisitionThatFailsBeforeIt"),
    ("messages.h", "an acquisition that fails before the last of them leaves no dialog unless those not reached are "
     "kept", "behaviour/suite_table_test.cpp", "KeptDialogSuitesShowTheNextMessagesFailedAcquisition"),
    ("messages.h", "It may send a new \"Startup\" instead, which allocates a block of its own",
     "behaviour/life_cycle_test.cpp", "ANewStartupAfterAFailedShutdownAllocatesABlockOfItsOwn"),
    ("suites.h", "at once, inside the acquisition, for a success that handed back a null table (AcquireSuite)",
     "robustness/hostile_host_test.cpp", "SuccessWithANullTableAfterTheAlertsSuite"),
    ("suites.h", "the key reads as 0, whatever *value holds, and so matches no code", "robustness/hostile_host_test.cpp",
     "NumberConversionThatFailsAfterWritingAValue"),
    ("suites.h", "A failure of any call of the command but DisposeHandle is its result", "behaviour/rotate_text_test.cpp",
     "AFailingDisposalIsNotTheCommandsResult"),
    ("resources.h", "its value truncated toward zero, w, matches the code w when w is from -65536 to 65535",
     "behaviour/report_error_test.cpp", '{"40000", 40000, true}'),
    ("resources.h", "A value no 32-bit integer holds (\"10000000000\", an infinity, NaN) and a failed conversion "
     "match no code", "behaviour/report_error_test.cpp", '{"10000000000", -7168, false}'),
    ("resources.h", "a key of fewer than four characters matches as if zero bytes followed it (\"!DA\" is "
     "0x00414421), one of more than four by its first four (\"!DABX\" as \"!DAB\")",
     "behaviour/report_error_test.cpp", '{"!DABX", 0x42414421, true}'),
    ("messages.h", "x' = a*x + c*y + tx, y' = b*x + d*y + ty", "behaviour/rotate_text_test.cpp",
     "TurnTheBaselineClockwiseForAPositiveAngleWithYUp"),
    ("resources.h", "a positive angle turns text clockwise on a page whose y axis points up",
     "behaviour/rotate_text_test.cpp", "TurnTheBaselineClockwiseForAPositiveAngleWithYUp"),
    ("messages.h", "After one that failed it may send \"Shutdown\" again", "behaviour/life_cycle_test.cpp",
     "AShutdownWhoseAcquisitionFailedKeepsTheWordAndTheNextFreesTheBlock"),
    ("resources.h", "its resources, the property list included, are in the file of the same name with the "
     "extension .res beside it", "tools/check_test.py", "natively without its .res beside it"),
]


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def header_text(name):
    text = (ABI / name).read_text(encoding="utf-8")
    return words(re.sub(r"^\s*//\s?|^#define \S+ \S+\s*//", "", text, flags=re.M))


def pinned_problems():
    problems = []
    for header, sentence, test_file, test in PINNED:
        if words(sentence) not in header_text(header):
            problems.append(f"abi/slewline/{header} no longer says: {sentence}")
        if test not in (SOURCE / "tests" / test_file).read_text(encoding="utf-8"):
            problems.append(f"tests/{test_file} has no {test}, which holds the plug-in to: {sentence}")
    return problems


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
    pinned = pinned_problems()
    for line in pinned:
        print(line)
    problems += pinned
    if problems:
        return 1
    print(f"docs/abi.md agrees with the headers: {len(page['size'])} records, {len(page['field'])} fields, "
          f"{len(page['message'])} callers, {len(page['suite'])} suites, {sum(len(p) for p in page['position'].values())} positions, "
          f"{len(page['id'])} ids; {len(PINNED)} sentences stand beside their tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
