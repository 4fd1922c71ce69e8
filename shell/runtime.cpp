#include "shell/runtime.h"

#include <ole2.h>
#include <windows.h>

#include "shell/carried/blocks.h"
#include "shell/error_text.h"
#include "shell/program_path.h"
#include "shell/program_window.h"
#include "shell/stamp.h"

namespace {

struct ApplicationState {
    char programFolder[MAX_PATH];
    bool oleInitialised;
    // A run with no one to show a box to: its fatal errors end it with the
    // exit code this gives for their system error code.
    int32_t (*windowlessEnd)(uint32_t error);
    WindowTable windows;
    const ProgramHandler* handlers;
    size_t handlerCount;
    bool finishing;  // start-up's idle work begun: the first frame is painted
    bool shuttingDown;
};

ApplicationState app;

// Every bound event must name a handler of the program for that event.
bool BindingsResolve(const WindowTable* table) {
    for (uint32_t w = 0; w < table->count; w++) {
        const WindowTemplate* t = &table->windows[w];
        for (uint32_t e = 0; e < t->entryCount; e++)
            for (uint32_t b = 0; b < t->entries[e].bindingCount; b++) {
                const EventBinding* binding = &t->entries[e].bindings[b];
                if (binding->handler.size && !FindProgramHandler(binding->handler, binding->event))
                    return false;
            }
    }
    return true;
}

// What every run does first: relative paths resolve against the installer's
// own folder, whatever folder it was started from, and nothing is read from
// the carried blocks before the whole file is checked.
void PrepareRun() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length >= sizeof path) length = 0;
    path[length] = 0;
    RepairSharePath(path);
    ProgramPathSplit split = SplitProgramPath(path, SystemCharacterSize);
    memcpy(app.programFolder, path, split.folderLength);
    app.programFolder[split.folderLength] = 0;
    SetCurrentDirectoryA(app.programFolder);
    OpenCarried();
}

// The layout's windows are expanded to be read; its files as they are drawn
// (DecodePicture), the first frame's first.
bool ReadCarriedLayout(WindowTable* table) {
    ExpandedBlock layout = CarriedBytes(CarriedLayout);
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
    if (!app.finishing) STAMP('p');
    app.finishing = true;
    if (ExpandCarriedPiece() || ReadyNextElement()) return true;
    ExpandedBlock layout = CarriedBytes(CarriedLayout);
    ReleaseCarried(CarriedLayout, LayoutFilesAt(layout.data, layout.size));
    STAMP('r');
    STAMP_FLUSH();
    return false;
}

// Without SetDefaultDllDirectories, the DLLs that Windows loads by name
// after the process has started: the LZMA SDK's list for its installer,
// which makes the same calls (a window and its theme, COM, the shell and
// its links). Those the installer imports are KnownDLLs, always taken from
// the system folder.
constexpr char LaterSystemDlls[] =
    "uxtheme.dll\0dwmapi.dll\0userenv.dll\0setupapi.dll\0apphelp.dll\0propsys.dll\0cryptbase.dll\0"
    "oleacc.dll\0clbcatq.dll\0version.dll\0";

// A windowless run's fatal error: its exit code says what went wrong.
void EndWindowless(DWORD error) {
    if (app.windowlessEnd) EndProgram(app.windowlessEnd(error));
}

// The box of ReportRuntimeError, its message ended by the system's words
// for systemError where that is not 0: those are in UTF-16 already.
[[noreturn]] void ShowRuntimeError(const char* message, int32_t code, DWORD systemError) {
    // On the stack, not the heap: the box may be telling that the heap refused.
    char text[1024];
    BuildErrorText(text, sizeof text, message, code);
    WCHAR wideText[1024], title[16];
    int length = MultiByteToWideChar(ProgramCodePage, 0, text, -1, wideText, 1024);
    // Over the message's closing CR LF, which the system's words bring.
    if (systemError && length >= 3) {
        wideText[length - 3] = 0;
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, systemError, 0,
                       wideText + length - 3, 1024 - (length - 3), nullptr);
    }
    MultiByteToWideChar(ProgramCodePage, 0, "错误", -1, title, 16);
    MessageBoxW(nullptr, wideText, title, MB_OK | MB_ICONERROR);
    EndProgram(-1);
}

}  // namespace

