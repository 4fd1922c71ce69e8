// Checks that a picture file is an uncompressed BMP whose pixels lie wholly
// inside it, so that the system may decode it straight from the bytes.
#pragma once
#include "shell/layout.h"

struct BmpImage {
    const uint8_t* info;  // the BITMAPINFOHEADER, as the system takes it
    const uint8_t* bits;
    int32_t width;
    int32_t height;  // positive: rows run bottom-up
};

// Accepts 24- and 32-bit BI_RGB pictures; anything else counts as absent.
bool ReadBmp(Bytes file, BmpImage* image);
