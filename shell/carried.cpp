#include "shell/carried.h"

#include "shell/own_file.h"
#include "shell/packed.h"
#include "shell/runtime.h"
#include "shell/scope.h"

namespace {

struct StoredBlock {
    uint32_t size;
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};

}  // namespace

// carried.S
extern "C" const StoredBlock* const StoredBlocks[CarriedBlockCount];

namespace {

ExpandedBlock expanded[CarriedBlockCount];

bool Expand(const StoredBlock* stored, ExpandedBlock* out) {
    PackedBlock block;
    if (!ReadPackedBlock(stored->bytes(), stored->size, &block)) return false;
    // Exactly the recorded size: the decoder fails rather than write past it.
    auto* bytes = (uint8_t*)AllocateText(block.expandedSize ? block.expandedSize : 1);
    HeapBlock model((uint8_t*)AllocateText(block.modelSize));
    if (!ExpandPackedBlock(block, bytes, model)) return false;
    *out = {bytes, block.expandedSize};
    return true;
}

}  // namespace

// On the UI thread: a second one, expanding while OLE starts, showed the
// window 15 ms sooner but cost 1.3 MB of peak memory, which Wine takes for
// any thread, even one that does nothing.
void ExpandCarried() {
    uint32_t error = CheckOwnFile();
    if (error == ERROR_FILE_CORRUPT) ReportDamagedInstaller();
    if (error) ReportUnreadableInstaller(error);
    for (uint32_t i = 0; i < CarriedBlockCount; i++)
        if (!Expand(StoredBlocks[i], &expanded[i])) ReportDamagedInstaller();
}

ExpandedBlock CarriedBytes(CarriedBlock block) { return expanded[block]; }
