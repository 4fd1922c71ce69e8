#!/usr/bin/python3
"""Stores a block the installer carries compressed, for shell/packed.cpp.

    pack_block.py [--record] IN OUT

--record stores the payload record of IN (a 32-bit LE 1, the byte count, the
bytes) instead of IN itself.

Stored block (little-endian): the expanded size, the CRC-32 of the expanded
bytes, the stream's size, the five LZMA property bytes (lc + 9 * (lp + 5 * pb),
then the dictionary size as a u32), and a raw LZMA stream ending in its end
mark. The decoder is the LZMA SDK's LzmaDec, which reads exactly that.
"""
import lzma
import struct
import sys
import zlib

# The header's sizes are 32-bit.
MAX_EXPANDED = 0xFFFFFFFF
# Literal context of three bytes, no position bits: the pictures are 24-bit
# rows, whose bytes repeat at no power-of-two stride.
LC, LP, PB = 3, 0, 0
DICT_SIZE = 8 << 20


def pack(data, **tuning):
    """The stored block of data; tuning (nice_len, depth) changes only how small the stream comes out."""
    if len(data) > MAX_EXPANDED:
        raise ValueError(f"{len(data)} bytes, more than the {MAX_EXPANDED} a block may expand to")
    lzma1 = {"id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "dict_size": DICT_SIZE,
             "lc": LC, "lp": LP, "pb": PB, **tuning}
    stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[lzma1])
    properties = bytes([LC + 9 * (LP + 5 * PB)]) + struct.pack("<I", DICT_SIZE)
    return struct.pack("<III", len(data), zlib.crc32(data), len(stream)) + properties + stream


def main():
    args = sys.argv[1:]
    record = args[:1] == ["--record"]
    if record:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    try:
        with open(args[0], "rb") as source:
            data = source.read()
        if record:
            data = struct.pack("<II", 1, len(data)) + data
        stored = pack(data)
    except (OSError, ValueError) as error:
        sys.exit(f"pack_block: {error}")
    with open(args[1], "wb") as out:
        out.write(stored)


if __name__ == "__main__":
    main()
