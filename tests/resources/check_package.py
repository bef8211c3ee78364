#!/usr/bin/python3
"""Reads the release package as a user gets it: what it holds, that its checksums verify with
sha256sum, that it carries the DLL of this build, and that its installation notes are the
repository's INSTALL.txt, which the README links. Usage: check_package.py PACKAGE.zip Slewline.aip SOURCE_DIR"""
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
        for name in ("LICENSE", "INSTALL.txt"):
            self.assertEqual(self.zip.read(name), read(os.path.join(SOURCE, name)).replace(b"\n", b"\r\n"), name)
        self.assertIsNone(self.zip.testzip())

    def test_texts_have_windows_line_ends(self):
        # Notepad before Windows 10 1809 shows a text of bare line feeds as one line.
        for name in ("LICENSE", "INSTALL.txt"):
            text = self.zip.read(name)
            self.assertGreater(text.count(b"\r\n"), 10, name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), f"{name}: a line feed without a carriage return")
            self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), f"{name}: a carriage return without a line feed")
            # A console window and Notepad of the smallest width show 78 columns without wrapping.
            for number, line in enumerate(text.decode("ascii").split("\r\n"), 1):
                self.assertLessEqual(len(line), 78, f"{name}, line {number}: {len(line)} columns")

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
        notes = self.zip.read("INSTALL.txt").decode().replace("\r\n", "\n")
        self.assertIn("positive angles turn text clockwise", notes)
        self.assertIn("replaces the\ntext's old scale and skew", notes)
        for command in ("certutil -hashfile Slewline.aip SHA256", "Get-FileHash Slewline.aip", "sha256sum -c",
                        "Get-AuthenticodeSignature Slewline.aip"):
            self.assertIn(command, notes)
        # A Windows user who checks: whom to expect, what a valid signature says, where the 32-bit
        # host lives, and where to report.
        for words in ('"The Slewline Project"', '"This digital signature is OK."', "Program Files (x86)",
                      "administrator", "security tool", "\n\nReporting a problem\n"):
            self.assertIn(words, notes)
        for heading in ("Installing", "Uninstalling"):
            self.assertIn(f"\n{heading}\n1. ", notes)
        for heading in ("What it needs", "Checking the files", "If the submenu does not appear", "Version numbers"):
            self.assertIn(f"\n\n{heading}\n", notes)
        self.assertEqual(notes, read(os.path.join(SOURCE, "INSTALL.txt")).decode(), "the package ships INSTALL.txt")
        readme = read(os.path.join(SOURCE, "README.md")).decode()
        self.assertIn("(INSTALL.txt)", readme, "the README links the installation notes")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
