#include "shell/runtime.h"

#include <ole2.h>
#include <windows.h>

#include "shell/carried/blocks.h"
#include "shell/process.h"
#include "shell/program_path.h"
#include "shell/program_window.h"
#include "shell/stamp.h"

namespace {

struct ApplicationState {
    bool oleInitialised;
    WindowTable windows;
    bool shuttingDown;
};

ApplicationState app;

// What every run does first: relative paths resolve against the installer's
// own folder, whatever folder it was started from, and nothing is read from
// the carried blocks before the whole file is checked.
void PrepareRun() {
    // In UTF-16, which holds a path that fits MAX_PATH in any code page.
    const wchar_t* path = ProgramPath().wide;
    WCHAR folder[MAX_PATH];
    size_t length = ProgramFolderLength(path);
    memcpy(folder, path, length * sizeof(WCHAR));
    folder[length] = 0;
    SetCurrentDirectoryW(folder);
    OpenCarried();
}

// The layout's windows are expanded to be read; its files as they are drawn
// (DecodePicture), the first frame's first.
bool ReadCarriedLayout(WindowTable* table) {
    ExpandedBlock layout = CarriedLayout();
    ExpandCarriedThrough(layout.data + (layout.size < LayoutHeaderSize ? layout.size : LayoutHeaderSize));
    ExpandCarriedThrough(layout.data + LayoutFilesAt(layout.data, layout.size));
    return ReadLayout(layout.data, layout.size, table);
}

// Only part of the layout is expanded when it is read: a block that fails its
// whole check is reported as damaged rather than as what it made of the
// layout.
[[noreturn]] void ReportStartFailure(const char* message) {
    ExpandCarried();
    ReportRuntimeError(message, 0);
}

// What start-up leaves for the loop's first idle moments, after the first
// frame and before any input, a short piece at a time, so that what the
// window system still does for that frame comes between: the blocks expanded
// on and checked whole, the pictures the first frame did not show, then the
// pictures' bytes given back, their device bitmaps made.
bool FinishStartup() {
    static bool begun;  // the first frame is painted: the timing build's mark
    if (!begun) STAMP('p');
    begun = true;
    if (ExpandCarriedPiece() || ReadyNextElement()) return true;
    ExpandedBlock layout = CarriedLayout();
    ReleaseCarriedLayout(LayoutFilesAt(layout.data, layout.size));
    STAMP('r');
    STAMP_FLUSH();
    return false;
}

// What a windowed run set up, taken down once, at its end however it comes.
void ShutdownRuntime() {
    if (app.shuttingDown) return;
    app.shuttingDown = true;
    app.windows.count = 0;
    if (app.oleInitialised) {
        OleUninitialize();
        app.oleInitialised = false;
    }
}

// Without SetDefaultDllDirectories, the DLLs that Windows loads by name
// after the process has started: the LZMA SDK's list for its installer,
// which makes the same calls (a window and its theme, COM, the shell and
// its links), and ntmarta.dll, which the security calls behind making a
// folder load, as NSIS's list has it. Those the installer imports are
// KnownDLLs, always taken from the system folder.
constexpr char LaterSystemDlls[] =
    "uxtheme.dll\0dwmapi.dll\0userenv.dll\0setupapi.dll\0apphelp.dll\0propsys.dll\0cryptbase.dll\0"
    "oleacc.dll\0clbcatq.dll\0version.dll\0ntmarta.dll\0";

// Where what a system DLL imports is searched for: the system folder alone,
// unless Windows 7 lacks its 2011 loader update, which brought that flag;
// there the DLL's own folder comes first, then the usual search.
DWORD systemDllSearch = LOAD_LIBRARY_SEARCH_SYSTEM32;

}  // namespace

int32_t StartProgram(uint32_t startWindow, const ProgramHandler* handlers, size_t handlerCount) {
    processEnd = {nullptr, DestroyProgramWindows, ShutdownRuntime};
    app.oleInitialised = SUCCEEDED(OleInitialize(nullptr));
    STAMP('o');
    PrepareRun();

    if (!ReadCarriedLayout(&app.windows) || !UseProgramHandlers(&app.windows, handlers, handlerCount))
        ReportStartFailure("载入窗口模板数据段出错!");

    const WindowTemplate* start = FindWindowTemplate(&app.windows, startWindow);
    if (!start || !ShowProgramWindow(start)) ReportStartFailure("载入启动窗口失败");

    return RunMessageLoop(FinishStartup);
}

void StartWindowlessRun(int32_t (*exitCodeOf)(uint32_t error)) {
    processEnd.windowlessExit = exitCodeOf;
    PrepareRun();
    ExpandCarried();
}

void RestrictDllSearch() {
    auto restrict = (decltype(&SetDefaultDllDirectories))(void (*)())GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) RestrictDllSearchByLoadingFirst();
}

void RestrictDllSearchByLoadingFirst() {
    // The current folder leaves the search; the application's folder stays
    // first in it, so each DLL that Windows loads by name later is loaded
    // now, from the system folder, and a later load by name finds it loaded.
    SetDllDirectoryA("");
    systemDllSearch = LOAD_WITH_ALTERED_SEARCH_PATH;
    for (const char* name = LaterSystemDlls; *name; name += strlen(name) + 1) LoadSystemDll(name);
}

void* LoadSystemDll(const char* name) {
    WCHAR path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = strlen(name);
    if (!length || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length++] = '\\';
    for (size_t i = 0; i <= nameLength; i++) path[length + i] = (unsigned char)name[i];
    return LoadLibraryExW(path, nullptr, systemDllSearch);
}

void (*ShellFunction(const char* name))() {
    // Loaded once, for the life of the process.
    static HMODULE shell;
    if (!shell) shell = (HMODULE)LoadSystemDll("shell32.dll");
    return shell ? (void (*)())GetProcAddress(shell, name) : nullptr;
}
