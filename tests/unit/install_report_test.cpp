#include <gtest/gtest.h>

#include <string>

#include "install/report.h"

namespace {

TEST(InstallReport, ListsEveryFailedStepAndAdvisesOnRefusedAccess) {
    const StepFailure folder = {"创建安装文件夹", "C:\\Program Files/Velkorin", "拒绝访问。", true};
    const StepFailure exe = {"写入程序文件", "C:\\Program Files/Velkorin/Quorvane7.5.exe",
                             "系统找不到指定的路径。", false};
    const StepFailure link = {"创建桌面快捷方式", "C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk", "磁盘已满。",
                              false};
    const StepFailure refusedThenMissing[] = {folder, exe};
    const StepFailure missingOnly[] = {exe, link};
    const struct {
        const StepFailure* failures;
        size_t count;
        const char* expected;
    } cases[] = {
        {refusedThenMissing, 2,
         "以下步骤未能完成：\r\n"
         "创建安装文件夹：C:\\Program Files/Velkorin（拒绝访问。）\r\n"
         "写入程序文件：C:\\Program Files/Velkorin/Quorvane7.5.exe（系统找不到指定的路径。）\r\n"
         "请右键单击安装程序，选择“以管理员身份运行”后重试。"},
        {missingOnly, 2,
         "以下步骤未能完成：\r\n"
         "写入程序文件：C:\\Program Files/Velkorin/Quorvane7.5.exe（系统找不到指定的路径。）\r\n"
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（磁盘已满。）"},
        {&link, 1,
         "以下步骤未能完成：\r\n创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（磁盘已满。）"},
    };
    for (const auto& c : cases) {
        char text[1024];
        size_t length = BuildInstallReport(text, sizeof text, c.failures, c.count);
        EXPECT_EQ(std::string(c.expected), text);
        EXPECT_EQ(strlen(c.expected), length);
    }
}

TEST(InstallReport, LongReportIsCutNotOverrun) {
    const StepFailure exe = {"写入程序文件", "C:\\x", "m", true};
    char text[24];
    memset(text, '#', sizeof text);
    size_t length = BuildInstallReport(text, 16, &exe, 1);
    EXPECT_GT(length, 16u) << "the whole report's length";
    EXPECT_EQ(15u, strlen(text)) << "cut to the capacity less its NUL";
    EXPECT_EQ(std::string(8, '#'), std::string(text + 16, 8)) << "bytes past the capacity were written";
}

}  // namespace
