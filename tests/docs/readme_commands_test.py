#!/usr/bin/python3
"""Every slewline-host command the README shows, run as a newcomer would from the checkout: each
exits as its comment says (0 unless it says "exit 1"), prints something, and writes nothing into
the checkout; and the picture the README shows is the one the demo draws today.

Usage: readme_commands_test.py SOURCE_DIR BUILD_DIR"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv[1]).resolve()
BUILD = pathlib.Path(sys.argv[2]).resolve()
HOST = "build/native/slewline-host"


def readme_commands():
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        for line in block.splitlines():
            if line.startswith(HOST):
                yield line


def tree(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*")
                  if not any(part in ("build", ".git") for part in p.relative_to(folder).parts))


class ReadmeCommands(unittest.TestCase):
    def test_the_readme_shows_commands(self):
        self.assertGreaterEqual(len(list(readme_commands())), 5)

    def test_every_command_works_as_shown(self):
        before = tree(SOURCE)
        for line in readme_commands():
            with self.subTest(line):
                expected = 1 if re.search(r"#.*\bexit 1\b", line) else 0
                with tempfile.TemporaryDirectory() as out:
                    command = line.replace(HOST, str(BUILD / "slewline-host"), 1)
                    result = subprocess.run(["bash", "-c", command], cwd=SOURCE, env=dict(os.environ, out=out),
                                            capture_output=True, text=True, timeout=120)
                    self.assertEqual(result.returncode, expected, result.stderr)
                    self.assertNotEqual(result.stdout.strip(), "", "the command shows something")
                    for written in re.findall(r'"\$out/([^"]+)"', line):
                        self.assertTrue((pathlib.Path(out) / written).stat().st_size > 0, written)
        self.assertEqual(tree(SOURCE), before, "nothing written into the checkout")

    def test_the_readme_picture_is_what_the_demo_draws(self):
        with tempfile.TemporaryDirectory() as out:
            picture = pathlib.Path(out) / "demo.svg"
            result = subprocess.run([str(BUILD / "slewline-host"), "demo", "--svg", str(picture)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(picture.read_bytes(), (SOURCE / "docs" / "demo.svg").read_bytes(),
                             "docs/demo.svg is out of date: build/native/slewline-host demo --svg docs/demo.svg")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
