// The seal the build puts on the installer's own file (tools/formats/seal_installer.py),
// so that a changed byte anywhere in it is found before it counts: the CRC-32
// of every byte but the seal itself and those that signing changes, which the
// Authenticode hash leaves out too (the PE checksum, the certificate table's
// directory entry, the certificate table), once of the image alone and once
// of the whole file. The image, what the loader maps, is checked before the
// first frame; the payload's stored block, which follows it, is checked as it
// is read, the CRC of the whole file reckoned on from the image's. A signed
// installer keeps its seal, in the DOS header's reserved words (e_res2),
// which no loader reads. The sealer gives where it lies and the PE fields that
// place the rest (seal_format.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "seal_format.h"

struct FileSpan {
    uint32_t start, end;
};

// The file as its headers and its seal lay it out.
struct SealedFile {
    // What the seal leaves out in the headers, in file order: the seal, the
    // checksum and the certificate table's entry.
    FileSpan unsealed[3];
    uint32_t imageEnd;   // where the data the loader does not map begins
    uint32_t sealedEnd;  // where the sealed bytes end: the certificate table, or the file's end
    // The seal's words as the headers hold them: the CRC-32 of the image,
    // from which the whole file's goes on, and of the whole file.
    uint32_t imageSeal, wholeSeal;
};

// Reads the PE headers from the file's first bytes (headersSize of them:
// HeadersLimit, or the whole file where it is shorter) for the file's size,
// and where the image ends as the seal says; false if they are cut, are not
// those of a 32-bit image, place the image's end inside the headers or past
// the file's end, or place a certificate table anywhere but after the image,
// as the file's last bytes. The seal's words then tell whether the place
// of the image's end, sealed with the rest, was the build's.
bool ReadSealedFile(const uint8_t* headers, uint32_t headersSize, uint32_t fileSize, SealedFile* out);

// The CRC-32 of the image's bytes outside the spans, which holds the seal's
// first word.
uint32_t ImageSeal(const uint8_t* image, const SealedFile& file);
