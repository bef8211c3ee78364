#!/usr/bin/python3
"""scripts/sign-release with a throwaway certificate authority and code-signing certificate made
here by openssl: the signature verifies, a changed byte anywhere in the image breaks it, removing it
gives back the unsigned build, two signings a few seconds apart give the same bytes, and every
refusal writes nothing. Leaves the signed DLL as BUILD_DIR/signed/Slewline.aip for the Wine runs.

Usage: sign_release_test.py SOURCE_DIR BUILD_DIR"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import pefile

SOURCE = pathlib.Path(sys.argv[1]).resolve()
BUILD = pathlib.Path(sys.argv[2]).resolve()
UNSIGNED = BUILD / "Slewline.aip"
SIGNED_PACKAGE = BUILD / "Slewline-1.0.0-win32-signed.zip"
PASSWORD = "throwaway pass phrase"

CA_CONFIG = """
[ ca ]
default_ca = throwaway
[ throwaway ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
copy_extensions = none
[ anything ]
commonName = supplied
[ codesign ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
[ serveronly ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
"""


def openssl(folder, *args):
    subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)


def make_certificates(folder):
    """A CA, and PKCS#12 files of certificates it issued: for code signing, for servers only, and
    for code signing but expired."""
    (folder / "ca.cnf").write_text(CA_CONFIG)
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("01\n")
    openssl(folder, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-subj", "/CN=Slewline Throwaway CA", "-days", "30",
            "-addext", "basicConstraints=critical,CA:true", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    certificates = {
        "signer": ("codesign", "20200101000000Z", "20400101000000Z"),
        "server": ("serveronly", "20200101000000Z", "20400101000000Z"),
        "expired": ("codesign", "20200101000000Z", "20210101000000Z"),
    }
    for name, (extensions, start, end) in certificates.items():
        openssl(folder, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN=Slewline {name}")
        openssl(folder, "ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
                "-in", f"{name}.csr", "-out", f"{name}.pem", "-extensions", extensions,
                "-startdate", start, "-enddate", end)
        openssl(folder, "pkcs12", "-export", "-inkey", f"{name}.key", "-in", f"{name}.pem", "-certfile", "ca.pem",
                "-out", f"{name}.p12", "-passout", f"pass:{PASSWORD}")


def verify(path, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(path)],
                          capture_output=True, text=True)


class SignRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp())
        cls.certs = cls.scratch / "certs"
        cls.certs.mkdir()
        make_certificates(cls.certs)
        # The script's own temporary files go here, so that a test can see none is left.
        cls.tmp = cls.scratch / "tmp"
        cls.tmp.mkdir()
        cls.first = cls.sign(cls.certs / "signer.p12")
        cls.first_time = time.monotonic()
        cls.package = SIGNED_PACKAGE.read_bytes()
        cls.signed = cls.scratch / "Slewline.aip"
        with zipfile.ZipFile(SIGNED_PACKAGE) as archive:
            cls.signed.write_bytes(archive.read("Slewline.aip"))
        # For the behaviour tests under Wine, which run the signed DLL.
        (BUILD / "signed").mkdir(exist_ok=True)
        shutil.copyfile(cls.signed, BUILD / "signed" / "Slewline.aip")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    @classmethod
    def sign(cls, cert, password=PASSWORD, stdin=subprocess.DEVNULL):
        env = {k: v for k, v in os.environ.items() if k not in ("SLEWLINE_SIGNING_PASSWORD", "SOURCE_DATE_EPOCH")}
        env["TMPDIR"] = str(cls.tmp)
        if password is not None:
            env["SLEWLINE_SIGNING_PASSWORD"] = password
        return subprocess.run([str(SOURCE / "scripts" / "sign-release"), str(cert)], env=env, stdin=stdin,
                              capture_output=True, text=True, timeout=300)

    def test_the_signature_verifies_and_the_package_holds_the_signed_dll(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr)
        self.assertIn("Wrote build/win32/Slewline-1.0.0-win32-signed.zip", self.first.stdout)
        result = verify(self.signed, self.certs / "ca.pem")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Signature verification: ok", result.stdout)
        self.assertIn("Message digest algorithm  : SHA256", result.stdout)
        image = pefile.PE(str(self.signed))
        self.assertEqual(image.OPTIONAL_HEADER.CheckSum, image.generate_checksum(), "the PE checksum")
        package = subprocess.run([sys.executable, str(SOURCE / "tests" / "resources" / "check_package.py"),
                                  str(SIGNED_PACKAGE), str(self.signed), str(SOURCE)], capture_output=True, text=True)
        self.assertEqual(package.returncode, 0, package.stderr)
        self.assertNotIn(PASSWORD, self.first.stdout + self.first.stderr)

    def test_a_changed_byte_anywhere_in_the_image_breaks_the_signature(self):
        data = self.signed.read_bytes()
        image = pefile.PE(data=data)
        pe = image.DOS_HEADER.e_lfanew
        security = image.OPTIONAL_HEADER.DATA_DIRECTORY[4]
        self.assertGreater(security.Size, 0)
        places = {"DOS header": 2, "PE time stamp": pe + 8, "subsystem": pe + 24 + 68}
        for section in image.sections:
            name = section.Name.rstrip(b"\0").decode()
            places[f"{name} first byte"] = section.PointerToRawData
            places[f"{name} last byte"] = section.PointerToRawData + section.SizeOfRawData - 1
        places["last byte before the signature"] = security.VirtualAddress - 1
        for place, offset in places.items():
            with self.subTest(place):
                changed = bytearray(data)
                changed[offset] ^= 0x01
                tampered = self.scratch / "tampered.aip"
                tampered.write_bytes(changed)
                result = verify(tampered, self.certs / "ca.pem")
                self.assertNotEqual(result.returncode, 0, f"{place} (offset {offset:#x}) changed, still verified")

    def test_removing_the_signature_gives_the_unsigned_build(self):
        stripped = self.scratch / "stripped.aip"
        result = subprocess.run(["osslsigncode", "remove-signature", "-in", str(self.signed), "-out", str(stripped)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(stripped.read_bytes(), UNSIGNED.read_bytes())

    def test_two_signings_seconds_apart_give_the_same_bytes(self):
        time.sleep(max(0.0, 2.5 - (time.monotonic() - self.first_time)))
        again = self.sign(self.certs / "signer.p12")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(SIGNED_PACKAGE.read_bytes(), self.package)

    def test_every_refusal_writes_nothing(self):
        not_pkcs12 = self.certs / "ca.pem"
        cases = [
            ("wrong password", self.certs / "signer.p12", "wrong", "wrong password"),
            ("not PKCS#12", not_pkcs12, PASSWORD, "is not a PKCS#12 file"),
            ("not for code signing", self.certs / "server.p12", PASSWORD, "not for code signing"),
            ("expired", self.certs / "expired.p12", PASSWORD, "the certificate expired on"),
            ("no password and no terminal", self.certs / "signer.p12", None, "no password"),
            ("no such file", self.certs / "missing.p12", PASSWORD, "no such file"),
        ]
        for name, cert, password, message in cases:
            with self.subTest(name):
                SIGNED_PACKAGE.unlink(missing_ok=True)
                before = sorted(os.listdir(BUILD))
                result = self.sign(cert, password)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("sign-release: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(result.stdout, "")
                self.assertNotIn(PASSWORD, result.stderr)
                self.assertFalse(SIGNED_PACKAGE.exists())
                self.assertEqual(sorted(os.listdir(BUILD)), before)
                self.assertEqual(os.listdir(self.tmp), [], "temporary files left behind")
        SIGNED_PACKAGE.write_bytes(self.package)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
