// The CRC-32 (IEEE 802.3, as zlib reckons it) that checks the stored blocks
// and seals the installer's own file.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The CRC-32 of data, or of earlier bytes whose CRC-32 was crc followed by data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