const ProgramHandler* FindProgramHandler(Bytes name, ControlEvent event) {
    for (size_t i = 0; i < app.handlerCount; i++)
        if (app.handlers[i].event == event && BytesEqual(name, app.handlers[i].name)) return &app.handlers[i];
    return nullptr;
}

int32_t StartProgram(uint32_t startWindow, const ProgramHandler* handlers, size_t handlerCount) {
    app.handlers = handlers;
    app.handlerCount = handlerCount;
    app.oleInitialised = SUCCEEDED(OleInitialize(nullptr));
    STAMP('o');
    PrepareRun();

    if (!ReadCarriedLayout(&app.windows) || !BindingsResolve(&app.windows))
        ReportStartFailure("载入窗口模板数据段出错!");

    const WindowTemplate* start = FindWindowTemplate(&app.windows, startWindow);
    if (!start || !ShowProgramWindow(start)) ReportStartFailure("载入启动窗口失败");

    return RunMessageLoop(FinishStartup);
}

void StartWindowlessRun(int32_t (*exitCodeOf)(uint32_t error)) {
    app.windowlessEnd = exitCodeOf;
    PrepareRun();
    ExpandCarried();
}

void CloseMainWindow(ControlRef ref, bool atOnce) {
    ProgramWindow* w = FindProgramWindow(ref.window);
    if (!w || !IsWindowId(ref.control)) ReportRuntimeError(MissingTarget, 0);
    w->destroyRequested = true;
    if (atOnce)
        SendMessageA(w->window, DestroyRequestMessage, 0, 0);
    else
        PostMessageA(w->window, DestroyRequestMessage, 0, 0);
}

void EndProgram(int32_t exitCode) {
    ShutdownRuntime();
    ExitProcess((UINT)exitCode);
}

void ShutdownRuntime() {
    if (app.shuttingDown) return;
    app.shuttingDown = true;
    app.windows.count = 0;
    if (app.oleInitialised) {
        OleUninitialize();
        app.oleInitialised = false;
    }
}

void ReportRuntimeError(const char* message, int32_t code) { ShowRuntimeError(message, code, 0); }

void ReportDamagedInstaller() {
    EndWindowless(ERROR_FILE_CORRUPT);
    // Damage found after the first frame takes the window away first: nothing
    // built from a damaged installer stays on screen beside the box.
    DestroyProgramWindows();
    ReportRuntimeError("安装程序已损坏，请重新下载。", 0);
}

void ReportUnreadableInstaller(uint32_t error) {
    EndWindowless(error);
    ShowRuntimeError("无法读取安装程序文件：", (int32_t)error, error);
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
    for (const char* name = LaterSystemDlls; *name; name += strlen(name) + 1) LoadSystemDll(name);
}

void* LoadSystemDll(const char* name) {
    // What the DLL imports is searched for in its own folder first, not in
    // the application's.
    WCHAR path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = strlen(name);
    if (!length || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length++] = '\\';
    for (size_t i = 0; i <= nameLength; i++) path[length + i] = (unsigned char)name[i];
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void (*ShellFunction(const char* name))() {
    // Loaded once, for the life of the process.
    static HMODULE shell;
    if (!shell) shell = (HMODULE)LoadSystemDll("shell32.dll");
    return shell ? (void (*)())GetProcAddress(shell, name) : nullptr;
}

void ReportAllocationFailure(uint32_t size) {
    EndWindowless(ERROR_NOT_ENOUGH_MEMORY);
    char message[64];
    BuildAllocationMessage(message, sizeof message, size);
    ReportRuntimeError(message, 0);
}

char* AllocateText(uint32_t size) {
    char* text = (char*)HeapAlloc(GetProcessHeap(), 0, size);
    if (!text) ReportAllocationFailure(size);
    return text;
}

void ReleaseText(void* text) {
    if (text) HeapFree(GetProcessHeap(), 0, text);
}

size_t SystemCharacterSize(unsigned char lead) {
    // IsDBCSLeadByte is false for every byte under UTF-8.
    return GetACP() == CP_UTF8 ? Utf8CharacterSize(lead) : IsDBCSLeadByte(lead) ? 2 : 1;
}

wchar_t* WidenText(const char* text, uint32_t codePage) {
    int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    auto* wide = (wchar_t*)AllocateText((uint32_t)(length ? length : 1) * sizeof(wchar_t));
    if (!MultiByteToWideChar(codePage, 0, text, -1, wide, length)) wide[0] = 0;
    return wide;
}
