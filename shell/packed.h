// A block the build stored compressed (tools/pack_block.py). The header
// records the expanded size and the CRC-32 of the expanded bytes, so a
// damaged or cut installer is found before anything is built from it.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint32_t PackedHeaderSize = 17, PackedPropertiesSize = 5;

struct PackedBlock {
    uint32_t expandedSize;
    uint32_t expandedCrc;
    const uint8_t* properties;
    const uint8_t* stream;
    uint32_t streamSize;
};

// Reads the header of a whole stored block; false if it is cut or has bytes
// left over. The expanded size is the build's: the whole file is checked
// before any block is read, so a size the heap refuses is a refusal, not damage.
bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block);

// Expands into out, which holds exactly block.expandedSize bytes; true only
// if the stream ends with its end mark exactly there, every stream byte
// read, and the bytes have the recorded CRC.
bool ExpandPackedBlock(const PackedBlock& block, uint8_t* out);

// The CRC-32 of data, or of earlier bytes whose CRC-32 was crc followed by data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
