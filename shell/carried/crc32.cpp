#include "shell/carried/crc32.h"

#include "shell/little_endian.h"

namespace {

// Eight bytes a step ("slicing by 8"): 0.5 ms for the 1.2 MB layout under
// Wine, where a byte a step took 2.5 ms. The tables are built at the first
// call rather than stored, which would add 8 KB to the file.
struct CrcTables {
    bool built;
    uint32_t entries[8][256];
};

CrcTables crc;

const CrcTables& BuiltCrcTables() {
    if (crc.built) return crc;
    auto& t = crc.entries;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (int n = 1; n < 8; n++)
        for (int i = 0; i < 256; i++) t[n][i] = t[n - 1][i] >> 8 ^ t[0][t[n - 1][i] & 0xFF];
    crc.built = true;
    return crc;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    const auto& t = BuiltCrcTables().entries;
    uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        uint32_t low = c ^ LoadU32(data), high = LoadU32(data + 4);
        c = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][high >> 8 & 0xFF] ^ t[1][high >> 16 & 0xFF] ^ t[0][high >> 24];
    }
    for (; size; size--) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}
