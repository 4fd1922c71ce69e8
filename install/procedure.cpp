#include "install/procedure.h"

#include <windows.h>

#include "install/elevation.h"
#include "install/operations.h"
#include "install/report.h"
#include "install/targets.h"
#include "layout_ids.h"
#include "shell/scope.h"
#include "shell/stamp.h"
#include "shell/window_ops.h"

static_assert(ErrorFileNotFound == ERROR_FILE_NOT_FOUND && ErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  ErrorAccessDenied == ERROR_ACCESS_DENIED && ErrorCancelled == ERROR_CANCELLED,
              "the install's error codes are the system's");

namespace {

// The folder value a step's suffix joins.
enum StepPlace : uint8_t {
    ProgramFilesPlace,
    DesktopPlace,
    StartMenuProgramsPlace,
};

char* PathIn(StepPlace place, const char* suffix) {
    if (place == ProgramFilesPlace)
        return JoinTexts(HeapBlock(ReadEnvironmentText(ProgramFilesVariable)), suffix);
    HeapBlock folder(GetSpecialFolder(place == DesktopPlace ? DesktopSelector : StartMenuProgramsSelector));
    // The empty text, naming no place, where the shell gave no folder: the
    // suffix alone would be the root of the current drive.
    return JoinTexts(folder, folder[0] ? suffix : "");
}

Outcome WritePayload(const char* path) { return WriteBytesToFile(path, AppPayload()); }

// Each link's target is read anew, as the steps' paths are.
Outcome SaveShortcut(const char* path) {
    return CreateShortcut(path, HeapBlock(PathIn(ProgramFilesPlace, InstallExeSuffix)), ShortcutDescription);
}

Outcome FoundFolder(const char* path) {
    return FolderPresent(path) ? Done : Outcome{SystemError, false, ErrorPathNotFound};
}

Outcome FoundPayload(const char* path) {
    return FileHolds(path, AppPayload()) ? Done : Outcome{SystemError, false, ErrorFileNotFound};
}

struct InstallStep {
    const char* text;  // what the step does, as the report names it
    StepPlace place;
    const char* suffix;
    Outcome (*run)(const char* path);
    FailureCause folderUnknown;  // when the shell gives no folder for the place
    // A machine-wide step, which an elevated run may do: how the first run
    // then finds its work in place. Null for the user's own steps.
    Outcome (*found)(const char* path);
};

// In the order they run. The machine-wide steps come first, so handing them
// to an elevated run keeps that order. Program Files is never unknown: an
// unset variable is the current drive.
const InstallStep InstallSteps[] = {
    {"创建安装文件夹", ProgramFilesPlace, InstallFolderSuffix, CreateFolder, SystemError, FoundFolder},
    {"写入程序文件", ProgramFilesPlace, InstallExeSuffix, WritePayload, SystemError, FoundPayload},
    {"创建桌面快捷方式", DesktopPlace, DesktopLinkSuffix, SaveShortcut, DesktopUnknown, nullptr},
    {"创建开始菜单文件夹", StartMenuProgramsPlace, InstallFolderSuffix, CreateFolder, ProgramsUnknown,
     nullptr},
    {"创建开始菜单快捷方式", StartMenuProgramsPlace, StartMenuLinkSuffix, SaveShortcut, ProgramsUnknown,
     nullptr},
};
constexpr size_t StepCount = sizeof InstallSteps / sizeof InstallSteps[0];

bool MachineWide(const InstallStep& step) { return step.found != nullptr; }

// What one click, or one elevated run, did: each step's path, kept for the
// report, and what it came to.
struct StepRecords {
    char* paths[StepCount] = {};
    Outcome outcomes[StepCount] = {};

