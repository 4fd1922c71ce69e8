// Little-endian fields, as the layout description, BMP files and stored
// blocks hold them; the caller has checked that the bytes are there. Static,
// so that -Os inlines them instead of calling a shared copy.
#pragma once
#include <stdint.h>

static inline uint32_t LoadU16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

static inline uint32_t LoadU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
