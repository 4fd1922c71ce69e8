#include "install/procedure.h"

#include <windows.h>

#include "install/operations.h"
#include "install/report.h"
#include "install/targets.h"
#include "layout_ids.h"
#include "shell/stamp.h"
#include "shell/window_ops.h"

namespace {

constexpr size_t StepCount = 5;

// The steps that failed in this run; their path texts are kept for the report.
struct Failures {
    StepFailure steps[StepCount];
    char* paths[StepCount];
    DWORD errors[StepCount];
    char messages[StepCount][256];  // the system's text of each error
    size_t count;
};

// Takes over the path text: released now, or kept when the step failed.
void Check(Failures* failed, const char* step, char* path, bool done, DWORD error) {
    if (done) {
        ReleaseText(path);
        return;
    }
    size_t i = failed->count++;
    failed->steps[i].step = step;
    failed->steps[i].path = path;
    failed->paths[i] = path;
    failed->errors[i] = error;
}

void CheckStep(Failures* failed, const char* step, char* path, bool done) {
    Check(failed, step, path, done, GetLastError());
}

// A folder that is there afterwards, made now or before, is what the step is for.
void CheckFolderStep(Failures* failed, const char* step, char* path, bool created) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(path);
    bool present = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    Check(failed, step, path, created || present, error);
}

void ReportFailures(Failures* failed) {
    auto& messages = failed->messages;
    for (size_t i = 0; i < failed->count; i++) {
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      failed->errors[i], 0, messages[i], sizeof messages[i], nullptr);
        while (length && (messages[i][length - 1] == '\n' || messages[i][length - 1] == '\r' ||
                          messages[i][length - 1] == ' '))
            length--;
        messages[i][length] = 0;
        if (!length) wsprintfA(messages[i], "错误代码 %lu", failed->errors[i]);
        failed->steps[i].systemMessage = messages[i];
        failed->steps[i].accessDenied = failed->errors[i] == ERROR_ACCESS_DENIED;
    }
    size_t length = BuildInstallReport(nullptr, 0, failed->steps, failed->count);
    char* text = AllocateText((uint32_t)length + 1);
    BuildInstallReport(text, length + 1, failed->steps, failed->count);
    ShowErrorBox(MainWindow, "安装未完成", text);
    ReleaseText(text);
    for (size_t i = 0; i < failed->count; i++) ReleaseText(failed->paths[i]);
}

}  // namespace

// Every step runs whatever the ones before it gave; the finish button shows
// only when all of them did their part, and otherwise the user is told which
// did not.
void OnInstallClick() {
    STAMP('c');
    SetControlVisible(BannerBox, true);
    PaintControlNow(BannerBox);
    Failures failed = {};

    char* p = ReadEnvironmentText(ProgramFilesVariable);
    char* f = JoinTexts(p, InstallFolderSuffix);
    ReleaseText(p);
    CheckFolderStep(&failed, "创建安装文件夹", f, CreateFolder(f));

    p = ReadEnvironmentText(ProgramFilesVariable);
    char* e = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CheckStep(&failed, "写入程序文件", e, WriteBytesToFile(e, AppPayload));

    char* d = GetSpecialFolder(DesktopSelector);
    char* l = JoinTexts(d, DesktopLinkSuffix);
    ReleaseText(d);
    p = ReadEnvironmentText(ProgramFilesVariable);
    char* t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CheckStep(&failed, "创建桌面快捷方式", l, CreateShortcut(l, t, ShortcutDescription));
    ReleaseText(t);

    char* s = GetSpecialFolder(StartMenuProgramsSelector);
    f = JoinTexts(s, InstallFolderSuffix);
    ReleaseText(s);
    CheckFolderStep(&failed, "创建开始菜单文件夹", f, CreateFolder(f));

    s = GetSpecialFolder(StartMenuProgramsSelector);
    l = JoinTexts(s, StartMenuLinkSuffix);
    ReleaseText(s);
    p = ReadEnvironmentText(ProgramFilesVariable);
    t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CheckStep(&failed, "创建开始菜单快捷方式", l, CreateShortcut(l, t, ShortcutDescription));
    ReleaseText(t);

    SetControlVisible(BannerBox, false);
    if (failed.count == 0) {
        SetControlVisible(FinishButton, true);
        STAMP('f');
        return;
    }
    ReportFailures(&failed);
}
