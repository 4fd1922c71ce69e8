#!/usr/bin/python3
"""Puts the stored payload after a linked installer's image and seals the file, in place.

    seal_installer.py EXE STORED_PAYLOAD
    seal_installer.py --format OUT.h

The payload's stored block (tools/formats/pack_block.py --record) goes after
the image, as data the loader does not map, in place of whatever followed the
image there, and the file is padded with zeros to a multiple of 8 bytes, where
signing puts its certificate table. --format writes where the seal and the
image's end lie and the PE header fields that place the bytes the seal leaves
out (seal_format.h), for the reader: this file is where they are set. The sealer
refuses headers the reader would.

The seal is two CRC-32s of the file's bytes but the seal itself and those that
signing changes, which the Authenticode hash leaves out too (the PE checksum,
the certificate table's directory entry and the certificate table): the first
of the image alone (the headers and the sections, what the first frame needs),
the second of the whole file, which the installer reckons on from the first as
it reads the payload. It is kept in the DOS header's reserved words (e_res2),
which no loader reads, with where the image ends, which the sections tell the
sealer and both CRC-32s cover. The PE checksum is then made right again, as
the linker left it. The build seals after linking and before signing, so a signed
installer keeps its seal. Every file is read and written in chunks: a payload
of any size takes no more memory than a small one.
"""
import array
import io
import shutil
import struct
import sys
import zlib

# IMAGE_DOS_HEADER.e_res2: the image's CRC-32, then the whole file's; after
# them, sealed with the rest, where the image ends.
SEAL_AT, SEAL_SIZE = 0x28, 8
IMAGE_END_AT = SEAL_AT + SEAL_SIZE
# The PE format: the DOS header points at the PE header, which is "PE\0\0",
# the 20-byte file header (the number of sections at 2, the optional
# header's size at 16), then the optional header; in its 32-bit form the
# size of the headers is at 60, the checksum at 64, the number of data
# directories at 92 and the certificate table's entry (its file offset and
# size), the fifth directory, at 128. The section table follows the optional
# header, 40 bytes a section, each with its size in the file at 16 and its
# place in the file at 20.
DOS_HEADER_SIZE, PE_HEADER_POINTER, PE_SIGNATURE = 0x40, 0x3C, b"PE\0\0"
SECTION_COUNT_AT, OPTIONAL_HEADER_SIZE_AT, OPTIONAL_HEADER_AT, PE32_MAGIC = 4 + 2, 4 + 16, 4 + 20, 0x10B
HEADERS_SIZE_AT, CHECKSUM_AT, DIRECTORY_COUNT_AT, CERTIFICATE_DIRECTORY = 60, 64, 92, 4
CERTIFICATE_ENTRY_AT, CERTIFICATE_ENTRY_SIZE = 96 + 8 * CERTIFICATE_DIRECTORY, 8
SECTION_SIZE, RAW_SIZE_AT, RAW_AT = 40, 16, 20
# The reader takes the headers from the file's first bytes, as far as this,
# before it reads the rest: the PE headers and the section table lie there.
HEADERS_LIMIT = 4096
# Signing appends its certificate table at a multiple of 8 bytes.
FILE_ALIGNMENT = 8
CHUNK = 1 << 20


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def optional_header(headers):
    """Where the optional header begins; ValueError if the headers say otherwise than a 32-bit image's with a
    certificate table's entry."""
    if len(headers) < DOS_HEADER_SIZE:
        raise ValueError("shorter than a DOS header")
    pe = u32(headers, PE_HEADER_POINTER)
    optional = pe + OPTIONAL_HEADER_AT
    entry_end = CERTIFICATE_ENTRY_AT + CERTIFICATE_ENTRY_SIZE
    if (pe < DOS_HEADER_SIZE or optional + entry_end > len(headers) or headers[pe:pe + 4] != PE_SIGNATURE
            or u16(headers, pe + OPTIONAL_HEADER_SIZE_AT) < entry_end or u16(headers, optional) != PE32_MAGIC
            or u32(headers, optional + DIRECTORY_COUNT_AT) <= CERTIFICATE_DIRECTORY):
        raise ValueError("not a 32-bit PE image with a certificate table's entry")
    return optional


def image_end(headers):
    """Where the image ends in the file: the end of the section that ends last, or of the headers."""
    optional = optional_header(headers)
    pe = optional - OPTIONAL_HEADER_AT
    sections = optional + u16(headers, pe + OPTIONAL_HEADER_SIZE_AT)
    count = u16(headers, pe + SECTION_COUNT_AT)
    if sections + count * SECTION_SIZE > len(headers):
        raise ValueError("a section table past the headers")
    end = u32(headers, optional + HEADERS_SIZE_AT)
    for at in range(sections, sections + count * SECTION_SIZE, SECTION_SIZE):
        if u32(headers, at + RAW_SIZE_AT):
            end = max(end, u32(headers, at + RAW_AT) + u32(headers, at + RAW_SIZE_AT))
    return end


