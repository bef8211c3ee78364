#!/usr/bin/python3
"""slewline-host as a user runs it: each subcommand's main path, bad input, the pictures it draws
and the document round trip. Usage: slewline_host_test.py BUILD_DIR EXAMPLES_DIR"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = pathlib.Path(sys.argv[1])
EXAMPLES = pathlib.Path(sys.argv[2])
HOST = BUILD / "slewline-host"
LABELS = ["Slewline 90", "Slewline 60", "Slewline 45", "Slewline 30", "Slewline 0",
          "Slewline -30", "Slewline -45", "Slewline -60", "Slewline -90"]


def run(*args, cwd=None):
    return subprocess.run([str(HOST), *args], capture_output=True, text=True, cwd=cwd, timeout=60)


class HostTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.dir)

    def check_svg(self, path):
        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        png = self.dir / (path.name + ".png")
        rendered = subprocess.run(["rsvg-convert", str(path), "-o", str(png)], capture_output=True, text=True)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        self.assertGreater(png.stat().st_size, 1000)
        return root


class Commands(HostTest):
    def test_help_for_each_command(self):
        for command in ["", "menu", "run", "about", "demo"]:
            result = run(*([command] if command else []), "--help")
            self.assertEqual(result.returncode, 0, command)
            self.assertIn("Usage: slewline-host", result.stdout)

    def test_menu_prints_the_tree(self):
        result = run("menu")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Type Plugins2\n└── Slewline", result.stdout)
        for label in LABELS:
            self.assertIn(f'{label}   (name "{label}", updated by the host automatically: 1, 0, 0, 0x10000, 0, 0, 0)',
                          result.stdout)

    def test_run_rotates_writes_and_draws(self):
        out, svg = self.dir / "out.json", self.dir / "out.svg"
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 45", "--out", str(out), "--svg", str(svg))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("headline (text): [1 0 0 1 | 72 640] -> [0.7071 -0.7071 0.7071 0.7071 | 72 640], selected", result.stdout)
        self.assertIn("border (path): (no text path) unchanged, deselected", result.stdout)
        self.assertIn("Selected now: headline, sideline", result.stdout)
        objects = {o["id"]: o for o in json.loads(out.read_text())["objects"]}
        self.assertEqual(objects["headline"]["textPath"]["matrix"], [0.7071, -0.7071, 0.7071, 0.7071, 72, 640])
        self.check_svg(svg)

    def test_select_overrides_the_documents_selection(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--select", "footer")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Selected now: footer\n", result.stdout)
        self.assertIn("headline (text): [1 0 0 1 | 72 640] unchanged, not selected", result.stdout)

    def test_about_shows_and_draws_the_dialog(self):
        svg = self.dir / "about.svg"
        result = run("about", "--svg", str(svg))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('Dialog "About Slewline" (About Dialog, template 16050)', result.stdout)
        self.assertIn('item -1  Static  "Slewline, v 10.0"', result.stdout)
        self.assertIn("item 4  Static  picture 16502", result.stdout)
        root = self.check_svg(svg)
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn("About Slewline", texts)
        self.assertIn("Free!", texts)

    def test_demo_writes_the_picture_with_every_angle(self):
        result = run("demo", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = self.check_svg(self.dir / "demo.svg")
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        for label in LABELS:
            self.assertEqual(texts.count(label), 2, label)  # before and after
        self.assertIn("onPath (text, path has a child): [1 0 0 1 | 210 -60] unchanged, deselected", result.stdout)

    def test_a_failing_host_call_shows_the_error_dialog(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--fail", "GetTextMatrix:2=STOP")
        self.assertEqual(result.returncode, 1)
        self.assertIn("Slewline 0: 1398034256 ('STOP')", result.stdout)
        self.assertNotIn("Plug-in Error", result.stdout)
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 0", "--fail", "GetTextMatrix:2")
        self.assertEqual(result.returncode, 1)
        self.assertIn('Dialog "Plug-in Error"', result.stdout)
        self.assertIn('item 3  Static  "-108"', result.stdout)
        result = run("menu", "--fail", "AcquireSuite@ADM Icon Suite=0x53214664")
        self.assertIn("Alert: Error: 1394689636, suite: ADM Icon Suite, version: 1!", result.stdout)


class BadInput(HostTest):
    CASES = [
        ("missing", None, "cannot read: No such file or directory"),
        ("directory", "dir", "cannot read"),
        ("malformed", '{"objects": [\n  {"id": "a",,}\n]}', "line 2, column 14: malformed JSON"),
        ("wrong type", '{"objects": [{"id": "a", "kind": "text", "selected": "yes"}]}',
         "objects[0].selected: expected true or false, found string"),
        ("unknown kind", '{"objects": [{"id": "a", "kind": "blob"}]}', 'objects[0].kind: unknown kind "blob"'),
        ("duplicate id", '{"objects": [{"id": "a", "kind": "text"}, {"id": "a", "kind": "path"}]}',
         'objects[1].id: duplicate id "a"'),
        ("non-finite", '{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0, 0, 1, 1e39, 0]}}]}',
         "objects[0].textPath.matrix[4]: not a finite 32-bit real"),
        ("short matrix", '{"objects": [{"id": "a", "kind": "text", "textPath": {"matrix": [1, 0]}}]}',
         "objects[0].textPath.matrix: expected six numbers"),
    ]

    def test_each_is_one_line_exit_2_and_no_output_written(self):
        for name, content, message in self.CASES:
            with self.subTest(name):
                doc = self.dir / "doc.json"
                if doc.is_dir():
                    doc.rmdir()
                elif doc.exists():
                    doc.unlink()
                if content == "dir":
                    doc.mkdir()
                elif content is not None:
                    doc.write_text(content)
                out, svg = self.dir / "out.json", self.dir / "out.svg"
                out.write_text("keep")
                result = run("run", str(doc), "--choose", "Slewline 0", "--out", str(out), "--svg", str(svg))
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(str(doc), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(out.read_text(), "keep")
                self.assertFalse(svg.exists())
                self.assertEqual(sorted(p.name for p in self.dir.iterdir() if p.name != "doc.json"), ["out.json"])

    def test_an_unknown_label_lists_the_nine(self):
        result = run("run", str(EXAMPLES / "poster.json"), "--choose", "Slewline 33")
        self.assertEqual(result.returncode, 2)
        self.assertIn('no menu item "Slewline 33"', result.stderr)
        for label in LABELS:
            self.assertIn(f'"{label}"', result.stderr)

    def test_a_plugin_that_cannot_be_loaded_is_reported_with_the_loaders_reason(self):
        result = run("menu", "--plugin", str(self.dir / "missing.so"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot open shared object file", result.stderr)
        libc = subprocess.run(["gcc", "-print-file-name=libm.so.6"], capture_output=True, text=True).stdout.strip()
        result = run("menu", "--plugin", libc)
        self.assertEqual(result.returncode, 2)
        self.assertIn("undefined symbol: PluginMain", result.stderr)

    def test_bad_options(self):
        for args, message in [(["spin"], 'unknown command "spin"'), (["run", "x.json"], "--choose"),
                              (["menu", "--fail", "Nothing"], 'unknown operation "Nothing"'),
                              (["menu", "--fail", "Modal:0"], "N must be")]:
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(message, result.stderr)


class RoundTrip(HostTest):
    def test_slewline_0_changes_only_the_rewritten_matrices(self):
        doc = {"objects": [
            {"id": f"t{i}", "kind": "text", "selected": True, "text": f"text {i}",
             "textPath": {"matrix": [1.25, 0.5, -0.125, 2, 10 * i, -3.5 * i], "hasChild": False}}
            for i in range(4)]}
        doc["objects"].append({"id": "off", "kind": "text", "selected": False, "text": "left alone",
                               "textPath": {"matrix": [3, 0, 0, 3, 1, 2], "hasChild": True}})
        source, out = self.dir / "in.json", self.dir / "out.json"
        source.write_text(json.dumps(doc))
        result = run("run", str(source), "--choose", "Slewline 0", "--out", str(out))
        self.assertEqual(result.returncode, 0, result.stderr)
        after = json.loads(out.read_text())
        for before_object, after_object in zip(doc["objects"], after["objects"]):
            if before_object["selected"]:
                before_object["textPath"]["matrix"][:4] = [1, 0, 0, 1]
        self.assertEqual(after, doc)
        # What was written reads back the same.
        again = self.dir / "again.json"
        self.assertEqual(run("run", str(out), "--choose", "Slewline 0", "--out", str(again)).returncode, 0)
        self.assertEqual(json.loads(again.read_text()), after)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
