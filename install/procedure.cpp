#include "install/procedure.h"

#include <windows.h>

#include "install/elevation.h"
#include "install/operations.h"
#include "install/report.h"
#include "install/targets.h"
#include "layout_ids.h"
#include "shell/process.h"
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

// The elevated run writes with an administrator's rights: only into the
// system's Program Files, never into a folder the user's environment names.
char* PathIn(InstallRun run, StepPlace place, const char* suffix) {
    if (place == ProgramFilesPlace)
        return JoinTexts(
            HeapBlock(run == ElevatedRun ? SystemProgramFiles() : ReadEnvironmentText(ProgramFilesVariable)),
            suffix);
    HeapBlock folder(GetSpecialFolder(place == DesktopPlace ? DesktopSelector : StartMenuProgramsSelector));
    // The empty text, naming no place, where the shell gave no folder: the
    // suffix alone would be the root of the current drive.
    return JoinTexts(folder, folder[0] ? suffix : "");
}

// The elevated run installs into the system's Program Files alone: it is
// asked for, and does its steps, only where ProgramFiles names that folder.
bool ProgramFilesIsSystems() {
    return NamesSystemProgramFiles(HeapBlock(ReadEnvironmentText(ProgramFilesVariable)));
}

Outcome WritePayload(const char* path) { return WriteBytesToFile(path, AppPayload()); }

// Each link's target is read anew, as the steps' paths are.
Outcome SaveShortcut(const char* path) {
    return CreateShortcut(path, HeapBlock(PathIn(FirstRun, ProgramFilesPlace, InstallExeSuffix)),
                          ShortcutDescription);
}

Outcome FoundFolder(const char* path) {
    return FolderPresent(path) ? Done : Outcome{SystemError, false, ErrorPathNotFound};
}

Outcome FoundPayload(const char* path) {
    return FileHolds(path, AppPayload()) ? Done : Outcome{SystemError, false, ErrorFileNotFound};
}

constexpr uint8_t NoFolderStep = 0xFF;

struct InstallStep {
    const char* text;  // what the step does, as the report names it
    StepPlace place;
    FailureCause folderUnknown;  // when the shell gives no folder for the place
    uint8_t folderStep;          // the step that makes the folder it writes into, or NoFolderStep
    const char* suffix;
    Outcome (*run)(const char* path);
    // A machine-wide step, which an elevated run may do: how the first run
    // then finds its work in place. Null for the user's own steps.
    Outcome (*found)(const char* path);
};

// In the order they run. The machine-wide steps come first, so handing them
// to an elevated run keeps that order. Program Files is never unknown: an
// unset variable is the current drive.
const InstallStep InstallSteps[] = {
    {"创建安装文件夹", ProgramFilesPlace, SystemError, NoFolderStep, InstallFolderSuffix, CreateFolder,
     FoundFolder},
    {"写入程序文件", ProgramFilesPlace, SystemError, 0, InstallExeSuffix, WritePayload, FoundPayload},
    {"创建桌面快捷方式", DesktopPlace, DesktopUnknown, NoFolderStep, DesktopLinkSuffix, SaveShortcut,
     nullptr},
    {"创建开始菜单文件夹", StartMenuProgramsPlace, ProgramsUnknown, NoFolderStep, InstallFolderSuffix,
     CreateFolder, nullptr},
    {"创建开始菜单快捷方式", StartMenuProgramsPlace, ProgramsUnknown, 3, StartMenuLinkSuffix, SaveShortcut,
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
        for (char* path : paths) ReleaseBlock(path);
    }
};

// Every step of the kind runs, whatever the ones before it gave; one that
// finds no folder where the step before failed to make it names that.
void RunSteps(InstallRun run, bool machineWide, StepRecords* records) {
    for (size_t i = 0; i < StepCount; i++) {
        const InstallStep& step = InstallSteps[i];
        if (MachineWide(step) != machineWide) continue;
        char* path = records->paths[i] = PathIn(run, step.place, step.suffix);
        Outcome outcome = path[0] ? step.run(path) : Outcome{step.folderUnknown, false, 0};
        if (outcome.error == ErrorPathNotFound && step.folderStep != NoFolderStep &&
            records->outcomes[step.folderStep].cause != StepDone)
            outcome = {EarlierStepFailed, false, 0};
        records->outcomes[i] = outcome;
    }
}

