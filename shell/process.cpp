#include "shell/process.h"

#include <windows.h>

#include "shell/characters.h"
#include "shell/error_text.h"
#include "shell/program_path.h"

ProcessEnd processEnd;

namespace {

// A windowless run's fatal error: its exit code says what went wrong.
void EndWindowless(DWORD error) {
    if (processEnd.windowlessExit) EndProgram(processEnd.windowlessExit(error));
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

void EndProgram(int32_t exitCode) {
    if (processEnd.shutdown) processEnd.shutdown();
    ExitProcess((UINT)exitCode);
}

void ReportRuntimeError(const char* message, int32_t code) { ShowRuntimeError(message, code, 0); }

void ReportDamagedInstaller() {
    EndWindowless(ERROR_FILE_CORRUPT);
    // Damage found after the first frame takes the window away first: nothing
    // built from a damaged installer stays on screen beside the box.
    if (processEnd.removeWindows) processEnd.removeWindows();
    ReportRuntimeError("安装程序已损坏，请重新下载。", 0);
}

void ReportUnreadableInstaller(uint32_t error) {
    EndWindowless(error);
    ShowRuntimeError("无法读取安装程序文件：", (int32_t)error, error);
}

void ReportOwnFileFailure(uint32_t error) {
    if (error == ERROR_FILE_CORRUPT) ReportDamagedInstaller();
    ReportUnreadableInstaller(error);
}

void ReportAllocationFailure(uint32_t size) {
    EndWindowless(ERROR_NOT_ENOUGH_MEMORY);
    char message[64];
    BuildAllocationMessage(message, sizeof message, size);
    ReportRuntimeError(message, 0);
}

void* AllocateBlock(uint32_t size) {
    void* block = HeapAlloc(GetProcessHeap(), 0, size);
    if (!block) ReportAllocationFailure(size);
    return block;
}

void ReleaseBlock(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

size_t SystemCharacterSize(unsigned char lead) {
    // IsDBCSLeadByte is false for every byte under UTF-8.
    return GetACP() == CP_UTF8 ? Utf8CharacterSize(lead) : IsDBCSLeadByte(lead) ? 2 : 1;
}

wchar_t* WidenText(const char* text, uint32_t codePage) {
    int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    auto* wide = (wchar_t*)AllocateBlock((uint32_t)(length ? length : 1) * sizeof(wchar_t));
    if (!MultiByteToWideChar(codePage, 0, text, -1, wide, length)) wide[0] = 0;
    return wide;
}

char* SystemText(const wchar_t* text, bool* exact) {
    // UTF-8 holds every character; only a lone surrogate has no form there.
    bool utf8 = GetACP() == CP_UTF8;
    BOOL defaulted = FALSE;
    auto convert = [&](DWORD flags, char* out, int size) {
        return WideCharToMultiByte(CP_ACP, flags, text, -1, out, size, nullptr, utf8 ? nullptr : &defaulted);
    };
    DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    int size = convert(flags, nullptr, 0);
    *exact = size && !defaulted;
    // A lone surrogate, which UTF-8 then writes as U+FFFD.
    if (!size && utf8) size = convert(flags = 0, nullptr, 0);
    char* narrow = (char*)AllocateBlock((uint32_t)(size ? size : 1));
    if (!convert(flags, narrow, size)) narrow[0] = 0;
    return narrow;
}

const ProgramPathTexts& ProgramPath() {
    static ProgramPathTexts path;
    static bool fetched;
    if (fetched) return path;
    fetched = true;
    DWORD length = GetModuleFileNameW(nullptr, path.wide, MAX_PATH);
    path.error = !length ? GetLastError() : length >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : 0;
    if (path.error) {
        path.wide[0] = 0;
        return path;
    }
    RepairSharePath(path.wide);
    return path;
}
