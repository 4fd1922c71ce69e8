#include "shell/carried/blocks.h"

#include <windows.h>

#include "shell/carried/own_file.h"
#include "shell/carried/packed.h"
#include "shell/process.h"
#include "shell/stamp.h"

namespace {

struct StoredBlock {
    uint32_t size;
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};

}  // namespace

// blocks.S
extern "C" const StoredBlock* const StoredBlocks[CarriedBlockCount];

namespace {

struct Carried {
    PackedBlock block;
    uint8_t* bytes;     // the expanded size, in pages of their own
    void* work;         // while the expansion is under way
    uint32_t expanded;  // bytes there so far
};

Carried carried[CarriedBlockCount];

// Pages rather than the heap: those of pictures already drawn go back whole.
uint8_t* AllocatePages(uint32_t size) {
    void* pages = VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages) ReportAllocationFailure(size);
    return (uint8_t*)pages;
}

void Open(const StoredBlock* stored, Carried* c) {
    if (!ReadPackedBlock(stored->bytes(), stored->size, &c->block)) ReportDamagedInstaller();
    c->bytes = AllocatePages(c->block.expandedSize);
    c->work = AllocateBlock(c->block.workSize);
    if (!StartExpansion(c->block, c->bytes, c->work)) ReportDamagedInstaller();
}

void ExpandBlockThrough(Carried* c, uint32_t size) {
    if (!c->work) return;
    STAMP('X');
    if (!ExpandThrough(c->block, c->work, size)) ReportDamagedInstaller();
    STAMP('x');
    if (size > c->expanded) c->expanded = size;
    if (size == c->block.expandedSize) {
        ReleaseBlock(c->work);
        c->work = nullptr;
    }
}

}  // namespace

void OpenCarried() {
    STAMP('S');
    uint32_t error = CheckOwnFile();
    if (error == ERROR_FILE_CORRUPT) ReportDamagedInstaller();
    if (error) ReportUnreadableInstaller(error);
    STAMP('s');
    for (uint32_t i = 0; i < CarriedBlockCount; i++) Open(StoredBlocks[i], &carried[i]);
}

void ExpandCarriedThrough(const uint8_t* end) {
    for (Carried& c : carried)
        if (end > c.bytes && end <= c.bytes + c.block.expandedSize)
            ExpandBlockThrough(&c, (uint32_t)(end - c.bytes));
}

bool ExpandCarriedPiece() {
    // About a millisecond of expansion under Wine, at most.
    constexpr uint32_t Piece = 64 << 10;
    for (Carried& c : carried)
        if (c.work) {
            uint32_t left = c.block.expandedSize - c.expanded;
            ExpandBlockThrough(&c, left > Piece ? c.expanded + Piece : c.block.expandedSize);
            return true;
        }
    return false;
}

void ExpandCarried() {
    while (ExpandCarriedPiece()) {
    }
}

ExpandedBlock CarriedBytes(CarriedBlock block) {
    return {carried[block].bytes, carried[block].block.expandedSize};
}

void ReleaseCarried(CarriedBlock block, uint32_t keep) {
    const Carried& c = carried[block];
    constexpr uint32_t Page = 4096;
    uint32_t from = (keep + Page - 1) / Page * Page;
    // Pages not given back only stay: nothing else follows from it.
    if (from < c.block.expandedSize) VirtualFree(c.bytes + from, c.block.expandedSize - from, MEM_DECOMMIT);
}
