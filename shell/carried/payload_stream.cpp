#include "shell/carried/payload_stream.h"

#include <windows.h>

#include "shell/carried/crc32.h"
#include "shell/carried/file_seal.h"
#include "shell/process.h"

namespace {

struct StoredStream {
    OwnFileRest rest;
    uint8_t header[PackedHeaderSize];
    PackedBlock block;
};

StoredStream stored;

// The file is read this much at a time: a disk's reads of this size go at
// its full speed, and the buffer stays small.
constexpr uint32_t InputSize = 256 << 10;

uint32_t Smaller(uint64_t a, uint32_t b) { return a < b ? (uint32_t)a : b; }

}  // namespace

bool OpenPayloadStream(const OwnFileRest& rest) {
    stored.rest = rest;
    uint64_t streamAt = (uint64_t)rest.at + PackedHeaderSize;
    if (streamAt > rest.end || ReadOwnFile(rest.at, stored.header, PackedHeaderSize) ||
        !ReadPackedHeader(stored.header, &stored.block))
        return false;
    uint64_t end = streamAt + stored.block.streamSize;
    return end + (FileAlignment - end % FileAlignment) % FileAlignment == rest.end;
}

const PackedBlock& StoredPayload() { return stored.block; }

PayloadPieces::PayloadPieces() {
    const PackedBlock& block = stored.block;
    uint64_t streamAt = (uint64_t)stored.rest.at + PackedHeaderSize;
    inputSize_ = Smaller(stored.rest.end - streamAt, InputSize);
    window_ = (uint8_t*)AllocateBlock(block.windowSize);
    input_ = (uint8_t*)AllocateBlock(inputSize_);
    work_ = AllocateBlock(block.workSize);
    readAt_ = streamAt;
    inputAt_ = inputEnd_ = streamTaken_ = 0;
    seal_ = Crc32(stored.header, PackedHeaderSize, stored.rest.imageSeal);
    // The properties were read with the header: they hold the model.
    StartExpansion(block, window_, block.windowSize, work_);
}

PayloadPieces::~PayloadPieces() {
    ReleaseBlock(window_);
    ReleaseBlock(input_);
    ReleaseBlock(work_);
}

uint32_t PayloadPieces::Read() {
    inputEnd_ = Smaller(stored.rest.end - readAt_, inputSize_);
    if (uint32_t error = ReadOwnFile(readAt_, input_, inputEnd_)) return error;
    seal_ = Crc32(input_, inputEnd_, seal_);
    readAt_ += inputEnd_;
    inputAt_ = 0;
    return 0;
}

uint32_t PayloadPieces::Next(ExpandedBlock* piece) {
    const PackedBlock& block = stored.block;
    const uint64_t end = stored.rest.end;
    // A piece ends at the window's end, where the next begins again at its start.
    uint32_t given = ExpandedSoFar(work_), window = block.windowSize;
    uint32_t size = Smaller(block.expandedSize - given, PayloadPieceSize);
    if (window && window - given % window < size) size = window - given % window;
    *piece = {window_ + (window ? given % window : 0), 0};
    for (;;) {
        if (inputAt_ == inputEnd_ && readAt_ < end)
            if (uint32_t error = Read()) return error;
        // The stream's bytes alone; the padding after them is only sealed.
        uint32_t available = Smaller(block.streamSize - streamTaken_, inputEnd_ - inputAt_), taken;
        ExpandedBlock step;
        if (!ExpandOn(block, work_, input_ + inputAt_, available, given + size, &taken, &step))
            return ERROR_FILE_CORRUPT;
        inputAt_ += taken;
        streamTaken_ += taken;
        piece->size += step.size;
        if (piece->size == size && given + size < block.expandedSize) return 0;
        // No way on: the stream has ended, or ends short.
        if (!taken && !step.size) break;
    }
    while (readAt_ < end)
        if (uint32_t error = Read()) return error;
    return ExpansionWhole(block, work_) && seal_ == stored.rest.wholeSeal ? 0 : ERROR_FILE_CORRUPT;
}
