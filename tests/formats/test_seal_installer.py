#!/usr/bin/python3
"""The sealer puts the payload where the seal's reader (shell/carried/file_seal.cpp)
looks for it, seals what it checks, and refuses headers that the reader would
refuse, so that a file it seals is one the installer can check.

Run: PYTHONPATH=. /usr/bin/python3 tests/formats/test_seal_installer.py
"""
import io
import struct
import unittest
import zlib

from tools.formats import seal_installer

PE_AT, HEADERS, IMAGE = 0x80, 0x200, 0x400
OPTIONAL = PE_AT + 24
SECTION = OPTIONAL + 224


def image(changes=(), size=IMAGE):
    """A small 32-bit PE image laid out as the linker lays out the installer's, one section after the headers,
    then changes (offset, u32)."""
    data = bytearray(size)
    struct.pack_into("<I", data, 0x3C, PE_AT)
    data[PE_AT:PE_AT + 4] = b"PE\0\0"
    struct.pack_into("<H", data, PE_AT + 6, 1)  # one section
    struct.pack_into("<H", data, PE_AT + 20, 224)  # the optional header's size
    struct.pack_into("<H", data, OPTIONAL, 0x10B)
    struct.pack_into("<I", data, OPTIONAL + 60, HEADERS)
    struct.pack_into("<I", data, OPTIONAL + 92, 16)  # data directories
    struct.pack_into("<II", data, SECTION + 16, IMAGE - HEADERS, HEADERS)
    for at, value in changes:
        struct.pack_into("<I", data, at, value)
    return data


# (what, changes as image() takes them)
REFUSED = [
    ("the PE header inside the DOS header", [(0x3C, 0x20)]),
    ("the PE header past the end", [(0x3C, HEADERS - 8)]),
    ("no PE signature", [(PE_AT, 0x00004551)]),
    ("an optional header too short for the certificate entry", [(PE_AT + 20, 135)]),
    ("a 64-bit optional header", [(OPTIONAL, 0x20B)]),
    ("no certificate directory", [(OPTIONAL + 92, 4)]),
    ("a section table past the headers", [(PE_AT + 4, 200 << 16)]),
    ("a section past the end", [(SECTION + 16, IMAGE)]),
    ("a certificate table over the headers", [(OPTIONAL + 128, 0x100), (OPTIONAL + 132, IMAGE - 0x100)]),
    ("a certificate table inside the image", [(OPTIONAL + 128, IMAGE - 8), (OPTIONAL + 132, 8)]),
    ("a certificate table past the end", [(OPTIONAL + 128, IMAGE - 4), (OPTIONAL + 132, 8)]),
]


def crc_outside(data, end, spans):
    crc, at = 0, 0
    for start, stop in spans + [(end, end)]:
        crc = zlib.crc32(data[at:start], crc)
        at = stop
    return crc


class SealerPutsThePayloadAndSealsWhatTheReaderChecks(unittest.TestCase):
    def test_payload_after_the_image(self):
        """Whatever followed the image goes; the payload follows it, the file padded to 8 bytes."""
        for payload in (b"", b"P" * 8, b"Q" * 13):
            with self.subTest(payload=len(payload)), io.BytesIO(image() + b"what the last build left") as f:
                seal_installer.place_payload(f, io.BytesIO(payload))
                data = f.getvalue()
                self.assertEqual(data[:IMAGE], image())
                self.assertEqual(data[IMAGE:IMAGE + len(payload)], payload)
                self.assertEqual(data[IMAGE + len(payload):], bytes(-len(payload) % 8))

    def test_sealed(self):
        """The first word seals the image, the second the whole file, outside the seal, the checksum and the
        certificate table's entry."""
        data = image() + b"the payload's stored block"
        seal_installer.seal(data)
        image_word, whole_word = struct.unpack_from("<II", data, 0x28)
        spans = [(0x28, 0x30), (OPTIONAL + 64, OPTIONAL + 68), (OPTIONAL + 128, OPTIONAL + 136)]
        self.assertEqual(crc_outside(data, IMAGE, spans), image_word)
        self.assertEqual(crc_outside(data, len(data), spans), whole_word)

    def test_signed_table_left_out(self):
        """A certificate table as the file's last bytes is left out of both."""
        table = bytes(range(16))
        data = image([(OPTIONAL + 128, IMAGE + 8), (OPTIONAL + 132, len(table))]) + b"payload!" + table
        seal_installer.seal(data)
        spans = [(0x28, 0x30), (OPTIONAL + 64, OPTIONAL + 68), (OPTIONAL + 128, OPTIONAL + 136)]
        self.assertEqual(crc_outside(data, IMAGE + 8, spans), struct.unpack_from("<I", data, 0x2C)[0])

    def test_refused(self):
        for what, changes in REFUSED:
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    seal_installer.seal(image(changes))


if __name__ == "__main__":
    unittest.main()
