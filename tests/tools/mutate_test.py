#!/usr/bin/python3
"""The mutation tool's own tests: which files it mutates, the mutants it makes of a small fixture,
and how the report holds survivors against the list of equivalent ones.
Usage: mutate_test.py SOURCE_DIR"""
import contextlib
import io
import json
import os
import pathlib
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv[1]).resolve()
sys.path.insert(0, str(SOURCE / "tools" / "mutate"))
import mutate  # noqa: E402

FIXTURE = """\
#define kLimit 4
#define ROWS(ROW) ROW(1, 0.5f) ROW(2, "two")
#if defined(_WIN32)
int OnlyOnWindows(int a) { return a == 3; }
#endif
int Clamp(int a, int b)
{
    if (a > kLimit) return b;
    return a - 1;
}
"""


def mutants_of(text, header=False):
    return mutate.generate_for_source(mutate.Source("fixture.cpp", text, header))


class WhatIsMutated(unittest.TestCase):
    def test_the_sources_are_the_builds_and_the_headers_those_beside_them_and_the_contracts(self):
        sources, headers = mutate.plugin_files(str(SOURCE))
        plugin_cmake = (SOURCE / "cmake" / "Plugin.cmake").read_text()
        for rel in sources:
            self.assertIn("${PROJECT_SOURCE_DIR}/" + rel, plugin_cmake)
            self.assertTrue((SOURCE / rel).is_file(), rel)
        self.assertIn("plugin/plugin_main.cpp", sources)
        self.assertNotIn("plugin/dll_entry.cpp", sources, "Windows-only, never built natively")
        for rel in ("abi/slewline/messages.h", "abi/slewline/resources.h", "abi/slewline/suites.h", "state/globals.h"):
            self.assertIn(rel, headers)
        self.assertFalse([h for h in headers if h.startswith(("simhost", "tools", "tests"))])


class Generation(unittest.TestCase):
    def test_a_function_gets_every_operator_that_applies(self):
        made = {(m["op"], m["detail"]) for m in mutants_of(FIXTURE) if m["where"] == "Clamp()"}
        for expected in [("ROR", ">->>="), ("NEG-IF", "if (a > kLimit)"), ("AOR", "-->+")]:
            self.assertTrue(any(op == expected[0] and expected[1] in detail for op, detail in made),
                            (expected, sorted(made)))
        self.assertTrue(any(op == "RET-0" for op, _ in made), sorted(made))

    def test_code_for_windows_only_is_left_alone(self):
        self.assertFalse([m for m in mutants_of(FIXTURE) if m["where"] == "OnlyOnWindows()"])

    def test_define_values_and_the_literals_of_a_data_list_macro(self):
        made = [m for m in mutants_of(FIXTURE, header=True)]
        wheres = {m["where"] for m in made}
        self.assertEqual(wheres, {"#define kLimit", "#define ROWS()"})
        rows = [m for m in made if m["where"] == "#define ROWS()"]
        self.assertTrue(any(m["op"] == "CONST-FLOAT" for m in rows))
        self.assertTrue(any(m["op"] == "STR" for m in rows))
        # The parameter list is not a value: nothing there changes.
        start = FIXTURE.index("ROWS(ROW)") + len("ROWS(ROW)")
        self.assertTrue(all(edit[0] >= start for m in rows for edit in m["edits"]))

    def test_edits_apply_to_the_text(self):
        self.assertEqual(mutate.apply_edits("a == b", [(2, 4, "!=")]), "a != b")


def survivor(file, where, original, mutated, op="ROR"):
    return {"id": "M0001", "file": file, "line": 1, "where": where, "op": op, "detail": "d",
            "original": original, "mutated": mutated,
            "result": {"compiles": True, "seconds": 1.0, "binary_identical": False,
                       "project": {"killed": False, "failed": []}, "conformance": {"killed": False, "skipped": True}}}


class Judgements(unittest.TestCase):
    def setUp(self):
        self.judged = survivor("errors/a.cpp", "F()", "x = 1;", "x = 0;")
        self.new = survivor("errors/a.cpp", "G()", "y == 2", "y != 2")
        self.folder = tempfile.mkdtemp()

    def write_list(self, entries):
        path = os.path.join(self.folder, "equivalent.json")
        with open(path, "w") as f:
            json.dump(entries, f)
        return path

    def entry(self, m, why="cannot be seen"):
        return {k: m[k] for k in ("file", "where", "op", "original", "mutated")} | {"why": why}

    def test_a_survivor_without_a_judgement_is_reported_and_a_judged_one_shows_its_reason(self):
        judgements = mutate.load_equivalent(self.write_list([self.entry(self.judged, "the value is overwritten")]))
        out = io.StringIO()
        unjudged, stale = mutate.summarize({"mutants": [self.judged, self.new]}, judgements, out)
        self.assertEqual([m["where"] for m in unjudged], ["G()"])
        self.assertEqual(stale, [])
        self.assertIn("=> the value is overwritten", out.getvalue())
        self.assertIn("NOT JUDGED", out.getvalue())

    def test_a_judgement_that_matches_no_survivor_is_out_of_date(self):
        judgements = mutate.load_equivalent(self.write_list([self.entry(self.judged), self.entry(self.new)]))
        self.judged["result"]["project"]["killed"] = True
        unjudged, stale = mutate.summarize({"mutants": [self.judged, self.new]}, judgements, io.StringIO())
        self.assertEqual(unjudged, [])
        self.assertEqual([k[1] for k in stale], ["F()"])

    def test_a_survivor_another_run_killed_counts_as_killed(self):
        other = os.path.join(self.folder, "asan.json")
        killed = json.loads(json.dumps(self.new))
        killed["result"]["project"]["killed"] = True
        with open(other, "w") as f:
            json.dump({"mutants": [killed]}, f)
        doc = {"mutants": [self.new]}
        keys = mutate.killed_keys(other)
        self.assertEqual(keys, {mutate.judgement_key(self.new)})
        results = os.path.join(self.folder, "results.json")
        with open(results, "w") as f:
            json.dump(doc, f)
        args = type("Args", (), {"results": results, "also": [other], "equivalent": None, "check": True})()
        with contextlib.redirect_stdout(io.StringIO()):
            mutate.cmd_report(args)  # exits 1 if the survivor still counted as one

    def test_the_list_refuses_an_entry_without_a_reason_or_twice(self):
        for entries in ([self.entry(self.judged, " ")], [self.entry(self.judged), self.entry(self.judged)]):
            with self.assertRaises(SystemExit):
                mutate.load_equivalent(self.write_list(entries))

    def test_the_repositorys_list_is_well_formed(self):
        mutate.load_equivalent(mutate.DEFAULT_EQUIVALENT)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
