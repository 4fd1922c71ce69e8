// The blocks the installer carries compressed: the layout description and
// the payload record. Each is expanded once, at start-up while OLE starts,
// and checked before anything is built from it.
#pragma once
#include <stdint.h>

enum CarriedBlock : uint32_t {
    CarriedLayout,
    CarriedPayload,
    CarriedBlockCount
};

struct ExpandedBlock {
    const uint8_t* data;
    uint32_t size;
};

// Expands every block on a second thread, which does nothing else.
void StartExpandingCarried();
// Waits for the expansion; a damaged or cut block ends the program
// (安装程序已损坏，请重新下载。) before anything is written.
void FinishExpandingCarried();
// A block's expanded bytes, on the heap for the life of the process; only
// after FinishExpandingCarried.
ExpandedBlock CarriedBytes(CarriedBlock block);
