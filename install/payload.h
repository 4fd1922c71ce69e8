// The carried application executable, as a byte-block record, whose header
// the packer gives (packed_format.h).
#pragma once
#include <stdint.h>

#include "packed_format.h"
#include "shell/carried/blocks.h"

struct ByteBlock {
    uint32_t lead;   // PayloadRecordLead in every record
    uint32_t count;  // the bytes follow the record header directly
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};
static_assert(sizeof(ByteBlock) == PayloadRecordHeaderSize, "the record's header as the packer writes it");

// Expanded and checked whole before any input (a windowed run does it right
// after its first frame); the build made the record (tools/formats/pack_block.py
// --record).
inline const ByteBlock& AppPayload() { return *(const ByteBlock*)CarriedBytes(CarriedPayload).data; }
