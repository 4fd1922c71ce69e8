// A block the build stored compressed (tools/formats/pack_block.py writes it; the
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
    // What an expansion keeps until it ends: the decoder's state and its
    // probability model, as the LZMA SDK reckons it.
    uint32_t workSize;
};

// Reads the header of a whole stored block; false if it is cut, has bytes
// left over or has properties the decoder refuses. The expanded size is the
// build's: the whole file is checked before any block is read, so a size the
// heap refuses is a refusal, not damage.
bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block);

// Starts expanding the block into out, which holds exactly
// block.expandedSize bytes, keeping what the expansion needs in work,
// block.workSize bytes, until it has ended; false if they do not hold it.
bool StartExpansion(const PackedBlock& block, uint8_t* out, void* work);

// Expands on until the first size bytes of out are there (none when they
// are already), size at most the expanded size; false if the stream is
// damaged before. The last part is expanded with size the expanded size:
// true only if the stream ends with its end mark exactly there, every stream
// byte read, and the bytes have the recorded CRC.
bool ExpandThrough(const PackedBlock& block, void* work, uint32_t size);
