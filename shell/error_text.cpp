#include "shell/error_text.h"

#include "shell/text_builder.h"

size_t BuildErrorText(char* buffer, size_t capacity, const char* message, int32_t code) {
    TextBuilder out = StartText(buffer, capacity);
    PutText(&out, "运行时出错!\r\n\r\n");
    if (code != 0) {
        PutText(&out, "错误代码：");
        PutDecimal(&out, code);
        PutText(&out, "\r\n\r\n");
    }
    if (message && *message) {
        PutText(&out, "错误信息：");
        PutText(&out, message);
        PutText(&out, "\r\n");
    }
    return out.length;
}

void BuildAllocationMessage(char* buffer, size_t capacity, uint32_t size) {
    TextBuilder out = StartText(buffer, capacity);
    PutText(&out, "分配 ");
    PutDecimal(&out, size);
    PutText(&out, " 字节内存失败!");
}
