#include "install/payload.h"

#include <windows.h>

#include "shell/carried/crc32.h"
#include "shell/process.h"
#include "shell/program_window.h"
#include "shell/scope.h"

uint32_t AppPayload::NextPiece(FileBytes* bytes, ExpandedBlock* piece) {
    auto* payload = (AppPayload*)bytes;
    uint32_t before = payload->expanded;
    // Between pieces only: a payload of one piece is written as it was, in one call.
    if (before && before < StoredPayload().expandedSize) AnswerMeanwhile(InputKept);
    if ((payload->error = payload->pieces.Next(piece))) return payload->error;
    payload->expanded += piece->size;
    // The record's header goes with the rest into the CRC, which holds only
    // for the header the build wrote; the file takes the bytes after it.
    if (!before) {
        piece->data += PayloadRecordHeaderSize;
        piece->size -= PayloadRecordHeaderSize;
    }
    return 0;
}

bool FileHoldsPayload(const char* path) {
    KernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    // The record's header as the build writes it, its words little-endian as
    // the machine is, then the file's bytes a piece at a time: a disk file
    // gives all it has, and a longer file more than the record.
    const PackedBlock& stored = StoredPayload();
    const uint32_t header[] = {PayloadRecordLead, stored.expandedSize - PayloadRecordHeaderSize};
    uint32_t crc = Crc32((const uint8_t*)header, sizeof header), size = sizeof header;
    HeapBlock piece((uint8_t*)AllocateBlock(PayloadPieceSize));
    for (DWORD got = PayloadPieceSize; got == PayloadPieceSize && size <= stored.expandedSize;) {
        if (size > sizeof header) AnswerMeanwhile(InputKept);
        if (!ReadFile(file, piece, PayloadPieceSize, &got, nullptr)) return false;
        crc = Crc32(piece, got, crc);
        size += got;
    }
    return size == stored.expandedSize && crc == stored.expandedCrc;
}
