#!/usr/bin/python3
"""Prints a DLL's size and the bytes of each section in the file. Usage: dll_sections.py FILE"""
import sys

import pefile

image = pefile.PE(sys.argv[1])
print(f"{sys.argv[1]}: {len(image.__data__):,} bytes; headers {image.OPTIONAL_HEADER.SizeOfHeaders:,}")
for section in image.sections:
    name = section.Name.rstrip(b"\0").decode()
    print(f"  {name:8} {section.SizeOfRawData:6,} bytes in the file, {section.Misc_VirtualSize:6,} used")
