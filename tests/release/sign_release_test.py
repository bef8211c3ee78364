#!/usr/bin/python3
"""scripts/sign-release with a throwaway certificate authority and code-signing certificate made
here by openssl: the signature verifies, a changed byte anywhere in the image breaks it, removing it
gives back the unsigned build, two signings a few seconds apart give the same bytes, and every
refusal (a signing time outside the certificate's life among them) writes nothing. Then signatures
counter-signed by a time-stamp authority of the test's own, on the loopback address: they verify
after the certificate's end, where one without a time-stamp does not.

What it signs goes to BUILD_DIR/test-signing/, under a name that says it is a test, never under
the release's; it leaves the signed DLL there as Slewline.aip for the Wine runs.

Usage: sign_release_test.py SOURCE_DIR BUILD_DIR"""
import calendar
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import pefile

from local_tsa import TimeStampAuthority

SOURCE = pathlib.Path(sys.argv[1]).resolve()
BUILD = pathlib.Path(sys.argv[2]).resolve()
UNSIGNED = BUILD / "Slewline.aip"
TEST_FOLDER = BUILD / "test-signing"
SIGNED_PACKAGE = TEST_FOLDER / "TEST-ONLY-Slewline-1.0.0-win32-throwaway-signed.zip"
PASSWORD = "throwaway pass phrase"
DAY = 86400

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
[ timestamping ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
"""


def openssl(folder, *args):
    subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)


def certificate_time(epoch):
    return time.strftime("%Y%m%d%H%M%SZ", time.gmtime(epoch))


def make_certificates(folder):
    """A CA, and PKCS#12 files of certificates it issued: for code signing, for servers only, for
    code signing but expired, for code signing from an hour ago only, for code signing that ends in
    two days; and a time-stamping certificate with its key."""
    (folder / "ca.cnf").write_text(CA_CONFIG)
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("01\n")
    openssl(folder, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-subj", "/CN=Slewline Throwaway CA", "-days", "30",
            "-addext", "basicConstraints=critical,CA:true", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    now = int(time.time())
    certificates = {
        "signer": ("codesign", "20200101000000Z", "20400101000000Z"),
        "server": ("serveronly", "20200101000000Z", "20400101000000Z"),
        "expired": ("codesign", "20200101000000Z", "20210101000000Z"),
        "new": ("codesign", certificate_time(now - 3600), "20400101000000Z"),
        "short": ("codesign", "20200101000000Z", certificate_time(now + 2 * DAY)),
        "tsa": ("timestamping", "20200101000000Z", "20400101000000Z"),
    }
    for name, (extensions, start, end) in certificates.items():
        openssl(folder, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN=Slewline {name}")
        openssl(folder, "ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
                "-in", f"{name}.csr", "-out", f"{name}.pem", "-extensions", extensions,
                "-startdate", start, "-enddate", end)
        openssl(folder, "pkcs12", "-export", "-inkey", f"{name}.key", "-in", f"{name}.pem", "-certfile", "ca.pem",
                "-out", f"{name}.p12", "-passout", f"pass:{PASSWORD}")


def verify(path, ca, at=None):
    """osslsigncode's check against the CA, which also issued the time-stamp authority's
    certificate; at a given time (seconds since 1970) or now."""
    when = ["-time", str(at)] if at is not None else []
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-TSA-CAfile", str(ca), *when,
                           "-in", str(path)], capture_output=True, text=True)


def unpack_dll(package, to):
    with zipfile.ZipFile(package) as archive:
        to.write_bytes(archive.read("Slewline.aip"))
    return to


def release_files():
    """The release's own signed package names under BUILD_DIR, with their bytes."""
    return {path.name: path.read_bytes() for path in BUILD.glob("Slewline-*-win32-signed.zip")}


def sign_release(tmp, cert, password=PASSWORD, epoch=None, options=(), out=SIGNED_PACKAGE):
    """scripts/sign-release with the password in its variable, SOURCE_DATE_EPOCH only when given,
    and its temporary files in tmp."""
    env = {k: v for k, v in os.environ.items() if k not in ("SLEWLINE_SIGNING_PASSWORD", "SOURCE_DATE_EPOCH")}
    env["TMPDIR"] = str(tmp)
    if password is not None:
        env["SLEWLINE_SIGNING_PASSWORD"] = password
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    return subprocess.run([str(SOURCE / "scripts" / "sign-release"), *options, "--out", str(out), str(cert)],
                          env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)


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
        TEST_FOLDER.mkdir(exist_ok=True)
        cls.release_before = release_files()
        cls.first = cls.sign(cls.certs / "signer.p12")
        cls.first_time = time.monotonic()
        cls.package = SIGNED_PACKAGE.read_bytes()
        cls.signed = unpack_dll(SIGNED_PACKAGE, cls.scratch / "Slewline.aip")
        # For the behaviour tests and Windows' own check under Wine, which run the signed DLL.
        shutil.copyfile(cls.signed, TEST_FOLDER / "Slewline.aip")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    @classmethod
    def sign(cls, cert, password=PASSWORD, epoch=None):
        return sign_release(cls.tmp, cert, password=password, epoch=epoch)

    def test_the_signature_verifies_and_the_package_holds_the_signed_dll(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr)
        self.assertIn(f"Wrote {SIGNED_PACKAGE}", self.first.stdout)
        self.assertEqual(release_files(), self.release_before, "a test signing wrote under the release's name")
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
        # A section that is all zeroes at load (lld's .data) has no bytes in the file to change.
        for section in (section for section in image.sections if section.SizeOfRawData > 0):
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
        # A certificate issued after the commit it signs, and a time past a certificate's end.
        new_start = int(time.time()) - 3600
        dated = [
            ("signed before the certificate's start", self.certs / "new.p12", new_start - DAY,
             "is before the certificate's start"),
            ("signed after the certificate's end", self.certs / "signer.p12", calendar.timegm((2040, 6, 1, 0, 0, 0)),
             "is after the certificate's end"),
        ]
        cases = [(name, cert, password, message, None) for name, cert, password, message in cases]
        cases += [(name, cert, PASSWORD, message, epoch) for name, cert, epoch, message in dated]
        for name, cert, password, message, epoch in cases:
            with self.subTest(name):
                SIGNED_PACKAGE.unlink(missing_ok=True)
                before = sorted(os.listdir(BUILD)), sorted(os.listdir(TEST_FOLDER))
                result = self.sign(cert, password, epoch=epoch)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("sign-release: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(result.stdout, "")
                self.assertNotIn(PASSWORD, result.stderr)
                self.assertFalse(SIGNED_PACKAGE.exists())
                self.assertEqual((sorted(os.listdir(BUILD)), sorted(os.listdir(TEST_FOLDER))), before)
                self.assertEqual(os.listdir(self.tmp), [], "temporary files left behind")
                if "signing time" in message:
                    self.assertIn("set SOURCE_DATE_EPOCH", lines[0])
        SIGNED_PACKAGE.write_bytes(self.package)


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def counter_signature_time(verified):
    """The time-stamp's time as osslsigncode prints it (2.5 and 2.9 word it differently)."""
    match = re.search(r"(?:The signature is timestamped|Timestamp time): (\w+ +\d+ [\d:]+ \d+) GMT", verified)
    return calendar.timegm(time.strptime(match.group(1), "%b %d %H:%M:%S %Y")) if match else None


class TimeStamped(unittest.TestCase):
    """Signatures counter-signed by the test's own time-stamp authority, with a certificate that
    ends in two days: checked now and at a time after that end."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp())
        make_certificates(cls.scratch)
        cls.tmp = cls.scratch / "tmp"
        cls.tmp.mkdir()
        TEST_FOLDER.mkdir(exist_ok=True)
        cls.out = TEST_FOLDER / "TEST-ONLY-Slewline-1.0.0-win32-time-stamped.zip"
        cls.authority = TimeStampAuthority(cls.scratch, cls.scratch / "tsa.pem", cls.scratch / "tsa.key",
                                           cls.scratch / "ca.pem")
        with cls.authority:
            cls.before = time.time()
            cls.result = sign_release(cls.tmp, cls.scratch / "short.p12", epoch=int(cls.before),
                                      options=("--timestamp", cls.authority.url), out=cls.out)
            cls.after = time.time()
        cls.stamped = unpack_dll(cls.out, cls.scratch / "stamped.aip") if cls.out.exists() else None
        cls.plain_result = sign_release(cls.tmp, cls.scratch / "short.p12", epoch=int(cls.before),
                                        out=cls.scratch / "plain.zip")
        cls.plain = unpack_dll(cls.scratch / "plain.zip", cls.scratch / "plain.aip")
        cls.after_the_end = int(time.time()) + 10 * DAY

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)
        cls.out.unlink(missing_ok=True)

    def test_the_counter_signature_verifies_with_the_authoritys_time(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.authority.requests, 1)
        verified = verify(self.stamped, self.scratch / "ca.pem")
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Timestamp Server Signature verification: ok", verified.stdout)
        stamped_at = counter_signature_time(verified.stdout)
        self.assertIsNotNone(stamped_at, verified.stdout)
        self.assertLessEqual(int(self.before) - 1, stamped_at)
        self.assertLessEqual(stamped_at, self.after + 1)

    def test_only_the_time_stamped_signature_outlives_its_certificate(self):
        self.assertEqual(self.plain_result.returncode, 0, self.plain_result.stderr)
        for name, dll, expected in (("time-stamped", self.stamped, 0), ("without a time-stamp", self.plain, 1)):
            with self.subTest(name):
                self.assertEqual(verify(dll, self.scratch / "ca.pem").returncode, 0, "now, inside the certificate's life")
                later = verify(dll, self.scratch / "ca.pem", at=self.after_the_end)
                self.assertEqual(later.returncode, expected, later.stdout + later.stderr)

    def test_without_its_signature_the_time_stamped_file_is_the_unsigned_build(self):
        stripped = self.scratch / "stripped.aip"
        subprocess.run(["osslsigncode", "remove-signature", "-in", str(self.stamped), "-out", str(stripped)],
                       capture_output=True, check=True)
        self.assertEqual(stripped.read_bytes(), UNSIGNED.read_bytes())

    def test_an_unreachable_server_or_a_bad_answer_is_refused_with_nothing_written(self):
        garbage = TimeStampAuthority(self.scratch, self.scratch / "tsa.pem", self.scratch / "tsa.key",
                                     self.scratch / "ca.pem", garbage=True)
        out = TEST_FOLDER / "TEST-ONLY-refused.zip"
        with garbage:
            cases = (("unreachable", f"http://127.0.0.1:{closed_port()}/"), ("a bad answer", garbage.url))
            for name, url in cases:
                with self.subTest(name):
                    before = sorted(os.listdir(TEST_FOLDER))
                    result = sign_release(self.tmp, self.scratch / "short.p12", epoch=int(self.before),
                                          options=("--timestamp", url), out=out)
                    self.assertNotEqual(result.returncode, 0, result.stdout)
                    lines = result.stderr.splitlines()
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertTrue(lines[0].startswith("sign-release: "), lines[0])
                    self.assertFalse(out.exists())
                    self.assertEqual(sorted(os.listdir(TEST_FOLDER)), before)
                    self.assertEqual(os.listdir(self.tmp), [], "temporary files left behind")
        self.assertGreater(garbage.requests, 0, "the bad answer was never asked for")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
