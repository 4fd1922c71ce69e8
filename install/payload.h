// The carried application executable, as a byte-block record whose header
// the packer gives (packed_format.h), stored compressed after the
// installer's image (shell/carried/payload_stream.h) and expanded only as it
// is written: the installer never holds it whole.
#pragma once
#include <stdint.h>

#include "install/operations.h"
#include "shell/carried/payload_stream.h"

// The record's bytes, after its header, for WriteBytesToFile: expanded in
// pieces as they are written, the window answering between them. error
// tells why they could not all be had: ERROR_FILE_CORRUPT where the stream
// is damaged, its record's header included, else the system's error
// reading the installer's file.
struct AppPayload : FileBytes {
    AppPayload() : FileBytes{NextPiece}, expanded(0), error(0) {}
    static uint32_t NextPiece(FileBytes* bytes, ExpandedBlock* piece);
    PayloadPieces pieces;
    uint32_t expanded;  // bytes of the record so far
    uint32_t error;
};

// Whether the file at path holds the record's bytes, as another run of the
// installer may have left it: their count and CRC-32 as the stored block's
// header tells them, the file read in pieces, the window answering between
// them.
bool FileHoldsPayload(const char* path);
