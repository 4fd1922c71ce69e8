#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/report.h"

namespace {

// One unit per byte: a GBK character is two, about as wide as two ASCII ones.
int32_t BytesWide(const char*, size_t length, void*) { return (int32_t)length; }

const LineMeasure Unlimited = {BytesWide, nullptr, 1 << 30};

std::string Report(const std::vector<StepFailure>& failures, const LineMeasure& measure = Unlimited) {
    char text[4096];
    size_t length = BuildInstallReport(text, sizeof text, failures.data(), failures.size(), measure);
    EXPECT_EQ(strlen(text), length) << "the length against what was written";
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

const char Exe[] = "C:\\Program Files/Velkorin/Quorvane7.5.exe";
const char Link[] = "C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk";
const char Hint[] = "请右键单击安装程序，选择“以管理员身份运行”后重试。";

TEST(InstallReport, EachCauseInItsWordsAndTheHintOnlyForARefusingFolder) {
    const struct {
        StepFailure failure;
        const char* line;
        bool hint;
    } cases[] = {
        {{"创建安装文件夹", "C:\\Program Files/Velkorin", FolderRefused, 5, "拒绝访问。"},
         "创建安装文件夹：C:\\Program Files/Velkorin（拒绝访问。）",
         true},
        {{"写入程序文件", Exe, SystemError, 3, "系统找不到指定的路径。"},
         "写入程序文件：C:\\Program Files/Velkorin/Quorvane7.5.exe（系统找不到指定的路径。）",
         false},
        {{"写入程序文件", Exe, ReadOnlyTarget, 5, "拒绝访问。"},
         "写入程序文件：C:\\Program Files/Velkorin/Quorvane7.5.exe（该文件为只读文件）",
         false},
        {{"创建桌面快捷方式", Link, HiddenTarget, 5, "拒绝访问。"},
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（该文件为隐藏或系统文件）",
         false},
        {{"创建桌面快捷方式", Link, FolderInTheWay, 5, "拒绝访问。"},
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（此处已有同名文件夹）",
         false},
        {{"创建桌面快捷方式", "", DesktopUnknown, 123, "文件名、目录名或卷标语法不正确。"},
         "创建桌面快捷方式：无法确定桌面文件夹",
         false},
        {{"创建开始菜单文件夹", "", ProgramsUnknown, 3, "系统找不到指定的路径。"},
         "创建开始菜单文件夹：无法确定开始菜单程序文件夹",
         false},
        // The system without words for the code: a Win32 code in decimal, an HRESULT in hex.
        {{"创建桌面快捷方式", Link, SystemError, 1234, ""},
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（错误代码 1234）",
         false},
        {{"创建桌面快捷方式", Link, SystemError, 0x8000FFFF, ""},
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（错误代码 0x8000FFFF）",
         false},
        {{"创建桌面快捷方式", Link, SystemError, 0x80004005, "调用失败。"},
         "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（调用失败。）",
         false},
    };
    for (const auto& c : cases) {
        std::string expected =
            std::string("以下步骤未能完成：\r\n") + c.line + (c.hint ? std::string("\r\n") + Hint : "");
        EXPECT_EQ(expected, Report({c.failure})) << c.line;
    }
}

TEST(InstallReport, EveryFailedStepInOrderAndOneHint) {
    const std::vector<StepFailure> failures = {
        {"创建安装文件夹", "C:\\Program Files/Velkorin", FolderRefused, 5, "拒绝访问。"},
        {"写入程序文件", Exe, SystemError, 3, "系统找不到指定的路径。"},
        {"创建桌面快捷方式", Link, FolderRefused, 5, "拒绝访问。"},
    };
    EXPECT_EQ(std::vector<std::string>(
                  {"以下步骤未能完成：", "创建安装文件夹：C:\\Program Files/Velkorin（拒绝访问。）",
                   "写入程序文件：C:\\Program Files/Velkorin/Quorvane7.5.exe（系统找不到指定的路径。）",
                   "创建桌面快捷方式：C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk（拒绝访问。）", Hint}),
              Lines(Report(failures)));
}

// The offsets in path where a GBK character begins, and its end.
std::vector<size_t> Boundaries(const std::string& path) {
    std::vector<size_t> at;
    for (size_t i = 0; i < path.size(); i += (unsigned char)path[i] >= 0x81 ? 2 : 1) at.push_back(i);
    at.push_back(path.size());
    return at;
}

TEST(InstallReport, LongPathShortenedInTheMiddleOnCharacterBoundaries) {
    // 誠 is D5 5C and 乗 is 81 5C in GBK: trail bytes that look like backslashes.
    std::string gbk;
    for (int i = 0; i < 60; i++) gbk += i % 3 ? "\xD5\x5C" : "a\x81\x5C";
    const std::string paths[] = {
        "C:\\" + std::string(230, 'x') + "/Velkorin/Quorvane7.5.exe",
        "C:\\" + gbk + "/Velkorin/Quorvane7.5.exe",
        "D:\\" + gbk + "\\" + gbk + "\\/Velkorin7.5.lnk",
    };
    const std::string step = "写入程序文件", reason = "系统找不到指定的路径。";
    for (const std::string& path : paths) {
        const std::vector<size_t> at = Boundaries(path);
        for (int32_t limit : {60, 100, 150, 201}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", path " + path);
            const LineMeasure measure = {BytesWide, nullptr, limit};
            std::vector<std::string> lines =
                Lines(Report({{step.c_str(), path.c_str(), SystemError, 3, reason.c_str()}}, measure));
            ASSERT_EQ(2u, lines.size());
            const std::string& line = lines[1];
            EXPECT_LE((int32_t)line.size(), limit) << "the line is wider than the limit";
            const std::string head = step + "：", tail = "（" + reason + "）";
            ASSERT_EQ(head, line.substr(0, head.size()));
            ASSERT_EQ(tail, line.substr(line.size() - tail.size()));
            std::string shown = line.substr(head.size(), line.size() - head.size() - tail.size());
            size_t cut = shown.find("…");
            ASSERT_NE(std::string::npos, cut) << "no ellipsis in " << shown;
            std::string before = shown.substr(0, cut), after = shown.substr(cut + strlen("…"));
            EXPECT_EQ(path.substr(0, before.size()), before);
            EXPECT_EQ(path.substr(path.size() - after.size()), after);
            EXPECT_NE(at.end(), std::find(at.begin(), at.end(), before.size())) << "head splits a character";
            EXPECT_NE(at.end(), std::find(at.begin(), at.end(), path.size() - after.size()))
                << "tail splits a character";
            // Nothing more would have fitted: one character more on either side is too wide.
            EXPECT_GT(before.size() + after.size() + 2 + head.size() + tail.size() + strlen("…"),
                      (size_t)limit);
        }
    }
}

TEST(InstallReport, LineThatFitsIsKeptWhole) {
    std::string line = std::string("写入程序文件：") + Exe + "（拒绝访问。）";
    const LineMeasure exact = {BytesWide, nullptr, (int32_t)line.size()};
    EXPECT_EQ(line, Lines(Report({{"写入程序文件", Exe, SystemError, 5, "拒绝访问。"}}, exact))[1]);
}

TEST(InstallReport, LongReportIsCutNotOverrun) {
    const StepFailure exe = {"写入程序文件", "C:\\x", FolderRefused, 5, "m"};
    char text[24];
    memset(text, '#', sizeof text);
    size_t length = BuildInstallReport(text, 16, &exe, 1, Unlimited);
    EXPECT_GT(length, 16u) << "the whole report's length";
    EXPECT_EQ(15u, strlen(text)) << "cut to the capacity less its NUL";
    EXPECT_EQ(std::string(8, '#'), std::string(text + 16, 8)) << "bytes past the capacity were written";
}

}  // namespace
