#include "shell/packed.h"

#include <LzmaDec.h>

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The decoder's one allocation, its probability model, comes from the
// caller's stack: lc + lp of at most 3, as the build stores them, fits.
constexpr size_t ModelBytes = (1846 + (0x300 << 3)) * sizeof(CLzmaProb);

struct ModelSpace {
    ISzAlloc calls;
    alignas(8) uint8_t bytes[ModelBytes];
};

void* TakeModelSpace(void* self, size_t size) {
    return size <= ModelBytes ? ((ModelSpace*)self)->bytes : nullptr;
}

void KeepModelSpace(void*, void*) {}

struct CrcTable {
    uint32_t entries[256];
    constexpr CrcTable() : entries() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

constexpr CrcTable Crc;

}  // namespace

bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block) {
    if (size < PackedHeaderSize) return false;
    block->expandedSize = ReadU32(stored);
    block->expandedCrc = ReadU32(stored + 4);
    block->streamSize = ReadU32(stored + 8);
    block->properties = stored + 12;
    block->stream = stored + PackedHeaderSize;
    return block->streamSize == size - PackedHeaderSize && block->expandedSize <= MaxExpandedSize;
}

bool ExpandPackedBlock(const PackedBlock& block, uint8_t* out) {
    ModelSpace model;
    model.calls = {TakeModelSpace, KeepModelSpace};
    SizeT expanded = block.expandedSize;
    SizeT read = block.streamSize;
    ELzmaStatus status;
    SRes result = LzmaDecode(out, &expanded, block.stream, &read, block.properties, PackedPropertiesSize,
                             LZMA_FINISH_END, &status, &model.calls);
    return result == SZ_OK && status == LZMA_STATUS_FINISHED_WITH_MARK && expanded == block.expandedSize &&
           read == block.streamSize && Crc32(out, expanded) == block.expandedCrc;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) c = Crc.entries[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