    StepRecords() = default;
    StepRecords(const StepRecords&) = delete;
    StepRecords& operator=(const StepRecords&) = delete;
    ~StepRecords() {
        for (char* path : paths) ReleaseText(path);
    }
};

// Every step of the kind runs, whatever the ones before it gave.
void RunSteps(bool machineWide, StepRecords* records) {
    for (size_t i = 0; i < StepCount; i++) {
        const InstallStep& step = InstallSteps[i];
        if (MachineWide(step) != machineWide) continue;
        char* path = records->paths[i] = PathIn(step.place, step.suffix);
        records->outcomes[i] = path[0] ? step.run(path) : Outcome{step.folderUnknown, false, 0};
    }
}

// The machine-wide steps; where a refusing folder stopped one and rights
// may help, they go to an elevated run, once, and are judged by what is in
// place afterwards: the run's exit code only gives the reason for a step
// that is not.
void RunMachineWideSteps(InstallRun run, StepRecords* records) {
    RunSteps(true, records);
    bool elevated = ProcessElevated();
    bool helps = false;
    for (size_t i = 0; i < StepCount; i++)
        helps |= MachineWide(InstallSteps[i]) && ElevatedRunHelps(run, elevated, records->outcomes[i]);
    if (!helps) return;
    ElevatedEnd end = RunElevatedCopy(MainWindow, ElevatedRunArgument);
    for (size_t i = 0; i < StepCount; i++)
        if (MachineWide(InstallSteps[i]))
            records->outcomes[i] = JudgeAfterElevatedRun(InstallSteps[i].found(records->paths[i]), end);
}

// The report in UTF-16, each piece converted from its own code page; on the
// heap, so that no stack frame of the program reaches a page (the build
// probes none).
constexpr size_t ReportUnits = 4096;
struct WideReport {
    HDC dc;
    WCHAR* text;  // ReportUnits of them
    size_t length;
};

UINT CodePageOf(TextSource source) { return source == ProgramText ? ProgramCodePage : SystemCodePage; }

// What does not fit is left out, never written past the end.
void PutPiece(void* context, TextSource source, const char* text, size_t length) {
    auto* report = (WideReport*)context;
    int room = (int)(ReportUnits - 1 - report->length);
    if (length)
        report->length += MultiByteToWideChar(CodePageOf(source), 0, text, (int)length,
                                              report->text + report->length, room);
    report->text[report->length] = 0;
}

int32_t MeasurePiece(void* context, TextSource source, const char* text, size_t length) {
    // A byte of text is at most one UTF-16 unit.
    HeapBlock wide((wchar_t*)AllocateText((uint32_t)(length + 1) * sizeof(wchar_t)));
    int units = length ? MultiByteToWideChar(CodePageOf(source), 0, text, (int)length, wide, (int)length) : 0;
    SIZE size = {};
    GetTextExtentPoint32W(((WideReport*)context)->dc, wide, units, &size);
    return size.cx;
}

void ReportFailures(const StepRecords& records) {
    StepFailure failures[StepCount];
    char messages[StepCount][256];  // the system's words for each error
    char* shown[StepCount] = {};
    size_t count = 0;
    for (size_t i = 0; i < StepCount; i++) {
        const Outcome& outcome = records.outcomes[i];
        if (outcome.cause == StepDone) continue;
        char* path = shown[count] = AllocateText((uint32_t)strlen(records.paths[i]) + 1);
        WriteDisplayPath(records.paths[i], IsSystemLeadByte, path);
        // The obstacle at the temporary is named there: that is what to clear.
        if (outcome.atTemporary && path[0])
            path[strlen(path) - 1] = TemporaryLastByte(path[strlen(path) - 1]);
        char* message = messages[count];
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      outcome.error, 0, message, sizeof messages[count], nullptr);
        while (length &&
               (message[length - 1] == '\n' || message[length - 1] == '\r' || message[length - 1] == ' '))
            length--;
        message[length] = 0;
        failures[count++] = {InstallSteps[i].text, path, outcome, message};
    }
    // Lines measured in the message box's font: a line wider than the screen
    // would push the step and its reason off it. The box adds its icon and
    // margins to the text.
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    GdiObject<HFONT> font(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                              ? CreateFontIndirectW(&metrics.lfMessageFont)
                              : nullptr);
    WindowDC screen(nullptr);
    Selection selected(screen, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    HeapBlock text((WCHAR*)AllocateText(ReportUnits * sizeof(WCHAR)));
    WideReport report = {screen, text, 0};
    text[0] = 0;
    const ReportSink sink = {PutPiece, MeasurePiece, IsSystemLeadByte, &report,
                             GetSystemMetrics(SM_CXSCREEN) * 3 / 4};
    BuildInstallReport(failures, count, sink);
    ShowErrorBox(MainWindow, "安装未完成", report.text);
    for (char* path : shown) ReleaseText(path);
}

}  // namespace

// Every step runs whatever the ones before it gave; the finish button shows
// only when all of them did their part, and otherwise the user is told which
// did not.
void OnInstallClick() {
    STAMP('c');
    SetControlVisible(BannerBox, true);
    PaintControlNow(BannerBox);
    StepRecords records;
    RunMachineWideSteps(FirstRun, &records);
    RunSteps(false, &records);
    SetControlVisible(BannerBox, false);
    for (const Outcome& outcome : records.outcomes)
        if (outcome.cause != StepDone) {
            ReportFailures(records);
            return;
        }
    SetControlVisible(FinishButton, true);
    STAMP('f');
    STAMP_FLUSH();
}

int32_t RunElevatedSteps() {
    StartWindowlessRun();
    StepRecords records;
    RunMachineWideSteps(ElevatedRun, &records);
    for (size_t i = 0; i < StepCount; i++)
        if (MachineWide(InstallSteps[i]) && records.outcomes[i].cause != StepDone)
            return (int32_t)records.outcomes[i].error;
    return 0;
}
