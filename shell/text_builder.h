// Building a text into a fixed buffer: what does not fit is cut, the result
// is always NUL-terminated, and the length of the whole text is counted.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct TextBuilder {
    char* at;
    size_t room;  // bytes left before the terminating NUL
    size_t length;
};

inline TextBuilder StartText(char* buffer, size_t capacity) {
    if (capacity) *buffer = 0;
    return TextBuilder{buffer, capacity ? capacity - 1 : 0, 0};
}

inline void PutByte(TextBuilder* out, char c) {
    if (out->room) {
        *out->at++ = c;
        *out->at = 0;
        out->room--;
    }
    out->length++;
}

inline void PutText(TextBuilder* out, const char* text) {
    for (; text && *text; text++) PutByte(out, *text);
}

inline void PutBytes(TextBuilder* out, const char* text, size_t count) {
    for (size_t i = 0; i < count; i++) PutByte(out, text[i]);
}

// 0x and eight upper-case digits, as HRESULTs are written.
inline void PutHex(TextBuilder* out, uint32_t value) {
    PutText(out, "0x");
    for (int shift = 28; shift >= 0; shift -= 4) PutByte(out, "0123456789ABCDEF"[(value >> shift) & 15]);
}

inline void PutDecimal(TextBuilder* out, int64_t value) {
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = 0;
    // Every value is an int32_t or a uint32_t, so its magnitude fits 32 bits;
    // 32-bit division keeps libgcc's 64-bit one out of the program.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do *--p = (char)('0' + magnitude % 10);
    while (magnitude /= 10);
    if (value < 0) *--p = '-';
    PutText(out, p);
}
