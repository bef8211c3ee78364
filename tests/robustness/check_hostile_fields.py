#!/usr/bin/python3
"""Every hostile answer the simulated host can give is given and tried: each field of HostBehaviour
(simhost/host.h) is read by some source of simhost/ beyond its declaration, so that a suite honours
it, and set by a behaviour or robustness test, by the checker's hostile answers
(checks/scenarios.cpp, which CheckerHostileAnswerTest runs) or by the recorder's transparency host
(tests/record/transparency_host.cpp, whose test holds Slewline to the checker's rules under each),
so that Slewline's answer to it is pinned. A field missing either is named. Usage: check_hostile_fields.py SOURCE_DIR"""
import pathlib
import re
import sys

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from check_verdict import verdict  # noqa: E402


def fields():
    header = (SOURCE / "simhost" / "host.h").read_text(encoding="utf-8")
    body = re.search(r"struct HostBehaviour \{(.*?)\n\};", header, re.S)
    if not body:
        raise SystemExit("simhost/host.h: struct HostBehaviour not found: has its form changed?")
    code = re.sub(r"//[^\n]*", "", body.group(1))
    return re.findall(r"(\w+)\s*(?:=[^;]*)?;", code)


def main():
    names = fields()
    simhost = [p.read_text(encoding="utf-8") for p in sorted((SOURCE / "simhost").glob("*.[ch]*"))]
    # The declaration itself is no use of a field.
    simhost = [re.sub(r"struct HostBehaviour \{.*?\n\};", "", text, flags=re.S) for text in simhost]
    tried = [p.read_text(encoding="utf-8") for p in sorted((SOURCE / "tests").glob("*/*_test.cpp"))]
    tried.append((SOURCE / "checks" / "scenarios.cpp").read_text(encoding="utf-8"))
    tried.append((SOURCE / "tests" / "record" / "transparency_host.cpp").read_text(encoding="utf-8"))
    problems = []
    for name in names:
        if not any(re.search(rf"\.{name}\b", text) for text in simhost):
            problems.append(f"HostBehaviour.{name}: no source of simhost/ reads it, so no suite gives that answer")
        if not any(re.search(rf"behaviour\(\)\.{name}\s*=", text) for text in tried):
            problems.append(f"HostBehaviour.{name}: no test and no hostile answer of the checker sets it")
    return verdict(problems, f"{len(names)} hostile answers, each honoured by simhost and tried by a test")


if __name__ == "__main__":
    sys.exit(main())
