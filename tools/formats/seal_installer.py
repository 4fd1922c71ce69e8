#!/usr/bin/python3
"""Seals a linked installer for shell/carried/file_seal.cpp, in place: seal_installer.py EXE

The seal is the CRC-32 of every byte of the file but the seal itself and those
that signing changes, which the Authenticode hash leaves out too: the PE
checksum, the certificate table's directory entry and the certificate table.
It is kept in the DOS header's reserved words (e_res2), which no loader reads.
The PE checksum is then made right again, as the linker left it. The build
seals after linking and before signing, so a signed installer keeps its seal.
"""
import array
import struct
import sys
import zlib

SEAL_AT = 0x28  # IMAGE_DOS_HEADER.e_res2, shell/carried/file_seal.h's SealOffset
PE32_MAGIC = 0x10B
CERTIFICATE_DIRECTORY = 4


def unsealed_spans(image):
    """The (start, end) spans the seal leaves out, in file order; ValueError if the headers say otherwise than a
    32-bit image's."""
    pe, = struct.unpack_from("<I", image, 0x3C)
    optional = pe + 24
    if image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, optional)[0] != PE32_MAGIC:
        raise ValueError("not a 32-bit PE image")
    checksum, entry = optional + 64, optional + 96 + 8 * CERTIFICATE_DIRECTORY
    spans = [(SEAL_AT, SEAL_AT + 4), (checksum, checksum + 4), (entry, entry + 8)]
    table_at, table_size = struct.unpack_from("<II", image, entry)
    if table_size:
        if table_at < entry + 8 or table_at + table_size > len(image):
            raise ValueError("a certificate table outside the file")
        spans.append((table_at, table_at + table_size))
    return spans


def seal_of(image, spans):
    crc, at = 0, 0
    for start, end in spans:
        crc = zlib.crc32(image[at:start], crc)
        at = end
    return zlib.crc32(image[at:], crc)


def pe_checksum(image, field):
    """The PE checksum: the 16-bit words summed with their carries folded back in, the field as 0, plus the
    file's length."""
    words = array.array("H", bytes(image[:field]) + bytes(4) + bytes(image[field + 4:]) + bytes(len(image) % 2))
    if sys.byteorder != "little":
        words.byteswap()
    total = sum(words)
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def seal(image):
    """Seals the image (a bytearray) in place, its PE checksum made right again."""
    spans = unsealed_spans(image)
    struct.pack_into("<I", image, SEAL_AT, seal_of(image, spans))
    checksum = spans[1][0]
    struct.pack_into("<I", image, checksum, pe_checksum(image, checksum))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    try:
        with open(path, "r+b") as f:
            image = bytearray(f.read())
            seal(image)
            f.seek(0)
            f.write(image)
    except (OSError, ValueError, struct.error) as error:
        sys.exit(f"seal_installer: {path}: {error}")


if __name__ == "__main__":
    main()
