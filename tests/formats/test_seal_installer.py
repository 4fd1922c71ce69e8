#!/usr/bin/python3
"""The sealer refuses headers that the seal's reader (shell/carried/file_seal.cpp)
would refuse, so that a file it seals is one the installer can check.

Run: PYTHONPATH=. /usr/bin/python3 tests/formats/test_seal_installer.py
"""
import struct
import unittest
import zlib

from tools.formats import seal_installer

PE_AT, SIZE = 0x80, 0x200
OPTIONAL = PE_AT + 24


def image(changes=()):
    """A small 32-bit PE image's headers as the linker lays out the installer's, then changes (offset, u32)."""
    data = bytearray(SIZE)
    struct.pack_into("<I", data, 0x3C, PE_AT)
    data[PE_AT:PE_AT + 4] = b"PE\0\0"
    struct.pack_into("<H", data, PE_AT + 20, 224)  # the optional header's size
    struct.pack_into("<H", data, OPTIONAL, 0x10B)
    struct.pack_into("<I", data, OPTIONAL + 92, 16)  # data directories
    for at, value in changes:
        struct.pack_into("<I", data, at, value)
    return data


# (what, changes as image() takes them)
REFUSED = [
    ("the PE header inside the DOS header", [(0x3C, 0x20)]),
    ("the PE header past the end", [(0x3C, SIZE - 8)]),
    ("no PE signature", [(PE_AT, 0x00004551)]),
    ("an optional header too short for the certificate entry", [(PE_AT + 20, 135)]),
    ("a 64-bit optional header", [(OPTIONAL, 0x20B)]),
    ("no certificate directory", [(OPTIONAL + 92, 4)]),
    ("a certificate table over the headers", [(OPTIONAL + 128, 0x100), (OPTIONAL + 132, 8)]),
    ("a certificate table past the end", [(OPTIONAL + 128, SIZE - 4), (OPTIONAL + 132, 8)]),
]


class SealerRefusesWhatTheReaderWould(unittest.TestCase):
    def test_sealed(self):
        data = image()
        seal_installer.seal(data)
        seal, = struct.unpack_from("<I", data, 0x28)
        rest = data[:0x28] + data[0x2C:OPTIONAL + 64] + data[OPTIONAL + 68:OPTIONAL + 128] + data[OPTIONAL + 136:]
        self.assertEqual(zlib.crc32(rest), seal)

    def test_refused(self):
        for what, changes in REFUSED:
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    seal_installer.seal(image(changes))


if __name__ == "__main__":
    unittest.main()
