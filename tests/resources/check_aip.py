#!/usr/bin/python3
"""Reads Slewline.aip as Windows and the drawing host do, with pefile, and checks every export,
import, hardening flag and resource against what the host relies on. Also checks that the native
Slewline.res carries the same resources. Usage: check_aip.py Slewline.aip Slewline.res"""
import pathlib
import struct
import sys
import unittest

import pefile

from res_file import res_resources

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from angle_list import angle_labels  # noqa: E402
from resource_ids import resource_ids  # noqa: E402

IDS = resource_ids()
PIPL_ID, ABOUT, ERROR, PICTURE = IDS["kPiplResourceId"], IDS["kAboutDialogId"], IDS["kErrorDialogId"], IDS["kAboutBitmapId"]
LABEL_LIST = IDS["kAngleLabelList"]
OK, MESSAGE, CODE = IDS["kOkItem"], IDS["kMessageItem"], IDS["kCodeItem"]

AIP, RES = sys.argv[1], sys.argv[2]
LANG_EN_US = 0x0409

WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_SYSMENU, WS_GROUP, WS_TABSTOP = 0x00C00000, 0x00080000, 0x00020000, 0x00010000
DS_MODALFRAME, DS_SETFONT = 0x80, 0x40
BS_DEFPUSHBUTTON, SS_LEFT, SS_BLACKFRAME, SS_BITMAP = 0x1, 0x0, 0x7, 0xE
BUTTON, STATIC = 0x80, 0x82
DIALOG_STYLE = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT
PUSH = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP
TEXT = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP

DYNAMIC_BASE, NX_COMPAT, NO_SEH = 0x0040, 0x0100, 0x0400
MEM_EXECUTE, MEM_WRITE = 0x20000000, 0x80000000

ABOUT_TEXT_LINES = 6

PIPL = (struct.pack("<HII", 1, 0, 3)
        + b"EBDA" + b"dnik" + struct.pack("<II", 0, 4) + b"AEPS"
        + b"EBDA" + b"srvi" + struct.pack("<II", 0, 4) + struct.pack("<I", 2)
        + b"EBDA" + b"68xw" + struct.pack("<II", 0, 12) + b"PluginMain\0\0")

LABELS = ["<Mac strings begin at index 1>"] + angle_labels()


def pe_resources(pe):
    """{(type, id, language): bytes} of every resource in the image."""
    out = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        tname = str(rtype.name) if rtype.name is not None else rtype.id
        for rname in rtype.directory.entries:
            name = str(rname.name) if rname.name is not None else rname.id
            for lang in rname.directory.entries:
                data = lang.data.struct
                out[(tname, name, lang.id)] = pe.get_data(data.OffsetToData, data.Size)
    return out


def parse_dialog(data):
    """Decodes a plain DIALOG template."""
    pos = 0

    def word():
        nonlocal pos
        value = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        return value

    def text():
        nonlocal pos
        end = pos
        while struct.unpack_from("<H", data, end)[0] != 0:
            end += 2
        value = data[pos:end].decode("utf-16-le")
        pos = end + 2
        return value

    def text_or_ordinal():
        nonlocal pos
        first = struct.unpack_from("<H", data, pos)[0]
        if first == 0xFFFF:
            pos += 2
            return word()
        if first == 0:
            pos += 2
            return ""
        return text()

    style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
    pos = 18
    dialog = dict(style=style, ex_style=ex_style, rect=(x, y, cx, cy), menu=text_or_ordinal(),
                  window_class=text_or_ordinal(), caption=text())
    if style & DS_SETFONT:
        dialog["font"] = (word(), text())
    items = []
    for _ in range(count):
        pos = (pos + 3) & ~3
        istyle, iex, ix, iy, icx, icy, iid = struct.unpack_from("<IIhhhhh", data, pos)
        pos += 18
        cls = text_or_ordinal()
        title = text_or_ordinal()
        extra = word()
        pos += extra
        items.append(dict(style=istyle, ex_style=iex, rect=(ix, iy, icx, icy), id=iid, cls=cls, text=title,
                          extra=extra))
    dialog["items"] = items
    return dialog


