#include "shell/carried.h"

#include <windows.h>

#include "shell/packed.h"
#include "shell/runtime.h"

namespace {

struct StoredBlock {
    uint32_t size;
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};

constexpr char DamagedInstaller[] = "安装程序已损坏，请重新下载。";

}  // namespace

// carried.S
extern "C" const StoredBlock* const StoredBlocks[CarriedBlockCount];

namespace {

ExpandedBlock expanded[CarriedBlockCount];
HANDLE expander;
bool whole;

bool ExpandAll() {
    for (uint32_t i = 0; i < CarriedBlockCount; i++) {
        PackedBlock block;
        if (!ReadPackedBlock(StoredBlocks[i]->bytes(), StoredBlocks[i]->size, &block)) return false;
        // Exactly the recorded size: the decoder fails rather than write past it.
        auto* out = (uint8_t*)HeapAlloc(GetProcessHeap(), 0, block.expandedSize ? block.expandedSize : 1);
        if (!out || !ExpandPackedBlock(block, out)) return false;
        expanded[i] = {out, block.expandedSize};
    }
    return true;
}

DWORD WINAPI Expand(void*) {
    whole = ExpandAll();
    return 0;
}

}  // namespace

void StartExpandingCarried() { expander = CreateThread(nullptr, 0, Expand, nullptr, 0, nullptr); }

void FinishExpandingCarried() {
    if (expander) {
        WaitForSingleObject(expander, INFINITE);
        CloseHandle(expander);
        expander = nullptr;
    } else {
        whole = ExpandAll();
    }
    if (!whole) ReportRuntimeError(DamagedInstaller, 0);
}

ExpandedBlock CarriedBytes(CarriedBlock block) { return expanded[block]; }
