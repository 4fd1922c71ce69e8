// The blocks the installer carries compressed: the layout description and
// the payload record. A windowed run expands at first only what its first
// frame shows, the rest right after it; every block is checked whole before
// any input is handled.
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

// Checks the installer's whole file and reads every block's header, before
// any block is expanded. What is damaged or cut ends the program
// (安装程序已损坏，请重新下载。), a file that cannot be read with the
// system's words, a heap that refuses a block its size with the allocation
// failure, before anything is written.
void OpenCarried();
// Expands the block that holds the byte before end through it; nothing for
// bytes of no block. Damage found ends the program as OpenCarried does.
void ExpandCarriedThrough(const uint8_t* end);
// Expands the first block not yet whole on by a piece short enough not to
// hold the window up, checking it at its end; false once every block is.
bool ExpandCarriedPiece();
// Expands every block to its end and checks it whole.
void ExpandCarried();
// A block's bytes, for the life of the process, after OpenCarried; expanded
// as far as asked, whole after ExpandCarried.
ExpandedBlock CarriedBytes(CarriedBlock block);
// Gives back the block's bytes from keep on, once nothing will read them
// again: the settled window holds no second copy of its pictures.
void ReleaseCarried(CarriedBlock block, uint32_t keep);
