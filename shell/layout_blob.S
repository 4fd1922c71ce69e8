/* The packed layout description (tools/pack_layout.py), in constant data. */
    .section .rdata,"dr"
    .globl _LayoutBlob
    .globl _LayoutBlobSize
    .balign 4
_LayoutBlobSize:
    .long layout_end - _LayoutBlob
_LayoutBlob:
    .incbin "layout.bin"
layout_end:
