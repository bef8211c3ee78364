#!/usr/bin/python3
"""Windows' own signature check, asked through the Windows API under Wine: verify_trust.exe calls
WinVerifyTrust (the generic Authenticode policy, no revocation check, no user interface) on the
unsigned DLL, on the one release.sign signed, and on that one with a byte changed in its code.

Wine checks what Windows checks of the file itself, the signature's presence and the image's digest,
but does not build the signer's chain to a trusted root: where Windows answers CERT_E_UNTRUSTEDROOT
for the tests' throwaway authority, Wine answers 0. So the signed DLL is expected to be found
valid, which here means its digest was checked and matched, and nothing more.

Usage: windows_trust_test.py VERIFY_TRUST_EXE UNSIGNED_DLL SIGNED_DLL"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

VERIFY, UNSIGNED, SIGNED = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])


def ask_windows(path):
    result = subprocess.run([shutil.which("wine") or "wine", str(VERIFY), str(path)], capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"verify_trust.exe could not ask: {result.stderr.strip()}")
    return result.stdout.split()[1]


class WindowsTrust(unittest.TestCase):
    def test_windows_finds_no_signature_a_good_digest_and_a_bad_one(self):
        with tempfile.TemporaryDirectory() as scratch:
            tampered = pathlib.Path(scratch) / "Slewline.aip"
            data = bytearray(SIGNED.read_bytes())
            code = next(s for s in pefile.PE(data=bytes(data)).sections if s.Name.rstrip(b"\0") == b".text")
            data[code.PointerToRawData + 16] ^= 0x01
            tampered.write_bytes(data)
            cases = (("unsigned", UNSIGNED, "TRUST_E_NOSIGNATURE"), ("signed", SIGNED, "valid"),
                     ("signed, a byte of its code changed", tampered, "TRUST_E_BAD_DIGEST"))
            for name, path, expected in cases:
                with self.subTest(name):
                    self.assertEqual(ask_windows(path), expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
