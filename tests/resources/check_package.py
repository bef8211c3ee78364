#!/usr/bin/python3
"""Reads the release package as a user gets it: what it holds, that its checksums verify with
sha256sum, that it carries the DLL of this build, and that the README tells the same installation
notes. Usage: check_package.py PACKAGE.zip Slewline.aip SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

PACKAGE, AIP, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]


def read(path):
    with open(path, "rb") as source:
        return source.read()


class ReleasePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(PACKAGE)

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()

    def test_holds_the_plug_in_its_licence_notes_and_checksums(self):
        self.assertEqual(self.zip.namelist(), ["Slewline.aip", "LICENSE", "INSTALL.txt", "SHA256SUMS"])
        self.assertEqual(self.zip.read("Slewline.aip"), read(AIP))
        self.assertEqual(self.zip.read("LICENSE"), read(os.path.join(SOURCE, "LICENSE")))
        self.assertEqual(self.zip.read("INSTALL.txt"), read(os.path.join(SOURCE, "INSTALL.txt")))
        self.assertIsNone(self.zip.testzip())

    def test_checksums_verify_with_sha256sum(self):
        with tempfile.TemporaryDirectory() as folder:
            self.zip.extractall(folder)
            result = subprocess.run(["sha256sum", "-c", "--strict", "SHA256SUMS"], cwd=folder,
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.splitlines(),
                             ["Slewline.aip: OK", "LICENSE: OK", "INSTALL.txt: OK"])

    def test_entries_carry_nothing_of_the_machine(self):
        times = {info.date_time for info in self.zip.infolist()}
        self.assertEqual(len(times), 1, "one time for every entry")
        for info in self.zip.infolist():
            self.assertEqual(info.extra, b"", info.filename)
            self.assertEqual(info.external_attr >> 16, 0o100644, info.filename)

    def test_licence_is_mit(self):
        licence = self.zip.read("LICENSE").decode()
        self.assertTrue(licence.startswith("MIT License"))
        self.assertIn("The Slewline Project", licence)

    def test_notes_give_the_angle_convention_and_the_readme_tells_the_same(self):
        notes = self.zip.read("INSTALL.txt").decode()
        self.assertIn("positive angles turn text clockwise", notes)
        self.assertIn("replaces the\ntext's old scale and skew", notes)
        for heading in ("Installing", "Uninstalling"):
            self.assertIn(f"\n{heading}\n1. ", notes)
        readme = read(os.path.join(SOURCE, "README.md")).decode()
        self.assertIn(notes, readme, "the README quotes INSTALL.txt whole")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
