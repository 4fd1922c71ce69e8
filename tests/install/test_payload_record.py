#!/usr/bin/python3
"""The payload record in the built installer: test_payload_record.py INSTALLER PAYLOAD_FILE

The installer stores the record (32-bit little-endian 1, the byte count, the
bytes) compressed in read-only constant data, after its size: the expanded
size, the CRC-32 of the expanded bytes, the stream's size, five LZMA property
bytes and a raw LZMA stream. Expanded here by Python's lzma, with nothing
taken from the build's packer, it must be the payload file byte for byte,
with the recorded size and CRC.
"""
import lzma
import struct
import sys
import zlib

import pefile

SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
HEADER = struct.Struct("<IIII5s")  # block size, expanded size, CRC-32, stream size, properties


def stored_blocks(data):
    """(offset, expanded size, CRC, bytes) of every stored block in the section's bytes, by their headers."""
    for at in range(0, len(data) - HEADER.size, 4):
        size, expanded, crc, length, properties = HEADER.unpack_from(data, at)
        if size != length + HEADER.size - 4 or at + 4 + size > len(data) or properties[0] >= 9 * 5 * 5:
            continue
        lc, rest = properties[0] % 9, properties[0] // 9
        lzma1 = {"id": lzma.FILTER_LZMA1, "lc": lc, "lp": rest % 5, "pb": rest // 5,
                 "dict_size": struct.unpack_from("<I", properties, 1)[0]}
        try:
            out = lzma.decompress(data[at + HEADER.size:at + 4 + size], format=lzma.FORMAT_RAW, filters=[lzma1])
        except lzma.LZMAError:
            continue
        yield at, expanded, crc, out


def main():
    installer, payload_file = sys.argv[1:3]
    payload = open(payload_file, "rb").read()
    record = struct.pack("<II", 1, len(payload)) + payload
    pe = pefile.PE(installer, fast_load=True)
    rdata = next((s for s in pe.sections if s.Name.rstrip(b"\0") == b".rdata"), None)
    if rdata is None or rdata.Characteristics & (SCN_MEM_WRITE | SCN_MEM_EXECUTE):
        print(f"no read-only .rdata section in {installer}")
        return 1
    blocks = list(stored_blocks(rdata.get_data()))
    found = [(at, expanded, crc) for at, expanded, crc, out in blocks if out == record]
    if len(found) != 1:
        print(f"expected the payload record of 1, {len(payload)} and the bytes of {payload_file} stored once "
              f"in .rdata, found it {len(found)} times among {len(blocks)} stored blocks")
        return 1
    at, expanded, crc = found[0]
    if (expanded, crc) != (len(record), zlib.crc32(record)):
        print(f"the stored record gives expanded size {expanded} and CRC {crc:#010x}, expected "
              f"{len(record)} and {zlib.crc32(record):#010x}")
        return 1
    print(f"payload record: {len(record)} bytes, stored compressed in .rdata at file offset "
          f"{rdata.PointerToRawData + at}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
