// The characters of code page 936 by their first byte, for the tests that
// walk GBK texts without the system's code page.
#pragma once
#include <stddef.h>

inline size_t GbkCharacterSize(unsigned char lead) { return lead >= 0x81 && lead <= 0xFE ? 2 : 1; }
