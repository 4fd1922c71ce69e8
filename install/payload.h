// The carried application executable, as a byte-block record in the
// installer's constant data (install/payload.S).
#pragma once
#include <stdint.h>

struct ByteBlock {
    uint32_t lead;   // 1 in every record
    uint32_t count;  // the bytes follow the record header directly
    const uint8_t* bytes() const { return (const uint8_t*)(this + 1); }
};

extern "C" const ByteBlock AppPayload;
