#include "shell/carried/packed.h"

#include <LzmaDec.h>
#include <string.h>

#include "shell/carried/crc32.h"
#include "shell/little_endian.h"

namespace {

static_assert(PackedPropertiesSize == LZMA_PROPS_SIZE, "the packer stores the properties the SDK reads");

// What an expansion keeps between its steps, at the start of the caller's
// work space; the decoder's probability model follows it.
struct Expansion {
    CLzmaDec decoder;
    ELzmaStatus status;
    uint32_t taken;  // stream bytes
    uint32_t given;  // bytes out
    uint32_t crc;    // of those
};
constexpr uint32_t ModelAt = (sizeof(Expansion) + 7) / 8 * 8;

// The decoder's one allocation, its probability model: the space the caller
// gave, or, asked only for its size, a place of no room, which the decoder
// only keeps.
struct ModelSpace {
    ISzAlloc calls;
    void* bytes;
    size_t size;
};

void* TakeModelSpace(void* self, size_t size) {
    auto* space = (ModelSpace*)self;
    if (space->bytes) return size <= space->size ? space->bytes : nullptr;
    space->size = size;
    return space;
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
// no space, it gives the size, 0 for properties the decoder refuses, the
// decoder then holding them read; with space, whether the model is there.
uint32_t PlaceModel(CLzmaDec* decoder, const uint8_t* properties, void* model, size_t size) {
    ModelSpace space = Space(model, size);
    LzmaDec_Construct(decoder);
    SRes placed = LzmaDec_AllocateProbs(decoder, properties, LZMA_PROPS_SIZE, &space.calls);
    return model ? placed == SZ_OK : (uint32_t)space.size;
}

}  // namespace

bool ReadPackedHeader(const uint8_t* header, PackedBlock* block) {
    block->expandedSize = LoadU32(header + PackedExpandedSizeAt);
    block->expandedCrc = LoadU32(header + PackedExpandedCrcAt);
    block->streamSize = LoadU32(header + PackedStreamSizeAt);
    memcpy(block->properties, header + PackedPropertiesAt, PackedPropertiesSize);
    CLzmaDec probe;
    uint32_t model = PlaceModel(&probe, block->properties, nullptr, 0);
    if (!model) return false;
    // As far back as the stream reaches, as the decoder reads its properties.
    uint32_t dictionary = probe.prop.dicSize;
    block->windowSize = dictionary < block->expandedSize ? dictionary : block->expandedSize;
    block->workSize = ModelAt + model;
    return true;
}

bool ReadPackedBlock(const uint8_t* stored, size_t size, PackedBlock* block) {
    return size >= PackedHeaderSize && ReadPackedHeader(stored, block) &&
           block->streamSize == size - PackedHeaderSize;
}

bool StartExpansion(const PackedBlock& block, uint8_t* window, uint32_t windowSize, void* work) {
    auto* e = (Expansion*)work;
    if (windowSize < block.windowSize ||
        !PlaceModel(&e->decoder, block.properties, (uint8_t*)work + ModelAt, block.workSize - ModelAt))
        return false;
    e->decoder.dic = window;
    e->decoder.dicBufSize = windowSize;
    LzmaDec_Init(&e->decoder);
    e->status = LZMA_STATUS_NOT_SPECIFIED;
    e->taken = e->given = e->crc = 0;
    return true;
}

bool ExpandOn(const PackedBlock& block, void* work, const uint8_t* in, uint32_t size, uint32_t until,
              uint32_t* taken, ExpandedBlock* piece) {
    auto* e = (Expansion*)work;
    CLzmaDec& d = e->decoder;
    if (until > block.expandedSize) until = block.expandedSize;
    // Past the window's end the output begins again at its start, over
    // bytes the caller has taken.
    if (d.dicPos == d.dicBufSize && e->given < until) d.dicPos = 0;
    SizeT start = d.dicPos, room = d.dicBufSize - start;
    uint32_t wanted = until > e->given ? until - e->given : 0;
    bool last = until == block.expandedSize && wanted <= room;
    SizeT read = size;
    SRes result = LzmaDec_DecodeToDic(&d, start + (wanted < room ? wanted : room), in, &read,
                                      last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &e->status);
    *taken = (uint32_t)read;
    *piece = {d.dic + start, (uint32_t)(d.dicPos - start)};
    e->taken += *taken;
    e->given += piece->size;
    e->crc = Crc32(piece->data, piece->size, e->crc);
    return result == SZ_OK;
}

uint32_t ExpandedSoFar(const void* work) { return ((const Expansion*)work)->given; }

bool ExpansionWhole(const PackedBlock& block, const void* work) {
    const auto* e = (const Expansion*)work;
    return e->given == block.expandedSize && e->status == LZMA_STATUS_FINISHED_WITH_MARK &&
           e->taken == block.streamSize && e->crc == block.expandedCrc;
}

bool ExpandThrough(const PackedBlock& block, const uint8_t* stream, void* work, uint32_t size) {
    const auto* e = (const Expansion*)work;
    if (size < block.expandedSize && size <= e->given) return true;
    uint32_t taken;
    ExpandedBlock piece;
    return ExpandOn(block, work, stream + e->taken, block.streamSize - e->taken, size, &taken, &piece) &&
           e->given == size && (size < block.expandedSize || ExpansionWhole(block, work));
}
