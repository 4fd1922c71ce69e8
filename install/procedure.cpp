#include "install/procedure.h"

#include <windows.h>

#include "install/elevation.h"
#include "install/operations.h"
#include "install/payload.h"
#include "install/report_box.h"
#include "install/targets.h"
#include "layout_ids.h"
#include "shell/command_line.h"
#include "shell/process.h"
#include "shell/scope.h"
#include "shell/stamp.h"
#include "shell/window_ops.h"

static_assert(ErrorFileNotFound == ERROR_FILE_NOT_FOUND && ErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  ErrorAccessDenied == ERROR_ACCESS_DENIED && ErrorCancelled == ERROR_CANCELLED &&
                  ErrorFileCorrupt == ERROR_FILE_CORRUPT,
              "the install's error codes are the system's");

namespace {

// The folder value a step's suffix joins.
enum StepPlace : uint8_t {
    PlaceProgramFiles,
    PlaceDesktop,
    PlaceStartMenuPrograms,
};

// The elevated run writes with an administrator's rights: only into the
// system's Program Files, never into a folder the user's environment names.
// exact is cleared where the folder value holds a character that the
// system's code page lacks: the path names no folder of the install.
char* PathIn(InstallRun run, StepPlace place, const char* suffix, bool* exact) {
    if (place == PlaceProgramFiles)
        return JoinTexts(HeapBlock(run == RunElevated ? SystemProgramFiles(exact)
                                                      : ReadEnvironmentText(ProgramFilesVariable, exact)),
                         suffix);
    HeapBlock folder(
        GetSpecialFolder(place == PlaceDesktop ? SelectorDesktop : SelectorStartMenuPrograms, exact));
    // The empty text, naming no place, where the shell gave no folder: the
    // suffix alone would be the root of the current drive.
    return JoinTexts(folder, folder[0] ? suffix : "");
}

// The elevated run installs into the system's Program Files alone: it is
// asked for, and does its steps, only where ProgramFiles names that folder.
bool ProgramFilesIsSystems() {
    bool exact;
    HeapBlock programFiles(ReadEnvironmentText(ProgramFilesVariable, &exact));
    return exact && NamesSystemProgramFiles(programFiles);
}

// A payload that cannot be had is the installer's own fault, not the
// step's: once the target is left as it was, the program ends as at
// start-up, with the box of a damaged or an unreadable installer.
Outcome WritePayload(const char* path) {
    AppPayload payload;
    Outcome outcome = WriteBytesToFile(path, &payload);
    if (payload.error) ReportOwnFileFailure(payload.error);
    return outcome;
}

// Each link's target is read anew, as the steps' paths are.
Outcome SaveShortcut(const char* path) {
    bool exact;
    HeapBlock target(PathIn(RunFirst, PlaceProgramFiles, InstallExeSuffix, &exact));
    if (!exact) return {CauseTargetUnusable, false, ErrorNoUnicodeTranslation};
    return CreateShortcut(path, target, ShortcutDescription);
}

Outcome FoundFolder(const char* path) {
    return FolderPresent(path) ? Done : Outcome{CauseSystemError, false, ErrorPathNotFound};
}

Outcome FoundPayload(const char* path) {
    return FileHoldsPayload(path) ? Done : Outcome{CauseSystemError, false, ErrorFileNotFound};
}

struct InstallStep {
    const char* text;  // what the step does, as the report names it
    StepPlace place;
    FailureCause folderUnknown;   // when the shell gives no folder for the place
    bool intoFolderOfStepBefore;  // it writes into the folder that the step before it makes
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
    {"创建安装文件夹", PlaceProgramFiles, CauseSystemError, false, InstallFolderSuffix, CreateFolder,
     FoundFolder},
    {"写入程序文件", PlaceProgramFiles, CauseSystemError, true, InstallExeSuffix, WritePayload, FoundPayload},
    {"创建桌面快捷方式", PlaceDesktop, CauseDesktopUnknown, false, DesktopLinkSuffix, SaveShortcut, nullptr},
    {"创建开始菜单文件夹", PlaceStartMenuPrograms, CauseProgramsUnknown, false, InstallFolderSuffix,
     CreateFolder, nullptr},
    {"创建开始菜单快捷方式", PlaceStartMenuPrograms, CauseProgramsUnknown, true, StartMenuLinkSuffix,
     SaveShortcut, nullptr},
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
// finds no folder where the step before failed to make it names that. A
// path the system's code page cannot hold is not tried: its stand-ins might
// name another folder.
void RunSteps(InstallRun run, bool machineWide, StepRecords* records) {
    bool elevated = ProcessElevated(), systems = machineWide && ProgramFilesIsSystems();
    for (size_t i = 0; i < StepCount; i++) {
        const InstallStep& step = InstallSteps[i];
        if (MachineWide(step) != machineWide) continue;
        bool exact;
        char* path = records->paths[i] = PathIn(run, step.place, step.suffix, &exact);
        Outcome outcome = !exact    ? Outcome{CauseSystemError, false, ErrorNoUnicodeTranslation}
                          : path[0] ? step.run(path)
                                    : Outcome{step.folderUnknown, false, 0};
        if (outcome.error == ErrorPathNotFound && step.intoFolderOfStepBefore &&
            records->outcomes[i - 1].cause != CauseNone)
            outcome = {CauseEarlierStepFailed, false, 0};
        records->outcomes[i] = AsRightsLeaveIt(outcome, machineWide, elevated, systems);
    }
}

// The first run's machine-wide steps; where a refusing folder stopped one
// and rights may help (AsRightsLeaveIt), they go to an elevated run, once,
// and are judged by what is in place afterwards: the run's result only
// gives the reason for a step that is not.
void RunMachineWideSteps(StepRecords* records) {
    RunSteps(RunFirst, true, records);
    bool helps = false;
    for (size_t i = 0; i < StepCount; i++)
        helps |= MachineWide(InstallSteps[i]) && records->outcomes[i].cause == CauseFolderRefused;
    if (!helps) return;
    ElevatedEnd end = RunElevatedCopy(MainWindow, ElevatedRunArgument);
    // It read the same file, which the first run still holds.
    if (ElevatedRunFoundDamage(end)) ReportDamagedInstaller();
    for (size_t i = 0; i < StepCount; i++)
        if (MachineWide(InstallSteps[i]))
            records->outcomes[i] = JudgeAfterElevatedRun(i, InstallSteps[i].found(records->paths[i]), end);
}

// The box of the steps that did not do their part; where the installer's
// own file kept the elevated run from starting, its path, as it was started.
void ReportFailures(const StepRecords& records) {
    StepFailure failures[StepCount];
    size_t count = 0;
    bool ownFile = false;
    for (size_t i = 0; i < StepCount; i++)
        if (records.outcomes[i].cause != CauseNone) {
            failures[count++] = {InstallSteps[i].text, records.paths[i], records.outcomes[i], ""};
            ownFile |= records.outcomes[i].cause == CauseOwnFileChanged;
        }
    bool exact;
    ShowInstallReport(failures, count, HeapBlock(SystemText(ownFile ? ProgramPath().wide : L"", &exact)));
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
    RunSteps(RunFirst, false, &records);
    SetControlVisible(BannerBox, false);
    for (const Outcome& outcome : records.outcomes)
        if (outcome.cause != CauseNone) {
            ReportFailures(records);
            return;
        }
    SetControlVisible(FinishButton, true);
    AlertReader(FinishButton);
    STAMP('f');
    STAMP_FLUSH();
}

namespace {

int32_t WholeRunFailed(uint32_t error) {
    return (int32_t)ElevatedResultCode(WholeRun, {CauseSystemError, false, error});
}

}  // namespace

bool ElevatedRunAsked() { return OnlyArgumentIs(GetCommandLineW(), ElevatedRunArgument); }

// Its environment is the user's, built afresh: the user may set its
// ProgramFiles. It writes nothing unless that is the system's folder, as
// the first run's was.
int32_t RunElevatedSteps() {
    StartWindowlessRun(WholeRunFailed);
    if (!ProgramFilesIsSystems())
        return (int32_t)ElevatedResultCode(WholeRun, {CauseProgramFilesNotSystems, false, 0});
    StepRecords records;
    RunSteps(RunElevated, true, &records);
    for (size_t i = 0; i < StepCount; i++)
        if (MachineWide(InstallSteps[i]) && records.outcomes[i].cause != CauseNone)
            return (int32_t)ElevatedResultCode(i, records.outcomes[i]);
    return (int32_t)ElevatedResultCode(0, Done);
}
