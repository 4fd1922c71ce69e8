// The seal the build puts on the installer's own file (tools/formats/seal_installer.py),
// so that start-up finds a changed byte anywhere in it: the CRC-32 of every
// byte but the seal itself and those that signing changes, which the
// Authenticode hash leaves out too (the PE checksum, the certificate table's
// directory entry, the certificate table). A signed installer keeps its seal,
// in the DOS header's reserved words (e_res2), which no loader reads. The
// sealer gives where it lies and the PE fields that place the rest
// (seal_format.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "seal_format.h"

struct FileSpan {
    uint32_t start, end;
};

// The spans the seal leaves out, in file order: the seal, the checksum, the
// certificate table's entry and, in a signed file, the table.
struct UnsealedSpans {
    FileSpan spans[4];
    uint32_t count;
};

// Reads the PE headers of a whole file for the spans the seal leaves out;
// false if they are cut, are not those of a 32-bit image, or place a
// certificate table over the headers or past the end of the file.
bool FindUnsealedSpans(const uint8_t* file, uint32_t size, UnsealedSpans* out);

// The CRC-32 of the file's bytes outside those spans.
uint32_t SealOf(const uint8_t* file, uint32_t size, const UnsealedSpans& unsealed);

// Whether the headers read and the file holds the seal of its own bytes.
bool FileSealHolds(const uint8_t* file, uint32_t size);
