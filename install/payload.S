/* AppPayload: the executable named by PAYLOAD_FILE, with its record header. */
    .section .rdata,"dr"
    .globl _AppPayload
    .balign 4
_AppPayload:
    .long 1
    .long payload_end - payload_bytes
payload_bytes:
    .incbin PAYLOAD_FILE
payload_end:
