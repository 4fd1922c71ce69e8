/* The layout description as tools/formats/pack_block.py stored it, after its size
   in bytes; StoredLayout points at it. The payload's stored block follows the
   image in the file (shell/carried/payload_stream.h). */
    .section .rdata,"dr"
    .globl _StoredLayout
    .balign 4
_StoredLayout:
    .long layout
layout:
    .long layout_end - layout_bytes
layout_bytes:
    .incbin "layout.pack"
layout_end:
