// Any bytes as the embedded layout description.
#include "fuzz/layout_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckLayout(data, size);
    return 0;
}
