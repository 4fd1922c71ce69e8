// A block the build stored compressed (tools/formats/pack_block.py writes it; the
// fields' places come from there, packed_format.h).
//
// Stored block, little-endian: the expanded size, the CRC-32 of the expanded
// bytes, the stream's size, the LZMA properties (the SDK's LZMA_PROPS_SIZE
// bytes: lc + 9 * (lp + 5 * pb), then the dictionary size as a u32), and the
// raw LZMA stream, ending in its end mark, to the block's end. The recorded
// size and CRC find a damaged or cut installer before anything is built
// from it.
//
// An expansion keeps its output in a window as far back as the stream may
// reach: the dictionary, or the whole output where that is smaller. The
// layout's window is its whole output, read where it lies; the payload's is
// its dictionary, whose bytes the caller writes out before the expansion
// goes on past them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "packed_format.h"

struct PackedBlock {
    uint32_t expandedSize;
    uint32_t expandedCrc;
    uint32_t streamSize;
    uint8_t properties[PackedPropertiesSize];
    uint32_t windowSize;
    // What an expansion keeps until it ends: the decoder's state and its
    // probability model, as the LZMA SDK reckons it.
    uint32_t workSize;
};

// Reads a stored block's header, its first PackedHeaderSize bytes; false if
// its properties are refused by the decoder. The sizes are the build's: the
// file is checked before the block is read, so a size the heap refuses is a
// refusal, not damage.
bool ReadPackedHeader(const uint8_t* header, PackedBlock* block);
// Reads the header of a whole stored block; false also if it is cut or has
// bytes left over.
bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block);

// Bytes an expansion gave, in its window.
struct ExpandedBlock {
    const uint8_t* data;
    uint32_t size;
};

// Starts expanding the block into window, windowSize bytes (at least
// block.windowSize), keeping what the expansion needs in work,
// block.workSize bytes, until it has ended; false if they do not hold it.
bool StartExpansion(const PackedBlock& block, uint8_t* window, uint32_t windowSize, void* work);

// Expands on from the stream's next bytes, in (size of them), until until
// bytes have come out in all (at most the expanded size) or the window's
// end, where the next step begins again at the window's start; taken tells
// how many of the bytes it took. False if the stream is damaged before. Out
// at the expanded size, it reads the end mark as far as the bytes go.
bool ExpandOn(const PackedBlock& block, void* work, const uint8_t* in, uint32_t size, uint32_t until,
              uint32_t* taken, ExpandedBlock* piece);
// The bytes out so far.
uint32_t ExpandedSoFar(const void* work);
// Whether the expansion has ended as the block records it: every byte out
// with the recorded CRC, and the stream read to its end mark, which ends
// the stream.
bool ExpansionWhole(const PackedBlock& block, const void* work);

// Expands a block whose stream lies whole in memory until the first size
// bytes of its window are there (none when they are already), size at most
// the expanded size; false if the stream is damaged before. The last part is
// expanded with size the expanded size: true only if the expansion is then
// whole.
bool ExpandThrough(const PackedBlock& block, const uint8_t* stream, void* work, uint32_t size);
