#!/usr/bin/python3
"""The packer of the stored blocks: what it stores a chunk at a time is what it
would store of the bytes whole, and the payload's limit is said and kept, by
the packer as by the configure step, before anything is built.

Run: PYTHONPATH=. /usr/bin/python3 tests/formats/test_pack_block.py
"""
import io
import os
import random
import subprocess
import tempfile
import unittest
import zlib

from tools.formats import pack_block

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sparse(folder, size):
    """A file of size bytes that takes no room on disk."""
    path = os.path.join(folder, f"payload-{size}.exe")
    with open(path, "wb") as f:
        f.truncate(size)
    return path


class StoredAsItComes(unittest.TestCase):
    def test_chunks_store_what_the_whole_would(self):
        """However the bytes come, the block is the one of the bytes whole: the header's sizes and CRC, the
        stream."""
        data = random.Random(3).randbytes(1 << 20) + bytes(1 << 20)
        for chunk in (4099, 1 << 20, len(data)):
            with self.subTest(chunk=chunk), io.BytesIO() as out:
                size = pack_block.write_block((data[i:i + chunk] for i in range(0, len(data), chunk)), out)
                stored = out.getvalue()
                self.assertEqual(len(data), size)
                self.assertEqual(pack_block.pack(data), stored)
                expanded, crc, stream, _ = pack_block.HEADER.unpack_from(stored)
                self.assertEqual((len(data), zlib.crc32(data), len(stored) - pack_block.HEADER.size),
                                 (expanded, crc, stream))

    def test_the_record_is_its_header_then_the_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "app.exe")
            with open(path, "wb") as f:
                f.write(b"MZ" + bytes(1000))
            stored = os.path.join(folder, "payload.pack")
            subprocess.run(["/usr/bin/python3", pack_block.__file__, "--record", path, stored], check=True,
                           env=dict(os.environ, PYTHONPATH=ROOT))
            with open(stored, "rb") as f:
                self.assertEqual(pack_block.pack(pack_block.payload_record(b"MZ" + bytes(1000)),
                                                 **pack_block.PAYLOAD_TUNING), f.read())


class PayloadLimit(unittest.TestCase):
    """The limit is PAYLOAD_LIMIT: a payload of that many bytes is carried, one a byte larger is refused with
    the limit named; the configure step's refusal is tests/settings' row."""

    def test_the_packer_refuses_past_the_limit(self):
        with tempfile.TemporaryDirectory() as folder:
            pack_block.check_payload(sparse(folder, pack_block.PAYLOAD_LIMIT))
            with self.assertRaisesRegex(ValueError, f"more than the {pack_block.PAYLOAD_LIMIT} bytes"):
                pack_block.check_payload(sparse(folder, pack_block.PAYLOAD_LIMIT + 1))


if __name__ == "__main__":
    unittest.main()
