// Any bytes as a stored block: the expansion, in two parts as start-up
// makes it, never writes past the recorded size, and what it gives, also
// when only the CRC was wrong, goes on into the layout reader. A block that
// expands whole so expands the same through a window of its own size, as
// the payload does, in steps and from chunks of the stream that fall
// anywhere, every step inside the window.
#include <stdlib.h>

#include <vector>

#include "fuzz/layout_check.h"
#include "shell/carried/crc32.h"
#include "shell/carried/packed.h"

namespace {

// The header allows any 32-bit size (the installer checks its whole file
// before it reads a block); larger ones expand the same way, only slower,
// and would ask libFuzzer for gigabytes.
constexpr uint32_t MaxFuzzedSize = 4u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackedBlock block;
    if (!ReadPackedBlock(data, size, &block) || block.expandedSize > MaxFuzzedSize) return 0;
    // Exactly the recorded size, on its own, so AddressSanitizer sees a write past it.
    std::vector<uint8_t> out(block.expandedSize), work(block.workSize);
    out.shrink_to_fit();
    work.shrink_to_fit();
    auto expand = [&] {
        uint32_t header = block.expandedSize < LayoutHeaderSize ? block.expandedSize : LayoutHeaderSize;
        const uint8_t* stream = data + PackedHeaderSize;
        return StartExpansion(block, out.data(), block.expandedSize, work.data()) &&
               ExpandThrough(block, stream, work.data(), header) &&
               ExpandThrough(block, stream, work.data(), LayoutFilesAt(out.data(), out.size())) &&
               ExpandThrough(block, stream, work.data(), block.expandedSize);
    };
    if (!expand()) {
        block.expandedCrc = Crc32(out.data(), out.size());
        if (!expand()) return 0;
    }
    CheckLayout(out.data(), out.size());
    std::vector<uint8_t> window(block.windowSize), streamed;
    window.shrink_to_fit();
    if (!StartExpansion(block, window.data(), block.windowSize, work.data())) abort();
    constexpr uint32_t Chunk = 13, Step = 1000;
    for (uint32_t at = 0;;) {
        uint32_t left = block.streamSize - at, taken;
        ExpandedBlock piece;
        if (!ExpandOn(block, work.data(), data + PackedHeaderSize + at, left < Chunk ? left : Chunk,
                      (uint32_t)streamed.size() + Step, &taken, &piece) ||
            piece.data < window.data() || piece.data + piece.size > window.data() + window.size())
            abort();
        streamed.insert(streamed.end(), piece.data, piece.data + piece.size);
        at += taken;
        if (!taken && !piece.size) break;
    }
    if (!ExpansionWhole(block, work.data()) || streamed != out) abort();
    return 0;
}
