#!/usr/bin/python3
"""Seals a linked installer for shell/carried/file_seal.cpp, in place.

    seal_installer.py EXE
    seal_installer.py --format OUT.h

--format writes where the seal lies and the PE header fields that place the
bytes it leaves out (seal_format.h), for the reader: this file is where they
are set. The sealer refuses headers the reader would.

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

# IMAGE_DOS_HEADER.e_res2.
SEAL_AT, SEAL_SIZE = 0x28, 4
# The PE format: the DOS header points at the PE header, which is "PE\0\0",
# the 20-byte file header (the optional header's size at 16), then the
# optional header; in its 32-bit form the checksum is at 64, the number of
# data directories at 92 and the certificate table's entry (its file offset
# and size), the fifth directory, at 128.
DOS_HEADER_SIZE, PE_HEADER_POINTER, PE_SIGNATURE = 0x40, 0x3C, b"PE\0\0"
OPTIONAL_HEADER_SIZE_AT, OPTIONAL_HEADER_AT, PE32_MAGIC = 4 + 16, 4 + 20, 0x10B
CHECKSUM_AT, DIRECTORY_COUNT_AT, CERTIFICATE_DIRECTORY = 64, 92, 4
CERTIFICATE_ENTRY_AT, CERTIFICATE_ENTRY_SIZE = 96 + 8 * CERTIFICATE_DIRECTORY, 8


def unsealed_spans(image):
    """The (start, end) spans the seal leaves out, in file order; ValueError if the headers say otherwise than a
    32-bit image's."""
    if len(image) < DOS_HEADER_SIZE:
        raise ValueError("shorter than a DOS header")
    pe, = struct.unpack_from("<I", image, PE_HEADER_POINTER)
    optional = pe + OPTIONAL_HEADER_AT
    entry_end = CERTIFICATE_ENTRY_AT + CERTIFICATE_ENTRY_SIZE
    if (pe < DOS_HEADER_SIZE or optional + entry_end > len(image) or image[pe:pe + 4] != PE_SIGNATURE
            or struct.unpack_from("<H", image, pe + OPTIONAL_HEADER_SIZE_AT)[0] < entry_end
            or struct.unpack_from("<H", image, optional)[0] != PE32_MAGIC
            or struct.unpack_from("<I", image, optional + DIRECTORY_COUNT_AT)[0] <= CERTIFICATE_DIRECTORY):
        raise ValueError("not a 32-bit PE image with a certificate table's entry")
    checksum, entry = optional + CHECKSUM_AT, optional + CERTIFICATE_ENTRY_AT
    spans = [(SEAL_AT, SEAL_AT + SEAL_SIZE), (checksum, checksum + 4), (entry, entry + CERTIFICATE_ENTRY_SIZE)]
    table_at, table_size = struct.unpack_from("<II", image, entry)
    if table_size:
        if table_at < entry + CERTIFICATE_ENTRY_SIZE or table_at + table_size > len(image):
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


def format_header():
    signature, = struct.unpack("<I", PE_SIGNATURE)
    return "\n".join([
        "// Made by tools/formats/seal_installer.py --format: where the seal lies and the PE",
        "// header fields that place the bytes it leaves out. Not to be edited.",
        "#pragma once", "#include <stdint.h>", "",
        f"constexpr uint32_t SealOffset = 0x{SEAL_AT:X}, SealSize = {SEAL_SIZE};",
        f"constexpr uint32_t DosHeaderSize = 0x{DOS_HEADER_SIZE:X}, PeHeaderPointer = 0x{PE_HEADER_POINTER:X}, "
        f'PeSignature = 0x{signature:08X}u /* "PE\\0\\0" */;',
        f"constexpr uint32_t OptionalHeaderSizeAt = {OPTIONAL_HEADER_SIZE_AT}, OptionalHeaderAt = {OPTIONAL_HEADER_AT}, "
        f"Pe32Magic = 0x{PE32_MAGIC:X};",
        f"constexpr uint32_t ChecksumAt = {CHECKSUM_AT}, DirectoryCountAt = {DIRECTORY_COUNT_AT}, "
        f"CertificateDirectory = {CERTIFICATE_DIRECTORY};",
        f"constexpr uint32_t CertificateEntryAt = {CERTIFICATE_ENTRY_AT}, CertificateEntrySize = {CERTIFICATE_ENTRY_SIZE};",
        ""])


def main():
    if sys.argv[1:2] == ["--format"] and len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as out:
            out.write(format_header())
        return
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