// The first run's machine-wide steps; where a refusing folder stopped one,
// rights may help and the folder is the system's Program Files, they go to
// an elevated run, once, and are judged by what is in place afterwards: the
// run's result only gives the reason for a step that is not. A folder of
// the user's choosing that refuses fails as it did.
void RunMachineWideSteps(StepRecords* records) {
    RunSteps(FirstRun, true, records);
    bool elevated = ProcessElevated();
    bool helps = false;
    for (size_t i = 0; i < StepCount; i++)
        helps |= MachineWide(InstallSteps[i]) && ElevatedRunHelps(elevated, records->outcomes[i]);
    if (!helps || !ProgramFilesIsSystems()) return;
    ElevatedEnd end = RunElevatedCopy(MainWindow, ElevatedRunArgument);
    for (size_t i = 0; i < StepCount; i++) {
        if (!MachineWide(InstallSteps[i])) continue;
        Outcome& outcome = records->outcomes[i];
        outcome = JudgeAfterElevatedRun(i, InstallSteps[i].found(records->paths[i]), end);
        // The installer's own file is what to look at, named as it was started.
        const char* self = ProgramPath().narrow;
        if (outcome.cause != OwnFileChanged || !*self) continue;
        ReleaseBlock(records->paths[i]);
        records->paths[i] = JoinTexts(self, "");
    }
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

UINT CodePageOf(TextSource source) {
    return source == ProgramText ? ProgramCodePage : source == SystemText ? SystemCodePage : CP_UTF8;
}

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
    HeapBlock wide((wchar_t*)AllocateBlock((uint32_t)(length + 1) * sizeof(wchar_t)));
    int units = length ? MultiByteToWideChar(CodePageOf(source), 0, text, (int)length, wide, (int)length) : 0;
    SIZE size = {};
    GetTextExtentPoint32W(((WideReport*)context)->dc, wide, units, &size);
    return size.cx;
}

void ReportFailures(const StepRecords& records) {
    StepFailure failures[StepCount];
    // The system's words for each error, UTF-8; on the heap, as the frame
    // stays under a page.
    constexpr uint32_t MessageBytes = 3 * 256;
    HeapBlock messages((char*)AllocateBlock(StepCount * MessageBytes));
    char* shown[StepCount] = {};
    size_t count = 0;
    for (size_t i = 0; i < StepCount; i++) {
        const Outcome& outcome = records.outcomes[i];
        if (outcome.cause == StepDone) continue;
        char* path = shown[count] = (char*)AllocateBlock((uint32_t)strlen(records.paths[i]) + 1);
        WriteDisplayPath(records.paths[i], SystemCharacterSize, path);
        // The obstacle at the temporary is named there: that is what to clear.
        if (outcome.atTemporary && path[0])
            path[strlen(path) - 1] = TemporaryLastByte(path[strlen(path) - 1]);
        // In UTF-16, whatever the code page: the system's language may have
        // characters that it lacks. A UTF-16 unit is at most 3 bytes of UTF-8.
        WCHAR words[256];
        DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      outcome.error, 0, words, 256, nullptr);
        while (length && (words[length - 1] == '\n' || words[length - 1] == '\r' || words[length - 1] == ' '))
            length--;
        char* message = messages + count * MessageBytes;
        message[length ? WideCharToMultiByte(CP_UTF8, 0, words, (int)length, message, MessageBytes - 1,
                                             nullptr, nullptr)
                       : 0] = 0;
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
    HeapBlock text((WCHAR*)AllocateBlock(ReportUnits * sizeof(WCHAR)));
    WideReport report = {screen, text, 0};
    text[0] = 0;
    const ReportSink sink = {PutPiece, MeasurePiece, SystemCharacterSize, &report,
                             GetSystemMetrics(SM_CXSCREEN) * 3 / 4};
    BuildInstallReport(failures, count, sink);
    ShowErrorBox(MainWindow, "安装未完成", report.text);
    for (char* path : shown) ReleaseBlock(path);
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
    RunMachineWideSteps(&records);
    RunSteps(FirstRun, false, &records);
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

namespace {

int32_t WholeRunFailed(uint32_t error) {
    return (int32_t)ElevatedResultCode(WholeRun, {SystemError, false, error});
}

}  // namespace

// Its environment is the user's, built afresh: the user may set its
// ProgramFiles. It writes nothing unless that is the system's folder, as
// the first run's was.
int32_t RunElevatedSteps() {
    StartWindowlessRun(WholeRunFailed);
    if (!ProgramFilesIsSystems())
        return (int32_t)ElevatedResultCode(WholeRun, {ProgramFilesNotSystems, false, 0});
    StepRecords records;
    RunSteps(ElevatedRun, true, &records);
    for (size_t i = 0; i < StepCount; i++)
        if (MachineWide(InstallSteps[i]) && records.outcomes[i].cause != StepDone)
            return (int32_t)ElevatedResultCode(i, records.outcomes[i]);
    return (int32_t)ElevatedResultCode(0, Done);
}
