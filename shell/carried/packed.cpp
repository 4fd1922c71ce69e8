#include "shell/carried/packed.h"

#include <LzmaDec.h>

#include "shell/carried/crc32.h"
#include "shell/little_endian.h"

namespace {

static_assert(PackedPropertiesSize == LZMA_PROPS_SIZE, "the packer stores the properties the SDK reads");

// What an expansion keeps between its parts, at the start of the caller's
// work space; the decoder's probability model follows it.
struct Expansion {
    CLzmaDec decoder;
    uint32_t read;  // stream bytes taken
};
constexpr uint32_t ModelAt = (sizeof(Expansion) + 7) / 8 * 8;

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
// its allocation asks for it, and the decoder keeps where it lies. Asked with
// no space, it gives the size; with space, whether the model is there.
uint32_t PlaceModel(CLzmaDec* decoder, const uint8_t* properties, void* model, size_t size) {
    ModelSpace space = Space(model, size);
    LzmaDec_Construct(decoder);
    SRes placed = LzmaDec_AllocateProbs(decoder, properties, LZMA_PROPS_SIZE, &space.calls);
    return model ? placed == SZ_OK : (uint32_t)space.size;
}

}  // namespace

bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block) {
    if (size < PackedHeaderSize) return false;
    block->expandedSize = LoadU32(stored + PackedExpandedSizeAt);
    block->expandedCrc = LoadU32(stored + PackedExpandedCrcAt);
    block->streamSize = LoadU32(stored + PackedStreamSizeAt);
    block->properties = stored + PackedPropertiesAt;
    block->stream = stored + PackedHeaderSize;
    CLzmaDec probe;
    uint32_t model = PlaceModel(&probe, block->properties, nullptr, 0);
    block->workSize = model ? ModelAt + model : 0;
    return block->streamSize == size - PackedHeaderSize && block->workSize;
}

bool StartExpansion(const PackedBlock& block, uint8_t* out, void* work) {
    auto* e = (Expansion*)work;
    if (!PlaceModel(&e->decoder, block.properties, (uint8_t*)work + ModelAt, block.workSize - ModelAt))
        return false;
    e->decoder.dic = out;
    e->decoder.dicBufSize = block.expandedSize;
    LzmaDec_Init(&e->decoder);
    e->read = 0;
    return true;
}

bool ExpandThrough(const PackedBlock& block, void* work, uint32_t size) {
    auto* e = (Expansion*)work;
    bool last = size == block.expandedSize;
    if (!last && size <= e->decoder.dicPos) return true;
    SizeT read = block.streamSize - e->read;
    ELzmaStatus status;
    SRes result = LzmaDec_DecodeToDic(&e->decoder, size, block.stream + e->read, &read,
                                      last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    e->read += (uint32_t)read;
    if (result != SZ_OK || e->decoder.dicPos != size) return false;
    return !last || (status == LZMA_STATUS_FINISHED_WITH_MARK && e->read == block.streamSize &&
                     Crc32(e->decoder.dic, size) == block.expandedCrc);
}
