#include "shell/error_text.h"

namespace {

struct Out {
    char* at;
    size_t room;  // bytes left before the terminating NUL
    size_t length;
};

void Put(Out* out, const char* text) {
    for (; *text; text++, out->length++) {
        if (out->room) {
            *out->at++ = *text;
            out->room--;
        }
    }
}

void PutDecimal(Out* out, int32_t value) {
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do *--p = (char)('0' + magnitude % 10); while (magnitude /= 10);
    if (value < 0) *--p = '-';
    Put(out, p);
}

}  // namespace

size_t BuildErrorText(char* buffer, size_t capacity, const char* message, int32_t code) {
    Out out = {buffer, capacity ? capacity - 1 : 0, 0};
    Put(&out, "运行时出错!\r\n\r\n");
    if (code != 0) {
        Put(&out, "错误代码：");
        PutDecimal(&out, code);
        Put(&out, "\r\n\r\n");
    }
    if (message && *message) {
        Put(&out, "错误信息：");
        Put(&out, message);
        Put(&out, "\r\n");
    }
    if (capacity) *out.at = 0;
    return out.length;
}
