// Walking a text character by character in its code page.
#pragma once
#include <stddef.h>

// How many bytes the character that a byte begins takes in a code page's
// texts: two for a lead byte of a double-byte code page, up to four in UTF-8.
using CharacterSize = size_t (*)(unsigned char lead);

inline size_t Utf8CharacterSize(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Where the character after the one at offset at begins, never past length.
inline size_t NextCharacter(const char* text, size_t at, size_t length, CharacterSize size) {
    size_t next = at + size((unsigned char)text[at]);
    return next < length ? next : length;
}
