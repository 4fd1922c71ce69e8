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
    char messages[StepCount][256];  // the system's text of each error
    size_t count;
};

// The suffix inside a special folder; the empty text, naming no place, where
// the shell gave no folder: the suffix alone would be the drive's root.
char* JoinInFolder(const char* folder, const char* suffix) {
    return JoinTexts(folder, folder[0] ? suffix : "");
}

// Refused access means different things: only a refusing folder is a
// matter of rights; whatever stands at the target refuses any user.
FailureCause CauseOf(const char* path, DWORD error, FailureCause folderUnknown) {
    if (!path[0]) return folderUnknown;
    if (error != ERROR_ACCESS_DENIED) return SystemError;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FolderRefused;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderInTheWay;
    if (attributes & FILE_ATTRIBUTE_READONLY) return ReadOnlyTarget;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return HiddenTarget;
    return FolderRefused;
}

// Takes over the path text: released now, or kept when the step failed.
void Check(Failures* failed, const char* step, char* path, bool done, DWORD error,
           FailureCause folderUnknown = SystemError) {
    if (done) {
        ReleaseText(path);
        return;
    }
    size_t i = failed->count++;
    failed->steps[i] = {step, path, CauseOf(path, error, folderUnknown), error, ""};
    failed->paths[i] = path;
}

void CheckStep(Failures* failed, const char* step, char* path, bool done,
               FailureCause folderUnknown = SystemError) {
    Check(failed, step, path, done, GetLastError(), folderUnknown);
}

// A folder that is there afterwards, made now or before, is what the step is for.
void CheckFolderStep(Failures* failed, const char* step, char* path, bool created,
                     FailureCause folderUnknown = SystemError) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(path);
    bool present = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    Check(failed, step, path, created || present, error, folderUnknown);
}

int32_t MeasureText(const char* text, size_t length, void* dc) {
    SIZE size = {};
    GetTextExtentPoint32A((HDC)dc, text, (int)length, &size);
    return size.cx;
}

void ReportFailures(Failures* failed) {
    auto& messages = failed->messages;
    for (size_t i = 0; i < failed->count; i++) {
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      failed->steps[i].error, 0, messages[i], sizeof messages[i], nullptr);
        while (length && (messages[i][length - 1] == '\n' || messages[i][length - 1] == '\r' ||
                          messages[i][length - 1] == ' '))
            length--;
        messages[i][length] = 0;
        failed->steps[i].systemMessage = messages[i];
    }
    // Lines measured in the message box's font: a line wider than the screen
    // would push the step and its reason off it. The box adds its icon and
    // margins to the text.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    HFONT font = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                     ? CreateFontIndirectA(&metrics.lfMessageFont)
                     : nullptr;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    const LineMeasure measure = {MeasureText, dc, GetSystemMetrics(SM_CXSCREEN) * 3 / 4};
    size_t length = BuildInstallReport(nullptr, 0, failed->steps, failed->count, measure);
    char* text = AllocateText((uint32_t)length + 1);
    BuildInstallReport(text, length + 1, failed->steps, failed->count, measure);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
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
    CheckStep(&failed, "写入程序文件", e, WriteBytesToFile(e, AppPayload()));

    char* d = GetSpecialFolder(DesktopSelector);
    char* l = JoinInFolder(d, DesktopLinkSuffix);
    ReleaseText(d);
    p = ReadEnvironmentText(ProgramFilesVariable);
    char* t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CheckStep(&failed, "创建桌面快捷方式", l, CreateShortcut(l, t, ShortcutDescription), DesktopUnknown);
    ReleaseText(t);

    char* s = GetSpecialFolder(StartMenuProgramsSelector);
    f = JoinInFolder(s, InstallFolderSuffix);
    ReleaseText(s);
    CheckFolderStep(&failed, "创建开始菜单文件夹", f, CreateFolder(f), ProgramsUnknown);

    s = GetSpecialFolder(StartMenuProgramsSelector);
    l = JoinInFolder(s, StartMenuLinkSuffix);
    ReleaseText(s);
    p = ReadEnvironmentText(ProgramFilesVariable);
    t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CheckStep(&failed, "创建开始菜单快捷方式", l, CreateShortcut(l, t, ShortcutDescription), ProgramsUnknown);
    ReleaseText(t);

    SetControlVisible(BannerBox, false);
    if (failed.count == 0) {
        SetControlVisible(FinishButton, true);
        STAMP('f');
        return;
    }
    ReportFailures(&failed);
}
