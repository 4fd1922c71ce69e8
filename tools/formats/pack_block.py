#!/usr/bin/python3
"""Stores a block the installer carries compressed, as shell/carried/packed.h describes it.

    pack_block.py [--record] IN OUT
    pack_block.py --format OUT.h

--record stores the payload record of IN (RECORD_LEAD, the byte count, the
bytes) instead of IN itself. --format writes where the header's fields lie
and the payload record's header, for the readers: this file is where they
are set.
"""
import lzma
import struct
import sys
import zlib

# The header's fields in order, little-endian; the LZMA properties are the
# SDK's LZMA_PROPS_SIZE bytes, which the reader checks when it is compiled.
HEADER_FIELDS = [("ExpandedSize", "I"), ("ExpandedCrc", "I"), ("StreamSize", "I"), ("Properties", "5s")]
HEADER = struct.Struct("<" + "".join(code for _, code in HEADER_FIELDS))
# The header's sizes are 32-bit.
MAX_EXPANDED = 0xFFFFFFFF
# The payload record's header, little-endian: its lead word, RECORD_LEAD in
# every record, and the byte count; the bytes follow.
RECORD_HEADER = struct.Struct("<II")
RECORD_LEAD = 1
# The largest payload the installer carries: it holds the stored block in its
# own image and expands it whole into memory, both within a 32-bit process's
# 2 GiB. The configure step refuses a larger PAYLOAD_FILE, naming this limit.
PAYLOAD_LIMIT = 512 << 20
# Literal context of three bytes, no position bits: the pictures are 24-bit
# rows, whose bytes repeat at no power-of-two stride.
LC, LP, PB = 3, 0, 0
DICT_SIZE = 8 << 20


def field_at(name):
    """Where the header's field of that name begins."""
    names = [field for field, _ in HEADER_FIELDS]
    return struct.calcsize("<" + "".join(code for _, code in HEADER_FIELDS[:names.index(name)]))


def payload_record(payload):
    if len(payload) > PAYLOAD_LIMIT:
        raise ValueError(f"a payload of {len(payload)} bytes, more than the {PAYLOAD_LIMIT} the installer carries")
    return RECORD_HEADER.pack(RECORD_LEAD, len(payload)) + payload


def pack(data, **tuning):
    """The stored block of data; tuning (nice_len, depth) changes only how small the stream comes out."""
    if len(data) > MAX_EXPANDED:
        raise ValueError(f"{len(data)} bytes, more than the {MAX_EXPANDED} a block may expand to")
    lzma1 = {"id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "dict_size": DICT_SIZE,
             "lc": LC, "lp": LP, "pb": PB, **tuning}
    stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[lzma1])
    properties = bytes([LC + 9 * (LP + 5 * PB)]) + struct.pack("<I", DICT_SIZE)
    return HEADER.pack(len(data), zlib.crc32(data), len(stream), properties) + stream


def format_header():
    lines = ["// Made by tools/formats/pack_block.py --format: where each field of a stored block's",
             "// header lies, and the payload record's header. Not to be edited.",
             "#pragma once", "#include <stdint.h>", ""]
    for name, code in HEADER_FIELDS:
        lines.append(f"constexpr uint32_t Packed{name}At = {field_at(name)};")
    lines.append(f"constexpr uint32_t PackedPropertiesSize = {struct.calcsize(dict(HEADER_FIELDS)['Properties'])};")
    lines.append(f"constexpr uint32_t PackedHeaderSize = {HEADER.size};")
    lines.append(f"constexpr uint32_t PayloadRecordLead = {RECORD_LEAD}, PayloadRecordHeaderSize = {RECORD_HEADER.size};")
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    if args[:1] == ["--format"] and len(args) == 2:
        with open(args[1], "w", encoding="utf-8") as out:
            out.write(format_header())
        return
    record = args[:1] == ["--record"]
    if record:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    try:
        with open(args[0], "rb") as source:
            data = source.read()
        if record:
            data = payload_record(data)
        stored = pack(data)
    except (OSError, ValueError) as error:
        sys.exit(f"pack_block: {error}")
    with open(args[1], "wb") as out:
        out.write(stored)


if __name__ == "__main__":
    main()
