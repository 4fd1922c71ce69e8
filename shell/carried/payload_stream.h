// The payload's stored block, which the build puts after the installer's
// image (tools/formats/seal_installer.py): its header read with the image,
// before the first frame, and its stream read from the held file in pieces,
// each expanded as it is read, in buffers of a few MB; never mapped or held
// whole. It checks out only at its end: the bytes read give the whole file's
// seal, and the expansion its recorded size, CRC and end mark.
#pragma once
#include <stdint.h>

#include "shell/carried/own_file.h"
#include "shell/carried/packed.h"

// Where the block lies, as the seal tells it, and its header.
struct StoredPayloadBlock {
    SealedFile sealed;
    uint8_t header[PackedHeaderSize];
    PackedBlock block;
};

// Reads the header after the image was checked: false if it is not one, or
// the stream it tells of does not end where the sealed bytes do, padded to
// the file's alignment.
bool OpenPayloadStream(const SealedFile& sealed);
// The block as OpenPayloadStream read it; its header, for the sizes and the
// CRC it records.
extern StoredPayloadBlock storedPayload;
inline const PackedBlock& StoredPayload() { return storedPayload.block; }

// The most a piece holds: a payload of up to that many bytes comes in one.
constexpr uint32_t PayloadPieceSize = 512 << 10;

// One expansion of the stream from its start; the buffers go with it.
class PayloadPieces {
public:
    PayloadPieces();
    ~PayloadPieces();
    PayloadPieces(const PayloadPieces&) = delete;
    PayloadPieces& operator=(const PayloadPieces&) = delete;
    // The next piece of expanded bytes, its size 0 once there are no more:
    // 0, ERROR_FILE_CORRUPT when the stream is damaged, or the system's error
    // reading it. The last bytes come only once every check has held.
    uint32_t Next(ExpandedBlock* piece);

private:
    // A copy, which the expansion reaches through the object: no relocation
    // of the image for each use.
    StoredPayloadBlock stored_;
    uint8_t* window_;
    uint8_t* input_;
    void* work_;
    uint32_t readAt_;              // in the file
    uint32_t inputAt_, inputEnd_;  // in the input buffer
    uint32_t streamTaken_;
    uint32_t seal_;  // of every byte read, on from the image's
};
