#!/usr/bin/python3
"""The payload record in the built installer: test_payload_record.py INSTALLER PAYLOAD_FILE

The installer stores the record (32-bit little-endian 1, the byte count, the
bytes) compressed after its image, as data the loader does not map: the
expanded size, the CRC-32 of the expanded bytes, the stream's size, five LZMA
property bytes and a raw LZMA stream, then zeros to a multiple of 8 bytes, the
file's end. Expanded here by Python's lzma, with nothing taken from the build's
packer, it must be the payload file byte for byte, with the recorded size and
CRC; and no section of the image may hold it.
"""
import lzma
import struct
import sys
import zlib

import pefile

HEADER = struct.Struct("<III5s")  # expanded size, CRC-32, stream size, properties


def main():
    installer, payload_file = sys.argv[1:3]
    payload = open(payload_file, "rb").read()
    record = struct.pack("<II", 1, len(payload)) + payload
    data = open(installer, "rb").read()
    pe = pefile.PE(data=data, fast_load=True)
    at = pe.get_overlay_data_start_offset()
    if at is None:
        print(f"nothing after the image of {installer}")
        return 1
    expanded, crc, length, properties = HEADER.unpack_from(data, at)
    stream = data[at + HEADER.size:at + HEADER.size + length]
    lc, rest = properties[0] % 9, properties[0] // 9
    lzma1 = {"id": lzma.FILTER_LZMA1, "lc": lc, "lp": rest % 5, "pb": rest // 5,
             "dict_size": struct.unpack_from("<I", properties, 1)[0]}
    try:
        out = lzma.decompress(stream, format=lzma.FORMAT_RAW, filters=[lzma1])
    except lzma.LZMAError as error:
        print(f"the stream after the image does not expand: {error}")
        return 1
    if out != record:
        print(f"expected the payload record of 1, {len(payload)} and the bytes of {payload_file} after the image, "
              f"found {len(out)} other bytes")
        return 1
    if (expanded, crc) != (len(record), zlib.crc32(record)):
        print(f"the stored record gives expanded size {expanded} and CRC {crc:#010x}, expected "
              f"{len(record)} and {zlib.crc32(record):#010x}")
        return 1
    end = at + HEADER.size + length
    if data[end:] != bytes(-end % 8):
        print(f"expected the file to end {-end % 8} bytes of padding after the stream, at {end + -end % 8}, "
              f"not at {len(data)}")
        return 1
    if any(section.PointerToRawData + section.SizeOfRawData > at for section in pe.sections):
        print("a section of the image reaches into the payload")
        return 1
    print(f"payload record: {len(record)} bytes, stored compressed in {length} after the image, at file "
          f"offset {at}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
