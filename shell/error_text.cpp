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

void PutDecimal(Out* out, int64_t value) {
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = 0;
    uint64_t magnitude = value < 0 ? 0u - (uint64_t)value : (uint64_t)value;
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

void BuildAllocationMessage(char* buffer, size_t capacity, uint32_t size) {
    Out out = {buffer, capacity ? capacity - 1 : 0, 0};
    Put(&out, "分配 ");
    PutDecimal(&out, size);
    Put(&out, " 字节内存失败!");
    if (capacity) *out.at = 0;
}
