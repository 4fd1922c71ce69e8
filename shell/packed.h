// A block the build stored compressed (tools/pack_block.py writes it; the
// fields' places come from there, packed_format.h).
//
// Stored block, little-endian: the expanded size, the CRC-32 of the expanded
// bytes, the stream's size, the LZMA properties (the SDK's LZMA_PROPS_SIZE
// bytes: lc + 9 * (lp + 5 * pb), then the dictionary size as a u32), and the
// raw LZMA stream, ending in its end mark, to the block's end. The recorded
// size and CRC find a damaged or cut installer before anything is built
// from it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "packed_format.h"

struct PackedBlock {
    uint32_t expandedSize;
    uint32_t expandedCrc;
    const uint8_t* properties;
    const uint8_t* stream;
    uint32_t streamSize;
    uint32_t modelSize;  // what the decoder's probability model takes, as the LZMA SDK reckons it
};

// Reads the header of a whole stored block; false if it is cut, has bytes
// left over or has properties the decoder refuses. The expanded size is the
// build's: the whole file is checked before any block is read, so a size the
// heap refuses is a refusal, not damage.
bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block);

// Expands into out, which holds exactly block.expandedSize bytes, with the
// decoder's model in model, block.modelSize bytes; true only if the stream
// ends with its end mark exactly there, every stream byte read, and the
// bytes have the recorded CRC.
bool ExpandPackedBlock(const PackedBlock& block, uint8_t* out, void* model);

// The CRC-32 of data, or of earlier bytes whose CRC-32 was crc followed by data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
