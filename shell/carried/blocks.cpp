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

void ExpandLayoutThrough(uint32_t size) {
    if (!layout.work) return;
    STAMP('X');
    if (!ExpandThrough(layout.block, StoredLayout->bytes() + PackedHeaderSize, layout.work, size))
        ReportDamagedInstaller();
    STAMP('x');
    if (size > layout.expanded) layout.expanded = size;
    if (size == layout.block.expandedSize) {
        ReleaseBlock(layout.work);
        layout.work = nullptr;
    }
}

}  // namespace

void OpenCarried() {
    STAMP('S');
    OwnFileRest rest;
    uint32_t error = CheckOwnFile(&rest);
    if (error == ERROR_FILE_CORRUPT) ReportDamagedInstaller();
    if (error) ReportUnreadableInstaller(error);
    STAMP('s');
    // The layout is read where it lies, so its window is its whole output.
    if (!OpenPayloadStream(rest) ||
        !ReadPackedBlock(StoredLayout->bytes(), StoredLayout->size, &layout.block))
        ReportDamagedInstaller();
    layout.bytes = AllocatePages(layout.block.expandedSize);
    layout.work = AllocateBlock(layout.block.workSize);
    if (!StartExpansion(layout.block, layout.bytes, layout.block.expandedSize, layout.work))
        ReportDamagedInstaller();
}

void ExpandCarriedThrough(const uint8_t* end) {
    if (end > layout.bytes && end <= layout.bytes + layout.block.expandedSize)
        ExpandLayoutThrough((uint32_t)(end - layout.bytes));
}

bool ExpandCarriedPiece() {
    // About a millisecond of expansion under Wine, at most.
    constexpr uint32_t Piece = 64 << 10;
    if (!layout.work) return false;
    uint32_t left = layout.block.expandedSize - layout.expanded;
    ExpandLayoutThrough(left > Piece ? layout.expanded + Piece : layout.block.expandedSize);
    return true;
}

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
