#!/usr/bin/python3
"""Stores a block the installer carries compressed, as shell/carried/packed.h describes it.

    pack_block.py [--record] IN OUT
    pack_block.py --format OUT.h

--record stores the payload record of IN (RECORD_LEAD, the byte count, the
bytes) instead of IN itself, the layout description, with the encoder's
settings for its pictures. Either way IN is read and compressed a chunk at a
time, and OUT written as the stream comes: a payload of any size takes no more
memory than a small one; a payload past PAYLOAD_LIMIT is refused, as the
configure step refuses it (tools/building/settings.py). --format writes where the header's
fields lie and the payload record's header, for the readers: this file is
where they are set.
"""
import io
import lzma
import os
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
# The largest payload the installer carries, 2 GiB. Windows starts no
# executable file of 4 GiB or more, and a signed installer's certificate table
# follows the payload at a 32-bit offset: a payload that does not compress at
# all comes out of LZMA a little larger, and this much of it, the image and
# the table beside it, stays well below that. The record's 32-bit count holds it.
PAYLOAD_LIMIT = 2 << 30
# Literal context of three bytes, no position bits: what an application's
# executable holds comes out smallest so.
LC, LP, PB = 3, 0, 0
DICT_SIZE = 8 << 20
# An application's bytes: matches taken as found once they reach this length
# store a large payload smaller, and sooner, than the longest search does.
PAYLOAD_TUNING = {"nice_len": 64}
# The layout's pictures are 24-bit rows, whose bytes repeat at no
# power-of-two stride: a literal context of four bytes and a match finder
# that hashes two bytes store them smallest.
LAYOUT_TUNING = {"lc": 4, "mf": lzma.MF_BT2}
CHUNK = 1 << 20


def field_at(name):
    """Where the header's field of that name begins."""
    names = [field for field, _ in HEADER_FIELDS]
    return struct.calcsize("<" + "".join(code for _, code in HEADER_FIELDS[:names.index(name)]))


def payload_record(payload):
    if len(payload) > PAYLOAD_LIMIT:
        raise ValueError(f"a payload of {len(payload)} bytes, more than the {PAYLOAD_LIMIT} the installer carries")
    return RECORD_HEADER.pack(RECORD_LEAD, len(payload)) + payload


def write_block(chunks, out, **tuning):
    """Writes the stored block of the bytes that chunks yields to out (a file open for writing and seeking),
    compressing each chunk as it comes, then its header before the stream; their size. tuning (nice_len,
    depth, dict_size) changes only how small the stream comes out, and how far back an expansion keeps
    its output."""
    lzma1 = {"id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "dict_size": DICT_SIZE,
             "lc": LC, "lp": LP, "pb": PB, **tuning}
    compressor = lzma.LZMACompressor(format=lzma.FORMAT_RAW, filters=[lzma1])
    start = out.tell()
    out.write(bytes(HEADER.size))
    size = crc = stream = 0
    for chunk in chunks:
        size += len(chunk)
        if size > MAX_EXPANDED:
            raise ValueError(f"more than the {MAX_EXPANDED} bytes a block may expand to")
        crc = zlib.crc32(chunk, crc)
        stream += out.write(compressor.compress(chunk))
    stream += out.write(compressor.flush())
    properties = bytes([lzma1["lc"] + 9 * (lzma1["lp"] + 5 * lzma1["pb"])]) + struct.pack("<I", lzma1["dict_size"])
    out.seek(start)
    out.write(HEADER.pack(size, crc, stream, properties))
    out.seek(0, io.SEEK_END)
    return size


def pack(data, **tuning):
    """The stored block of data held in memory."""
    with io.BytesIO() as out:
        write_block([data], out, **tuning)
        return out.getvalue()


def file_chunks(source):
    while chunk := source.read(CHUNK):
        yield chunk


def record_chunks(count, chunks):
    """The payload record's chunks: its header for count bytes, then the bytes."""
    yield RECORD_HEADER.pack(RECORD_LEAD, count)
    yield from chunks


def check_payload(path):
    """ValueError if the payload file is past what the installer carries."""
    size = os.path.getsize(path)
    if size > PAYLOAD_LIMIT:
        raise ValueError(f"{path} is {size} bytes, more than the {PAYLOAD_LIMIT} bytes "
                         f"({PAYLOAD_LIMIT >> 30} GiB, PAYLOAD_LIMIT) that the installer carries")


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
        with open(args[0], "rb") as source, open(args[1], "wb") as out:
            chunks = file_chunks(source)
            if record:
                check_payload(args[0])
                count = os.fstat(source.fileno()).st_size
                chunks = record_chunks(count, chunks)
            size = write_block(chunks, out, **(PAYLOAD_TUNING if record else LAYOUT_TUNING))
            if record and size != RECORD_HEADER.size + count:
                raise ValueError(f"{args[0]} changed while it was read")
    except (OSError, ValueError) as error:
        if os.path.exists(args[1]):
            os.remove(args[1])
        sys.exit(f"pack_block: {error}")


if __name__ == "__main__":
    main()