def sealed_parts(headers, size):
    """The (start, end) spans the seal leaves out, in file order, where the image ends as the seal says and
    where the sealed bytes end (the certificate table, or the file's end), from the file's first bytes
    (headers) and its size, as the reader takes them; ValueError where it would refuse them."""
    optional = optional_header(headers)
    checksum, entry = optional + CHECKSUM_AT, optional + CERTIFICATE_ENTRY_AT
    spans = [(SEAL_AT, SEAL_AT + SEAL_SIZE), (checksum, checksum + 4), (entry, entry + CERTIFICATE_ENTRY_SIZE)]
    end, sealed_end = u32(headers, IMAGE_END_AT), size
    table_at, table_size = u32(headers, entry), u32(headers, entry + 4)
    if table_size:
        if table_at < end or table_at + table_size != size:
            raise ValueError("a certificate table that is not the file's last bytes, after the image")
        sealed_end = table_at
    if not entry + CERTIFICATE_ENTRY_SIZE <= end <= sealed_end:
        raise ValueError("an image shorter than its headers, or past the file's end")
    return spans, end, sealed_end


def crc_of(f, start, end, crc=0, spans=()):
    """The CRC-32 of the file's bytes from start to end outside the spans, continued from crc."""
    at = start
    for span_start, span_end in list(spans) + [(end, end)]:
        f.seek(at)
        while at < span_start:
            chunk = f.read(min(CHUNK, span_start - at))
            if not chunk:
                raise ValueError("the file ends early")
            crc = zlib.crc32(chunk, crc)
            at += len(chunk)
        at = span_end
    return crc


def pe_checksum(f, size, field):
    """The PE checksum: the 16-bit words summed with their carries folded back in, the field as 0, plus the
    file's length. Each chunk is an even number of bytes, so every word lies in one."""
    total = 0
    f.seek(0)
    for at in range(0, size, CHUNK):
        chunk = bytearray(f.read(CHUNK))
        if at <= field < at + len(chunk):
            chunk[field - at:field - at + 4] = bytes(4)
        words = array.array("H", bytes(chunk) + bytes(len(chunk) % 2))
        if sys.byteorder != "little":
            words.byteswap()
        total += sum(words)
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + size


def seal_file(f):
    """Seals the file (open for reading and writing) in place, its PE checksum made right again."""
    size = f.seek(0, 2)
    f.seek(0)
    end = image_end(f.read(HEADERS_LIMIT))
    f.seek(IMAGE_END_AT)
    f.write(struct.pack("<I", end))
    f.seek(0)
    spans, end, sealed_end = sealed_parts(f.read(HEADERS_LIMIT), size)
    image = crc_of(f, 0, end, spans=spans)
    whole = crc_of(f, end, sealed_end, image)
    f.seek(SEAL_AT)
    f.write(struct.pack("<II", image, whole))
    checksum = spans[1][0]
    value = pe_checksum(f, size, checksum)
    f.seek(checksum)
    f.write(struct.pack("<I", value))


def place_payload(f, stored):
    """Puts the stored payload (a file open for reading) after the image of f, in place of what followed it,
    and pads the file to the certificate table's alignment."""
    f.seek(0)
    end = image_end(f.read(HEADERS_LIMIT))
    f.truncate(end)
    f.seek(end)
    shutil.copyfileobj(stored, f, CHUNK)
    f.write(bytes(-f.tell() % FILE_ALIGNMENT))


def seal(image):
    """Seals an image held whole in memory (a bytearray) in place."""
    with io.BytesIO(image) as f:
        seal_file(f)
        image[:] = f.getvalue()


def format_header():
    signature, = struct.unpack("<I", PE_SIGNATURE)
    return "\n".join([
        "// Made by tools/formats/seal_installer.py --format: where the seal and the image's end lie,",
        "// and the PE header fields that place the bytes the seal leaves out. Not to be edited.",
        "#pragma once", "#include <stdint.h>", "",
        f"constexpr uint32_t SealOffset = 0x{SEAL_AT:X}, SealSize = {SEAL_SIZE}, ImageEndAt = 0x{IMAGE_END_AT:X};",
        f"constexpr uint32_t DosHeaderSize = 0x{DOS_HEADER_SIZE:X}, PeHeaderPointer = 0x{PE_HEADER_POINTER:X}, "
        f'PeSignature = 0x{signature:08X}u /* "PE\\0\\0" */;',
        f"constexpr uint32_t OptionalHeaderSizeAt = {OPTIONAL_HEADER_SIZE_AT}, OptionalHeaderAt = {OPTIONAL_HEADER_AT}, "
        f"Pe32Magic = 0x{PE32_MAGIC:X};",
        f"constexpr uint32_t ChecksumAt = {CHECKSUM_AT}, DirectoryCountAt = {DIRECTORY_COUNT_AT}, "
        f"CertificateDirectory = {CERTIFICATE_DIRECTORY};",
        f"constexpr uint32_t CertificateEntryAt = {CERTIFICATE_ENTRY_AT}, CertificateEntrySize = {CERTIFICATE_ENTRY_SIZE};",
        f"constexpr uint32_t HeadersLimit = {HEADERS_LIMIT}, FileAlignment = {FILE_ALIGNMENT};",
        ""])


def main():
    if sys.argv[1:2] == ["--format"] and len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as out:
            out.write(format_header())
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, stored = sys.argv[1:]
    try:
        with open(path, "r+b") as f, open(stored, "rb") as payload:
            place_payload(f, payload)
            seal_file(f)
    except (OSError, ValueError, struct.error) as error:
        sys.exit(f"seal_installer: {path}: {error}")


if __name__ == "__main__":
    main()
