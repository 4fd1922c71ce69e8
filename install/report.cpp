#include "install/report.h"

#include "shell/text_out.h"

size_t BuildInstallReport(char* buffer, size_t capacity, const StepFailure* failures, size_t count) {
    TextOut out = StartText(buffer, capacity);
    PutText(&out, "以下步骤未能完成：");
    bool accessDenied = false;
    for (size_t i = 0; i < count; i++) {
        PutText(&out, "\r\n");
        PutText(&out, failures[i].step);
        PutText(&out, "：");
        PutText(&out, failures[i].path);
        PutText(&out, "（");
        PutText(&out, failures[i].systemMessage);
        PutText(&out, "）");
        accessDenied |= failures[i].accessDenied;
    }
    if (accessDenied) PutText(&out, "\r\n请右键单击安装程序，选择“以管理员身份运行”后重试。");
    return out.length;
}
