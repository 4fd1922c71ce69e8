#include "shell/packed.h"

#include <LzmaDec.h>

#include "shell/little_endian.h"

namespace {

static_assert(PackedPropertiesSize == LZMA_PROPS_SIZE, "the packer stores the properties the SDK reads");

// The decoder's one allocation, its probability model: the space the caller
// gave, or, asked only for its size, nothing.
struct ModelSpace {
    ISzAlloc calls;
    void* bytes;
    size_t size;
};

void* TakeModelSpace(void* self, size_t size) {
    auto* space = (ModelSpace*)self;
    if (!space->bytes) space->size = size;
    return size <= space->size ? space->bytes : nullptr;
}

void KeepModelSpace(void*, void*) {}

ModelSpace Space(void* bytes, size_t size) {
    ModelSpace space;
    space.calls.Alloc = TakeModelSpace;
    space.calls.Free = KeepModelSpace;
    space.bytes = bytes;
    space.size = size;
    return space;
}

// The model's size follows from lc and lp by a rule the SDK keeps to itself;
// its allocation asks for it.
uint32_t ModelSize(const uint8_t* properties) {
    ModelSpace probe = Space(nullptr, 0);
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    LzmaDec_AllocateProbs(&decoder, properties, LZMA_PROPS_SIZE, &probe.calls);
    return (uint32_t)probe.size;
}

// Eight bytes a step ("slicing by 8"): 0.5 ms for the 1.2 MB layout under
// Wine, where a byte a step took 2.5 ms. The tables are built at the first
// call rather than stored, which would add 8 KB to the file.
struct CrcTables {
    bool built;
    uint32_t entries[8][256];
};

CrcTables crc;

const CrcTables& BuiltCrcTables() {
    if (crc.built) return crc;
    auto& t = crc.entries;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (int n = 1; n < 8; n++)
        for (int i = 0; i < 256; i++) t[n][i] = t[n - 1][i] >> 8 ^ t[0][t[n - 1][i] & 0xFF];
    crc.built = true;
    return crc;
}

}  // namespace

bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block) {
    if (size < PackedHeaderSize) return false;
    block->expandedSize = LoadU32(stored + PackedExpandedSizeAt);
    block->expandedCrc = LoadU32(stored + PackedExpandedCrcAt);
    block->streamSize = LoadU32(stored + PackedStreamSizeAt);
    block->properties = stored + PackedPropertiesAt;
    block->stream = stored + PackedHeaderSize;
    block->modelSize = ModelSize(block->properties);
    return block->streamSize == size - PackedHeaderSize && block->modelSize;
}

bool ExpandPackedBlock(const PackedBlock& block, uint8_t* out, void* model) {
    ModelSpace space = Space(model, block.modelSize);
    SizeT expanded = block.expandedSize;
    SizeT read = block.streamSize;
    ELzmaStatus status;
    SRes result = LzmaDecode(out, &expanded, block.stream, &read, block.properties, LZMA_PROPS_SIZE,
                             LZMA_FINISH_END, &status, &space.calls);
    return result == SZ_OK && status == LZMA_STATUS_FINISHED_WITH_MARK && expanded == block.expandedSize &&
           read == block.streamSize && Crc32(out, expanded) == block.expandedCrc;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    const auto& t = BuiltCrcTables().entries;
    uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        uint32_t low = c ^ LoadU32(data), high = LoadU32(data + 4);
        c = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][high >> 8 & 0xFF] ^ t[1][high >> 16 & 0xFF] ^ t[0][high >> 24];
    }
    for (; size; size--) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}
