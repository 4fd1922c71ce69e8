#include "shell/carried/payload_stream.h"

#include <windows.h>

#include "shell/carried/crc32.h"
#include "shell/carried/file_seal.h"
#include "shell/process.h"

StoredPayloadBlock storedPayload;

namespace {

// The file is read this much at a time: a disk's reads of this size go at
// its full speed, and the buffer stays small.
constexpr uint32_t InputSize = 256 << 10;

}  // namespace

bool OpenPayloadStream(const SealedFile& sealed) {
    storedPayload.sealed = sealed;
    uint32_t at = sealed.imageEnd, end = sealed.sealedEnd;
    if (end - at < PackedHeaderSize || ReadOwnFile(at, storedPayload.header, PackedHeaderSize) ||
        !ReadPackedHeader(storedPayload.header, &storedPayload.block))
        return false;
    // The stream, then the padding to the alignment, where the sealed bytes end.
    uint32_t left = end - at - PackedHeaderSize, stream = storedPayload.block.streamSize;
    return storedPayload.block.expandedSize >= PayloadRecordHeaderSize && left >= stream &&
           left - stream < FileAlignment && end % FileAlignment == 0;
}

PayloadPieces::PayloadPieces()
    : stored_(storedPayload),
      window_((uint8_t*)AllocateBlock(stored_.block.windowSize)),
      input_((uint8_t*)AllocateBlock(InputSize)),
      work_(AllocateBlock(stored_.block.workSize)),
      readAt_(stored_.sealed.imageEnd + PackedHeaderSize),
      inputAt_(0),
      inputEnd_(0),
      streamTaken_(0),
      seal_(Crc32(stored_.header, PackedHeaderSize, stored_.sealed.imageSeal)) {
    // The properties were read with the header: they hold the model.
    StartExpansion(stored_.block, window_, stored_.block.windowSize, work_);
}

PayloadPieces::~PayloadPieces() {
    ReleaseBlock(window_);
    ReleaseBlock(input_);
    ReleaseBlock(work_);
}

uint32_t PayloadPieces::Next(ExpandedBlock* piece) {
    const PackedBlock& block = stored_.block;
    const uint32_t end = stored_.sealed.sealedEnd;
    // A piece ends at the window's end, where the next begins again at its start.
    uint32_t given = ExpandedSoFar(work_), window = block.windowSize, at = given % window;
    uint32_t size = block.expandedSize - given;
    if (size > PayloadPieceSize) size = PayloadPieceSize;
    if (size > window - at) size = window - at;
    *piece = {window_ + at, 0};
    for (;;) {
        if (inputAt_ == inputEnd_ && readAt_ < end) {
            inputEnd_ = end - readAt_ < InputSize ? end - readAt_ : InputSize;
            if (uint32_t error = ReadOwnFile(readAt_, input_, inputEnd_)) return error;
            seal_ = Crc32(input_, inputEnd_, seal_);
            readAt_ += inputEnd_;
            inputAt_ = 0;
        }
        // The stream's bytes alone; the padding after them is only sealed.
        uint32_t available = inputEnd_ - inputAt_, left = block.streamSize - streamTaken_, taken;
        ExpandedBlock step;
        if (!ExpandOn(block, work_, input_ + inputAt_, available < left ? available : left, given + size,
                      &taken, &step))
            return ERROR_FILE_CORRUPT;
        inputAt_ += taken;
        streamTaken_ += taken;
        piece->size += step.size;
        if (piece->size == size && given + size < block.expandedSize) return 0;
        // No way on: the stream has ended, or ends short. What is left of
        // the file is read for the seal alone.
        if (!taken && !step.size) {
            if (readAt_ == end) break;
            inputAt_ = inputEnd_;
        }
    }
    return ExpansionWhole(block, work_) && seal_ == stored_.sealed.wholeSeal ? 0 : ERROR_FILE_CORRUPT;
}
