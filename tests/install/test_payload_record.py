#!/usr/bin/python3
"""The payload record in the built installer: test_payload_record.py INSTALLER PAYLOAD_FILE

The record (32-bit little-endian 1, the byte count, the bytes) must be the
payload file byte for byte, and lie in read-only constant data, from which
the installer writes it without a copy.
"""
import struct
import sys

import pefile

SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000


def main():
    installer, payload_file = sys.argv[1:3]
    payload = open(payload_file, "rb").read()
    image = open(installer, "rb").read()
    record = struct.pack("<II", 1, len(payload)) + payload
    at = image.find(record)
    if at < 0:
        print(f"no record of 1, {len(payload)} and the bytes of {payload_file} in {installer}")
        return 1
    if image.find(record, at + 1) >= 0:
        print(f"the record is in {installer} more than once")
        return 1
    pe = pefile.PE(data=image, fast_load=True)
    section = next((s for s in pe.sections
                    if s.PointerToRawData <= at and at + len(record) <= s.PointerToRawData + s.SizeOfRawData), None)
    name = section.Name.rstrip(b"\0").decode() if section else None
    if name != ".rdata" or section.Characteristics & (SCN_MEM_WRITE | SCN_MEM_EXECUTE):
        print(f"record at file offset {at} lies in {name!r}, expected the read-only .rdata")
        return 1
    print(f"payload record: {len(payload)} bytes in .rdata at file offset {at}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
