#include "install/payload.h"

#include <windows.h>

#include "shell/carried/crc32.h"
#include "shell/program_window.h"

namespace {

// The record's header as the build writes it for a stored block of this
// size: its two words, little-endian as the machine is.
void RecordHeader(const PackedBlock& stored, uint8_t (&header)[PayloadRecordHeaderSize]) {
    uint32_t words[] = {PayloadRecordLead, stored.expandedSize - PayloadRecordHeaderSize};
    memcpy(header, words, sizeof header);
}

uint32_t NextPiece(FileBytes* bytes, ExpandedBlock* piece) {
    auto* payload = (AppPayload*)bytes;
    const PackedBlock& stored = StoredPayload();
    bool first = !payload->expanded;
    // Between pieces only: a payload of one piece is written as it was, in one call.
    if (!first && payload->expanded < stored.expandedSize) AnswerMeanwhile(InputKept);
    if ((payload->error = payload->pieces.Next(piece))) return payload->error;
    payload->expanded += piece->size;
    if (!first) return 0;
    uint8_t header[PayloadRecordHeaderSize];
    RecordHeader(stored, header);
    if (piece->size < PayloadRecordHeaderSize || memcmp(piece->data, header, sizeof header))
        return payload->error = ERROR_FILE_CORRUPT;
    piece->data += PayloadRecordHeaderSize;
    piece->size -= PayloadRecordHeaderSize;
    return 0;
}

}  // namespace

AppPayload::AppPayload() : FileBytes{NextPiece}, expanded(0), error(0) {}

bool FileHoldsPayload(const char* path) {
    const PackedBlock& stored = StoredPayload();
    uint8_t header[PayloadRecordHeaderSize];
    RecordHeader(stored, header);
    return FileHolds(path, stored.expandedSize - PayloadRecordHeaderSize, stored.expandedCrc,
                     Crc32(header, sizeof header));
}
