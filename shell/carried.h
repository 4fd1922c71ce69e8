// The blocks the installer carries compressed: the layout description and
// the payload record. Each is expanded once, at start-up, and checked before
// anything is built from it.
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

// Checks the installer's whole file, then expands and checks every block; a
// damaged or cut installer ends the program (安装程序已损坏，请重新下载。), an
// unreadable one with the system's words, a heap that refuses a block its
// size with the allocation failure, before anything is written.
void ExpandCarried();
// A block's expanded bytes, on the heap for the life of the process; only
// after ExpandCarried.
ExpandedBlock CarriedBytes(CarriedBlock block);
