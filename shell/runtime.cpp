#include "shell/runtime.h"

#include <ole2.h>
#include <windows.h>

#include "shell/carried.h"
#include "shell/error_text.h"
#include "shell/program_path.h"
#include "shell/program_window.h"
#include "shell/stamp.h"

namespace {

struct ApplicationState {
    char programFolder[MAX_PATH];
    bool oleInitialised;
    bool windowless;  // no one to show a box to: fatal errors end with an error code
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
    ProgramPathSplit split = SplitProgramPath(path, IsSystemLeadByte);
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

// A windowless run's fatal error: its exit code says what went wrong.
void EndWindowless(DWORD error) {
    if (app.windowless) EndProgram((int32_t)error);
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

void StartWindowlessRun() {
    app.windowless = true;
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

void ReportRuntimeError(const char* message, int32_t code) {
    // On the stack, not the heap: the box may be telling that the heap refused.
    char text[1024];
    BuildErrorText(text, sizeof text, message, code);
    WCHAR wideText[1024], title[16];
    MultiByteToWideChar(ProgramCodePage, 0, text, -1, wideText, 1024);
    MultiByteToWideChar(ProgramCodePage, 0, "错误", -1, title, 16);
    MessageBoxW(nullptr, wideText, title, MB_OK | MB_ICONERROR);
    EndProgram(-1);
}

void ReportDamagedInstaller() {
    EndWindowless(ERROR_FILE_CORRUPT);
    // Damage found after the first frame takes the window away first: nothing
    // built from a damaged installer stays on screen beside the box.
    DestroyProgramWindows();
    ReportRuntimeError("安装程序已损坏，请重新下载。", 0);
}

void RestrictDllSearch() {
    // Windows 7 has SetDefaultDllDirectories only with its 2011 loader update;
    // without it, the current folder at least leaves the search.
    auto restrict = (decltype(&SetDefaultDllDirectories))(void (*)())GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryA("");
}

void (*ShellFunction(const char* name))() {
    // Loaded once, for the life of the process, by its full path: a
    // shell32.dll planted beside the installer, say in a downloads folder, is
    // never the one loaded.
    static HMODULE shell;
    if (!shell) {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (!length || length + sizeof "\\shell32.dll" > MAX_PATH) return nullptr;
        memcpy(path + length, "\\shell32.dll", sizeof "\\shell32.dll");
        shell = LoadLibraryA(path);
    }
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

void ReleaseText(char* text) {
    if (text) HeapFree(GetProcessHeap(), 0, text);
}

bool IsSystemLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte); }

void ReleaseText(wchar_t* text) { ReleaseText((char*)text); }

wchar_t* WidenText(const char* text, uint32_t codePage) {
    int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    auto* wide = (wchar_t*)AllocateText((uint32_t)(length ? length : 1) * sizeof(wchar_t));
    if (!MultiByteToWideChar(codePage, 0, text, -1, wide, length)) wide[0] = 0;
    return wide;
}
