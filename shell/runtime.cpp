#include "shell/runtime.h"

#include <ole2.h>
#include <windows.h>

#include "shell/carried.h"
#include "shell/error_text.h"
#include "shell/program_path.h"
#include "shell/program_window.h"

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
// own folder, whatever folder it was started from, and nothing is built from
// the carried blocks before they are checked.
void PrepareRun() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length >= sizeof path) length = 0;
    path[length] = 0;
    RepairSharePath(path);
    ProgramPathSplit split = SplitProgramPath(path, IsSystemLeadByte);
    memcpy(app.programFolder, path, split.folderLength);
    app.programFolder[split.folderLength] = 0;
    SetCurrentDirectoryA(app.programFolder);
    ExpandCarried();
}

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
    PrepareRun();

    ExpandedBlock layout = CarriedBytes(CarriedLayout);
    if (!ReadLayout(layout.data, layout.size, &app.windows) || !BindingsResolve(&app.windows))
        ReportRuntimeError("载入窗口模板数据段出错!", 0);

    const WindowTemplate* start = FindWindowTemplate(&app.windows, startWindow);
    if (!start || !ShowProgramWindow(start)) ReportRuntimeError("载入启动窗口失败", 0);

    return RunMessageLoop();
}

void StartWindowlessRun(int32_t (*exitCodeOf)(uint32_t error)) {
    app.windowlessEnd = exitCodeOf;
    PrepareRun();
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
    ReportRuntimeError("安装程序已损坏，请重新下载。", 0);
}

void ReportUnreadableInstaller(uint32_t error) {
    EndWindowless(error);
    ShowRuntimeError("无法读取安装程序文件：", (int32_t)error, error);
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
