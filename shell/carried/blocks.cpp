#include "shell/carried/blocks.h"

#include <windows.h>

#include "shell/carried/own_file.h"
#include "shell/carried/packed.h"
#include "shell/carried/payload_stream.h"
#include "shell/process.h"
#include "shell/stamp.h"

namespace {

struct StoredBlock {
    uint32_t size;
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};

}  // namespace

// blocks.S
extern "C" const StoredBlock* const StoredLayout;

namespace {

struct Carried {
    PackedBlock block;
    uint8_t* bytes;     // the expanded size, in pages of their own
    void* work;         // while the expansion is under way
    uint32_t expanded;  // bytes there so far
};

Carried layout;

// Pages rather than the heap: those of pictures already drawn go back whole.
uint8_t* AllocatePages(uint32_t size) {
    void* pages = VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages) ReportAllocationFailure(size);
    return (uint8_t*)pages;
}

// The layout reached through a pointer rather than by its address each
// time (the compiler would fold it back): the image holds one relocation for
// it, not one for each use.
[[gnu::noipa]] void ExpandLayoutThrough(Carried* c, uint32_t size) {
    if (!c->work) return;
    STAMP('X');
    if (!ExpandThrough(c->block, StoredLayout->bytes() + PackedHeaderSize, c->work, size))
        ReportDamagedInstaller();
    STAMP('x');
    if (size > c->expanded) c->expanded = size;
    if (size == c->block.expandedSize) {
        ReleaseBlock(c->work);
        c->work = nullptr;
    }
}

[[gnu::noipa]] bool ExpandPiece(Carried* c) {
    // About a millisecond of expansion under Wine, at most.
    constexpr uint32_t Piece = 64 << 10;
    if (!c->work) return false;
    uint32_t left = c->block.expandedSize - c->expanded;
    ExpandLayoutThrough(c, left > Piece ? c->expanded + Piece : c->block.expandedSize);
    return true;
}

[[gnu::noipa]] void Open(Carried* c, const SealedFile& sealed) {
    // The layout is read where it lies, so its window is its whole output.
    if (!OpenPayloadStream(sealed) || !ReadPackedBlock(StoredLayout->bytes(), StoredLayout->size, &c->block))
        ReportDamagedInstaller();
    c->bytes = AllocatePages(c->block.expandedSize);
    c->work = AllocateBlock(c->block.workSize);
    if (!StartExpansion(c->block, c->bytes, c->block.expandedSize, c->work)) ReportDamagedInstaller();
}

}  // namespace

void OpenCarried() {
    STAMP('S');
    SealedFile sealed;
    if (uint32_t error = CheckOwnFile(&sealed)) ReportOwnFileFailure(error);
    STAMP('s');
    Open(&layout, sealed);
}

void ExpandCarriedThrough(const uint8_t* end) {
    Carried* c = &layout;
    if (end > c->bytes && end <= c->bytes + c->block.expandedSize)
        ExpandLayoutThrough(c, (uint32_t)(end - c->bytes));
}

bool ExpandCarriedPiece() { return ExpandPiece(&layout); }

void ExpandCarried() {
    while (ExpandCarriedPiece()) {
    }
}

ExpandedBlock CarriedLayout() { return {layout.bytes, layout.block.expandedSize}; }

void ReleaseCarriedLayout(uint32_t keep) {
    constexpr uint32_t Page = 4096;
    uint32_t from = (keep + Page - 1) / Page * Page;
    // Pages not given back only stay: nothing else follows from it.
    if (from < layout.block.expandedSize)
        VirtualFree(layout.bytes + from, layout.block.expandedSize - from, MEM_DECOMMIT);
}
