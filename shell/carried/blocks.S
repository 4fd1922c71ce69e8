/* The blocks the installer carries, as tools/formats/pack_block.py stored them, each
   after its size in bytes; StoredBlocks points at them in CarriedBlock order. */
    .section .rdata,"dr"
    .globl _StoredBlocks
    .balign 4
_StoredBlocks:
    .long layout, payload
layout:
    .long layout_end - layout_bytes
layout_bytes:
    .incbin "layout.pack"
layout_end:
    .balign 4
payload:
    .long payload_end - payload_bytes
payload_bytes:
    .incbin "payload.pack"
payload_end:
