// The layout description, which the installer carries compressed in its
// image. A windowed run expands at first only what its first frame shows,
// the rest right after it; the block is checked whole before any input is
// handled.
#pragma once
#include <stdint.h>

#include "shell/carried/packed.h"

// Checks the installer's image and reads the layout's header and the
// payload's (shell/carried/payload_stream.h), before anything is expanded.
// What is damaged or cut ends the program (安装程序已损坏，请重新下载。), a
// file that cannot be read with the system's words, a heap that refuses the
// layout its size with the allocation failure, before anything is written.
void OpenCarried();
// Expands the layout through the byte before end; nothing for bytes outside
// it. Damage found ends the program as OpenCarried does.
void ExpandCarriedThrough(const uint8_t* end);
// Expands the layout on by a piece short enough not to hold the window up,
// checking it at its end; false once it is whole.
bool ExpandCarriedPiece();
// Expands the layout to its end and checks it whole.
void ExpandCarried();
// The layout's bytes, for the life of the process, after OpenCarried;
// expanded as far as asked, whole after ExpandCarried.
ExpandedBlock CarriedLayout();
// Gives back the layout's bytes from keep on, once nothing will read them
// again: the settled window holds no second copy of its pictures.
void ReleaseCarriedLayout(uint32_t keep);