class SlewlineAip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(AIP)
        cls.resources = pe_resources(cls.pe)

    def resource(self, rtype, rid):
        key = (rtype, rid, LANG_EN_US)
        self.assertIn(key, self.resources)
        return self.resources[key]

    def test_is_a_32_bit_dll(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x14C)
        self.assertTrue(self.pe.FILE_HEADER.Characteristics & 0x2000, "IMAGE_FILE_DLL")
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, 0x10B, "PE32")

    def test_exports_plugin_main_alone_undecorated(self):
        names = [symbol.name for symbol in self.pe.DIRECTORY_ENTRY_EXPORT.symbols]
        self.assertEqual(names, [b"PluginMain"])
        # One function at ordinal 1: a table from ordinal 0 with an empty slot is what some linkers
        # write, and a host that walks the table by ordinal meets the hole.
        table = self.pe.DIRECTORY_ENTRY_EXPORT.struct
        self.assertEqual((table.Base, table.NumberOfFunctions, table.NumberOfNames), (1, 1, 1))
        symbol = self.pe.DIRECTORY_ENTRY_EXPORT.symbols[0]
        self.assertEqual(symbol.ordinal, 1)
        text = next(s for s in self.pe.sections if s.Name.rstrip(b"\0") == b".text")
        self.assertTrue(text.contains_rva(symbol.address), "PluginMain lies in .text")

    def test_imports_only_the_c_functions_the_plug_in_calls(self):
        imports = {entry.dll.decode().lower(): sorted(i.name.decode() for i in entry.imports)
                   for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertEqual(list(imports), ["msvcrt.dll"])
        # The formatter and memmove are always calls; the fixed-size clears and copies the sources
        # also call by name gcc writes inline, clang above 128 bytes calls.
        self.assertLessEqual({"_snprintf", "memmove"}, set(imports["msvcrt.dll"]))
        self.assertLessEqual(set(imports["msvcrt.dll"]), {"_snprintf", "memmove", "memset", "memcpy"})

    def test_carries_no_c_runtime_start_up(self):
        self.assertFalse(hasattr(self.pe, "DIRECTORY_ENTRY_TLS"), "no TLS directory")
        tls = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
        self.assertEqual((tls.VirtualAddress, tls.Size), (0, 0))
        # The entry point returns TRUE and does nothing else: mov eax, 1; ret 12.
        entry = self.pe.OPTIONAL_HEADER.AddressOfEntryPoint
        self.assertEqual(self.pe.get_data(entry, 8), bytes.fromhex("b801000000c20c00"))

    def test_sections_and_their_flags(self):
        # gcc's linker gives the exports and imports sections of their own, lld puts them in .rdata.
        names = [section.Name.rstrip(b"\0").decode() for section in self.pe.sections]
        self.assertIn(names, ([".text", ".data", ".rdata", ".edata", ".idata", ".rsrc", ".reloc"],
                              [".text", ".rdata", ".data", ".rsrc", ".reloc"]))
        for section in self.pe.sections:
            flags = section.Characteristics
            name = section.Name.rstrip(b"\0").decode()
            # The loader fills the import address table whatever its section's flags: GNU ld 2.40
            # marks .idata writable, 2.44 read-only, as lld's .rdata is.
            if name != ".idata":
                self.assertEqual(bool(flags & MEM_WRITE), name == ".data", f"{name} writable")
            self.assertEqual(bool(flags & MEM_EXECUTE), name == ".text", f"{name} executable")

    def test_headers_are_honest_and_hardened(self):
        header = self.pe.OPTIONAL_HEADER
        self.assertEqual(header.DllCharacteristics, DYNAMIC_BASE | NX_COMPAT | NO_SEH)
        self.assertEqual(header.Subsystem, 2, "Windows GUI")
        self.assertEqual((header.MajorSubsystemVersion, header.MinorSubsystemVersion), (5, 1))
        self.assertEqual((header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion), (5, 1))
        self.assertNotEqual(header.CheckSum, 0)
        self.assertEqual(header.CheckSum, self.pe.generate_checksum())

    def test_carries_no_time_stamps(self):
        self.assertEqual(self.pe.FILE_HEADER.TimeDateStamp, 0)
        self.assertEqual(self.pe.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp, 0)
        self.assertEqual(self.pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp, 0)

    def test_size(self):
        self.assertLessEqual(len(self.pe.__data__), 22528)

    def test_is_stripped(self):
        self.assertEqual(self.pe.FILE_HEADER.NumberOfSymbols, 0)
        self.assertFalse([s for s in self.pe.sections if s.Name.startswith(b"/")], "no debug sections")

    def test_every_resource_is_english_us_and_nothing_else_is_there(self):
        kinds = {(t, i) for (t, i, _) in self.resources}
        self.assertEqual({lang for (_, _, lang) in self.resources}, {LANG_EN_US})
        strings = {(6, i) for (t, i) in kinds if t == 6}
        self.assertEqual(kinds - strings, {("PIPL", PIPL_ID), (5, ABOUT), (5, ERROR), (2, PICTURE), (16, 1)})

    def test_pipl_is_the_78_bytes_the_host_reads(self):
        pipl = self.resource("PIPL", PIPL_ID)
        self.assertEqual(len(pipl), 78)
        self.assertEqual(pipl, PIPL)
        self.assertEqual(pipl[-12:], b"PluginMain\0\0", "the entry named in 'wx86' is the exported one")

    def test_string_table_holds_the_angle_labels_and_nothing_else(self):
        found = {}
        for (rtype, block, _), data in self.resources.items():
            if rtype != 6:
                continue
            pos = 0
            for index in range(16):
                length = struct.unpack_from("<H", data, pos)[0]
                text = data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
                pos += 2 + 2 * length
                if length:
                    found[(block - 1) * 16 + index] = text
        self.assertEqual(found, {LABEL_LIST + i: label for i, label in enumerate(LABELS)})

    def check_dialog(self, rid, caption, rect, items):
        dialog = parse_dialog(self.resource(5, rid))
        self.assertEqual(dialog["style"], DIALOG_STYLE)
        self.assertEqual(dialog["ex_style"], 0)
        self.assertEqual(dialog["rect"], rect)
        self.assertEqual((dialog["menu"], dialog["window_class"]), ("", ""))
        self.assertEqual(dialog["caption"], caption)
        self.assertEqual(dialog["font"], (8, "MS Sans Serif"))
        self.assertEqual(len(dialog["items"]), len(items))
        for item, (iid, cls, style, text, irect) in zip(dialog["items"], items):
            self.assertEqual((item["id"], item["cls"], item["style"], item["rect"]), (iid, cls, style, irect), item)
            self.assertEqual(item["ex_style"], 0)
            self.assertEqual(item["extra"], 0)
            if text is not None:
                self.assertEqual(item["text"], text)
        return dialog

    def test_about_dialog_template(self):
        dialog = self.check_dialog(ABOUT, "About Slewline", (0, 0, 211, 94), [
            (OK, BUTTON, PUSH, "OK", (15, 72, 40, 14)),
            (-1, STATIC, TEXT, "Slewline, v 10.0", (75, 6, 131, 12)),
            (-1, STATIC, TEXT, None, (75, 20, 131, 70)),
            (4, STATIC, WS_CHILD | WS_VISIBLE | SS_BITMAP, PICTURE, (5, 7, 60, 24)),
        ])
        lines = dialog["items"][2]["text"].split("\r")
        self.assertEqual(len(lines), ABOUT_TEXT_LINES)
        self.assertIn("The Slewline Project", lines[0])
        self.assertIn("example.org", lines[3])
        self.assertEqual(lines[4:], ["", "Free!"])

    def test_error_dialog_template(self):
        self.check_dialog(ERROR, "Plug-in Error", (0, 0, 185, 92), [
            (OK, BUTTON, PUSH, "OK", (127, 65, 50, 14)),
            (MESSAGE, STATIC, TEXT, "Message", (43, 12, 126, 28)),
            (CODE, STATIC, TEXT, "Code", (13, 66, 30, 8)),
            (4, STATIC, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, "", (10, 10, 18, 20)),
        ])

    def test_about_picture_header(self):
        header = struct.unpack_from("<IiiHHIIiiII", self.resource(2, PICTURE), 0)
        size, width, height, planes, bits, compression, _, xppm, yppm, _, _ = header
        self.assertEqual((size, width, height, planes, bits, compression), (40, 90, 39, 1, 24, 0))
        self.assertEqual((xppm, yppm), (2834, 2834))
        row = (90 * 3 + 3) & ~3
        self.assertEqual(len(self.resource(2, PICTURE)), 40 + row * 39)

    def test_version_block(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0))
        self.assertEqual((fixed.FileFlagsMask, fixed.FileFlags), (0x3F, 0x8))
        self.assertEqual((fixed.FileOS, fixed.FileType, fixed.FileSubtype), (0x40004, 2, 0))
        strings, translations = {}, []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    self.assertEqual(table.LangID, b"040904b0")
                    strings = {k.decode(): v.decode() for k, v in table.entries.items()}
            if info.Key == b"VarFileInfo":
                translations = [var.entry for var in info.Var]
        # The whole block: a field added to the script fails here until it is written down.
        self.assertEqual(strings, {
            "Comments": "Sets selected text to one of the fixed orientations of its menu.",
            "CompanyName": "The Slewline Project",
            "FileDescription": "Slewline plugin",
            "FileVersion": "1,0,0,0",
            "InternalName": "Slewline",
            "LegalCopyright": "Copyright \u00a9 2026 The Slewline Project",
            "LegalTrademarks": "",
            "OriginalFilename": "Slewline.aip",
            "PrivateBuild": "4",
            "ProductName": "The Slewline Project Slewline",
            "ProductVersion": "10, 0, 0, 0",
            "SpecialBuild": "",
        })
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}])
        self.assertEqual([info.Key for info in self.pe.FileInfo[0]], [b"StringFileInfo", b"VarFileInfo"])

    def test_native_res_carries_the_same_resources(self):
        self.assertEqual(res_resources(RES), self.resources)


if __name__ == "__main__":
    print(f"{AIP}: {len(open(AIP, 'rb').read())} bytes")
    unittest.main(argv=[sys.argv[0], "-v"])
