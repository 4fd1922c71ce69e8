// What the process offers every part of the program, beneath the rest of
// the shell: heap blocks, UTF-16 of its texts, its own path, and the fatal
// box that ends it. Nothing here knows of windows, COM or the carried blocks.
#pragma once
#include <stddef.h>
#include <stdint.h>

// What a run set up that the process takes down at its end, whatever ends
// it; set by the run's start-up (shell/runtime.cpp), nullptr: nothing.
struct ProcessEnd {
    // A run with no one to show a box to: its fatal errors end it with the
    // exit code this gives for their system error code.
    int32_t (*windowlessExit)(uint32_t error);
    void (*removeWindows)();  // before the box of a damaged installer
    void (*shutdown)();       // before the process exits
};
extern ProcessEnd processEnd;

[[noreturn]] void EndProgram(int32_t exitCode);
[[noreturn]] void ReportRuntimeError(const char* message, int32_t code);

// Blocks handed to the program (texts, pictures' pixels, work areas) come
// from the process heap; a refused request is fatal ("分配 %d 字节内存失败!").
void* AllocateBlock(uint32_t size);
[[noreturn]] void ReportAllocationFailure(uint32_t size);
// The carried blocks fail their check: fatal ("安装程序已损坏，请重新下载。").
[[noreturn]] void ReportDamagedInstaller();
// The installer's own file cannot be read: fatal, with the system's words
// for the error, which is no sign of damage.
[[noreturn]] void ReportUnreadableInstaller(uint32_t error);
// The one of the two that the error of the installer's own file tells:
// ERROR_FILE_CORRUPT, damage; any other, a file that cannot be read.
[[noreturn]] void ReportOwnFileFailure(uint32_t error);
// Gives back a block of the process heap; nullptr is none.
void ReleaseBlock(void* block);

// The program's own texts (its literals, the layout's texts) are GBK whatever
// the system's code page; paths and the system's words are in the system's.
constexpr uint32_t ProgramCodePage = 936, SystemCodePage = 0 /* CP_ACP */;
// The bytes of the character that a byte of a text in the system's code page
// begins: a DBCS trail byte may look like "\" or any other ASCII; no byte of
// a UTF-8 character does, but the character must not be cut.
size_t SystemCharacterSize(unsigned char lead);
// The UTF-16 of a text in that code page, for the wide entry points, which
// show it right under any system code page; a new heap block.
wchar_t* WidenText(const char* text, uint32_t codePage);
// A UTF-16 text in the system's code page, a new heap block. Where that code
// page lacks one of its characters, the code page's default character stands
// for it and exact is cleared: never a look-alike, as "L" for "Ł", which may
// name another folder.
char* SystemText(const wchar_t* text, bool* exact);

// The installer's own path as the process was started with it, Wine's share
// path repaired (shell/program_path.h), in MAX_PATH units; fetched once.
struct ProgramPathTexts {
    uint32_t error;  // 0, or the system's error fetching it: then the path is ""
    wchar_t wide[260];
};
const ProgramPathTexts& ProgramPath();
