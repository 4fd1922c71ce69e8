#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/report.h"
#include "tests/unit/gbk.h"

namespace {

// The report as the box gets it: the paths marked <like this> and the
// system's words {like this}, so each check also sees which code page every
// piece is converted from. Widths: a unit a byte, a GBK character two.
struct Recorded {
    std::string text;
    static void Put(void* context, TextSource source, const char* text, size_t length) {
        std::string& out = ((Recorded*)context)->text;
        std::string piece(text, length);
        out += source == TextSystem ? "<" + piece + ">" : source == TextWords ? "{" + piece + "}" : piece;
    }
    static int32_t Width(void*, TextSource, const char*, size_t length) { return (int32_t)length; }
};

std::string Report(const std::vector<StepFailure>& failures, int32_t limit = 1 << 30,
                   CharacterSize size = GbkCharacterSize, const char* ownFile = "") {
    Recorded recorded;
    BuildInstallReport(failures.data(), failures.size(), ownFile,
                       {Recorded::Put, Recorded::Width, size, &recorded, limit});
    return recorded.text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

const char Folder[] = "C:\\Program Files\\Velkorin";
const char Exe[] = "C:\\Program Files\\Velkorin\\Quorvane7.5.exe";
const char Link[] = "C:\\Users\\u\\Desktop\\Velkorin7.5.lnk";
const char AdministratorHint[] = "请使用管理员账户重试。";
const char PromptHint[] = "请重试，并在系统询问是否允许更改时选择“是”。";
const char LocalCopyHint[] = "请将安装程序复制到本机磁盘后再运行。";

TEST(InstallReport, EachCauseInItsWordsAndTheHintThatHelps) {
    const struct {
        StepFailure failure;
        const char* line;
        const char* hint;  // null: none
    } cases[] = {
        {{"创建安装文件夹", Folder, {CauseFolderRefused, false, 5}, "拒绝访问。"},
         "创建安装文件夹：<C:\\Program Files\\Velkorin>（{拒绝访问。}）",
         AdministratorHint},
        {{"写入程序文件", Exe, {CauseElevationDeclined, false, 1223}, "操作已被用户取消。"},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（{操作已被用户取消。}）",
         PromptHint},
        {{"写入程序文件", Exe, {CauseSystemError, false, 3}, "系统找不到指定的路径。"},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（{系统找不到指定的路径。}）",
         nullptr},
        // A file in use refuses any user: the system's words, no hint.
        {{"写入程序文件", Exe, {CauseSystemError, false, 32}, "另一个程序正在使用此文件，进程无法访问。"},
         "写入程序文件：<C:\\Program "
         "Files\\Velkorin\\Quorvane7.5.exe>（{另一个程序正在使用此文件，进程无法访问。}）",
         nullptr},
        {{"写入程序文件", Exe, {CauseReadOnlyTarget, false, 5}, "拒绝访问。"},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（该文件为只读文件）",
         nullptr},
        {{"创建桌面快捷方式", Link, {CauseHiddenTarget, false, 5}, "拒绝访问。"},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（该文件为隐藏或系统文件）",
         nullptr},
        {{"创建桌面快捷方式", Link, {CauseFolderInTheWay, false, 5}, "拒绝访问。"},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（此处已有同名文件夹）",
         nullptr},
        {{"创建桌面快捷方式", "", {CauseDesktopUnknown, false, 0}, ""},
         "创建桌面快捷方式：无法确定桌面文件夹",
         nullptr},
        {{"创建开始菜单文件夹", "", {CauseProgramsUnknown, false, 0}, ""},
         "创建开始菜单文件夹：无法确定开始菜单程序文件夹",
         nullptr},
        // The elevated run's own causes: none is the administrator's to lift.
        {{"写入程序文件", Exe, {CauseEarlierStepFailed, false, 0}, ""},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（上一步未能完成）",
         nullptr},
        {{"创建安装文件夹", Folder, {CauseElevatedRunEndedEarly, false, 0xC0000005}, ""},
         "创建安装文件夹：<C:\\Program Files\\Velkorin>（提升权限的安装进程提前结束）",
         nullptr},
        {{"创建安装文件夹", Folder, {CauseProgramFilesNotSystems, false, 0}, ""},
         "创建安装文件夹：<C:\\Program Files\\Velkorin>（提升权限后的 ProgramFiles 不是系统的程序文件夹）",
         nullptr},
        {{"写入程序文件", Exe, {CauseOwnFileChanged, false, 2}, "系统找不到指定的文件。"},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（安装程序文件已不在原处或已被替换）",
         nullptr},
        // The link step whose target the link cannot hold names the target, not its own path.
        {{"创建桌面快捷方式", Link, {CauseTargetUnusable, false, 206}, "文件名或扩展名太长。"},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（目标程序的路径无法使用）",
         nullptr},
        // A run that never started for a reason of the system's: its words, and a hint that is not the
        // administrator's, whose password may just have been typed.
        {{"写入程序文件", Exe, {CauseElevationNotStarted, false, 2}, "系统找不到指定的文件。"},
         "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（{系统找不到指定的文件。}）",
         LocalCopyHint},
        // The system without words for the code: a Win32 code in decimal, an HRESULT in hex.
        {{"创建桌面快捷方式", Link, {CauseSystemError, false, 1234}, ""},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（错误代码 1234）",
         nullptr},
        {{"创建桌面快捷方式", Link, {CauseSystemError, false, 0x8000FFFF}, ""},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（错误代码 0x8000FFFF）",
         nullptr},
        {{"创建桌面快捷方式", Link, {CauseSystemError, false, 0x80004005}, "调用失败。"},
         "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（{调用失败。}）",
         nullptr},
    };
    for (const auto& c : cases) {
        std::string expected =
            std::string("以下步骤未能完成：\r\n") + c.line + (c.hint ? std::string("\r\n") + c.hint : "");
        EXPECT_EQ(expected, Report({c.failure})) << c.line;
    }
}

TEST(InstallReport, EveryFailedStepInOrderAndEachHintOnce) {
    const std::vector<StepFailure> failures = {
        {"创建安装文件夹", Folder, {CauseElevationDeclined, false, 1223}, "操作已被用户取消。"},
        {"写入程序文件", Exe, {CauseElevationDeclined, false, 1223}, "操作已被用户取消。"},
        {"创建桌面快捷方式", Link, {CauseFolderRefused, false, 5}, "拒绝访问。"},
        {"创建开始菜单文件夹", Link, {CauseElevationNotStarted, false, 1260}, "组策略阻止了这个程序。"},
        {"创建开始菜单快捷方式", Link, {CauseFolderRefused, false, 5}, "拒绝访问。"},
    };
    EXPECT_EQ(
        std::vector<std::string>(
            {"以下步骤未能完成：", "创建安装文件夹：<C:\\Program Files\\Velkorin>（{操作已被用户取消。}）",
             "写入程序文件：<C:\\Program Files\\Velkorin\\Quorvane7.5.exe>（{操作已被"
             "用户取消。}）",
             "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（{拒绝访问。}）",
             "创建开始菜单文件夹：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（{组策略阻止了这个程序。}）",
             "创建开始菜单快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（{拒绝访问。}）", PromptHint,
             LocalCopyHint, AdministratorHint}),
        Lines(Report(failures)));
}

// The installer's own file, which kept the elevated run from starting, on a
// line of its own after the steps and before what helps, shortened as a
// step's path is; none where no step failed for it.
TEST(InstallReport, TheInstallersOwnFileOnALineOfItsOwn) {
    const std::vector<StepFailure> failures = {
        {"创建安装文件夹", Folder, {CauseOwnFileChanged, false, 2}, "系统找不到指定的文件。"},
        {"写入程序文件", Exe, {CauseOwnFileChanged, false, 2}, "系统找不到指定的文件。"},
        {"创建桌面快捷方式", Link, {CauseFolderRefused, false, 5}, "拒绝访问。"},
    };
    const std::string own = "D:\\Downloads\\VelkorinSetup.exe";
    EXPECT_EQ(std::vector<std::string>(
                  {"以下步骤未能完成：",
                   "创建安装文件夹：<C:\\Program Files\\Velkorin>（安装程序文件已不在原处或已被替换）",
                   "写入程序文件：<C:\\Program "
                   "Files\\Velkorin\\Quorvane7.5.exe>（安装程序文件已不在原处或已被替换）",
                   "创建桌面快捷方式：<C:\\Users\\u\\Desktop\\Velkorin7.5.lnk>（{拒绝访问。}）",
                   "安装程序文件：<D:\\Downloads\\VelkorinSetup.exe>", AdministratorHint}),
              Lines(Report(failures, 1 << 30, GbkCharacterSize, own.c_str())));
    const std::string longOwn = "D:\\" + std::string(200, 'd') + "\\VelkorinSetup.exe";
    std::vector<std::string> lines = Lines(Report({failures[0]}, 120, GbkCharacterSize, longOwn.c_str()));
    ASSERT_EQ(3u, lines.size());
    const std::string& line = lines[2];
    const std::string head = "安装程序文件：<D:\\ddd", tail = "\\VelkorinSetup.exe>";
    EXPECT_EQ(head, line.substr(0, head.size()));
    EXPECT_EQ(tail, line.substr(line.size() - tail.size()));
    EXPECT_NE(std::string::npos, line.find(">…<")) << line;
    // The markers are not on screen.
    EXPECT_LE(line.size() - 4, 120u) << "the line is wider than the limit";
    EXPECT_EQ(2u, Lines(Report({failures[0]})).size())
        << "no line of the installer's file where none is given";
}

// The offsets in path where a character begins, and its end.
std::vector<size_t> Boundaries(const std::string& path, CharacterSize size) {
    std::vector<size_t> at;
    for (size_t i = 0; i < path.size(); i += size(path[i])) at.push_back(i);
    at.push_back(path.size());
    return at;
}

TEST(InstallReport, LongPathShortenedInTheMiddleOnCharacterBoundaries) {
    // 誠 is D5 5C and 乗 is 81 5C in GBK: trail bytes that look like backslashes.
    std::string gbk, utf8;
    for (int i = 0; i < 60; i++) gbk += i % 3 ? "\xD5\x5C" : "a\x81\x5C";
    // Under UTF-8 as the code page: 桌 in three bytes, 😀 in four.
    for (int i = 0; i < 40; i++) utf8 += i % 3 ? "\xE6\xA1\x8C" : "a\xF0\x9F\x98\x80";
    const struct {
        std::string path;
        CharacterSize size;
        size_t widest;  // the bytes of its widest character
    } cases[] = {
        {"C:\\" + std::string(230, 'x') + "\\Velkorin\\Quorvane7.5.exe", GbkCharacterSize, 2},
        {"C:\\" + gbk + "\\Velkorin\\Quorvane7.5.exe", GbkCharacterSize, 2},
        {"D:\\" + gbk + "\\" + gbk + "\\Velkorin7.5.lnk", GbkCharacterSize, 2},
        {"C:\\Users\\" + utf8 + "\\Desktop\\Velkorin7.5.lnk", Utf8CharacterSize, 4},
    };
    const std::string step = "写入程序文件", reason = "系统找不到指定的路径。";
    for (const auto& c : cases) {
        const std::string& path = c.path;
        const std::vector<size_t> at = Boundaries(path, c.size);
        for (int32_t limit : {60, 100, 150, 201}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", path " + path);
            std::vector<std::string> lines = Lines(Report(
                {{step.c_str(), path.c_str(), {CauseSystemError, false, 3}, reason.c_str()}}, limit, c.size));
            ASSERT_EQ(2u, lines.size());
            const std::string& line = lines[1];
            const std::string head = step + "：<", tail = ">（{" + reason + "}）";
            ASSERT_EQ(head, line.substr(0, head.size()));
            ASSERT_EQ(tail, line.substr(line.size() - tail.size()));
            std::string shown = line.substr(head.size(), line.size() - head.size() - tail.size());
            const std::string cut = ">…<";
            size_t at_cut = shown.find(cut);
            ASSERT_NE(std::string::npos, at_cut) << "no ellipsis between two pieces of the path in " << shown;
            std::string before = shown.substr(0, at_cut), after = shown.substr(at_cut + cut.size());
            // The markers are not on screen: the line's width is its bytes without them.
            size_t width = line.size() - 6;
            EXPECT_LE((int32_t)width, limit) << "the line is wider than the limit";
            EXPECT_EQ(path.substr(0, before.size()), before);
            EXPECT_EQ(path.substr(path.size() - after.size()), after);
            EXPECT_NE(at.end(), std::find(at.begin(), at.end(), before.size())) << "head splits a character";
            EXPECT_NE(at.end(), std::find(at.begin(), at.end(), path.size() - after.size()))
                << "tail splits a character";
            // Nothing more would have fitted: one character more on either side is too wide.
            EXPECT_GT(width + c.widest, (size_t)limit);
        }
    }
}

TEST(InstallReport, LineThatFitsIsKeptWhole) {
    std::string line = std::string("写入程序文件：") + Exe + "（拒绝访问。）";
    EXPECT_EQ(std::string("写入程序文件：<") + Exe + ">（{拒绝访问。}）",
              Lines(Report({{"写入程序文件", Exe, {CauseSystemError, false, 5}, "拒绝访问。"}},
                           (int32_t)line.size()))[1]);
}

TEST(DisplayPath, SeparatorsAsWindowsWritesThem) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:\\Program Files/Velkorin/Quorvane7.5.exe", "C:\\Program Files\\Velkorin\\Quorvane7.5.exe"},
        {"C:\\Users\\u\\Desktop\\/Velkorin7.5.lnk", "C:\\Users\\u\\Desktop\\Velkorin7.5.lnk"},
        {"/Velkorin/Quorvane7.5.exe", "\\Velkorin\\Quorvane7.5.exe"},
        {"C:\\a\\\\//b", "C:\\a\\b"},
        // A network path begins with two separators; later runs are one.
        {"\\\\server\\share\\/Velkorin", "\\\\server\\share\\Velkorin"},
        {"//server/share", "\\\\server\\share"},
        // 誠 is D5 5C in GBK: its trail byte is no separator, so the slash after it is one.
        {"C:\\\xD5\x5C/Velkorin", "C:\\\xD5\x5C\\Velkorin"},
        {"C:\\\xD5\x5C\\/x", "C:\\\xD5\x5C\\x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out(strlen(c.path) + 1, '#');
        WriteDisplayPath(c.path, GbkCharacterSize, &out[0]);
        EXPECT_EQ(std::string(c.shown), out.c_str()) << "shown form of " << c.path;
    }
}

}  // namespace
