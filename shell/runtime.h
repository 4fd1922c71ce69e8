// The component runtime's public face: the life of the process and the
// references that name the program's windows and controls.
#pragma once
#include <stdint.h>

struct ControlRef {
    uint32_t window;
    uint32_t control;  // 0, or top four bits clear: the window itself
};

enum : uint32_t {
    MainWindowId = 0x52010001,
    MainWindowSelf = 0x06010000,
    NoteLabelId = 0x1601001A,       // 透明标签1
    BannerBoxId = 0x16010017,       // 图片框1
    FinishButtonId = 0x16010016,    // 图形按钮4
    MinimiseButtonId = 0x16010005,  // 图形按钮3
    CloseButtonId = 0x16010004,     // 图形按钮2
    InstallButtonId = 0x16010002,   // 图形按钮1
};

const ControlRef MainWindow = {MainWindowId, MainWindowSelf};

// The program's start routine: runs until the message loop has ended.
int StartProgram();
void RunMessageLoop();
void CloseMainWindow(ControlRef window, bool atOnce = false);
[[noreturn]] void EndProgram(int32_t exitCode);
[[noreturn]] void ReportRuntimeError(const char* message, int32_t code);
void ShutdownRuntime();

// An entry point of shell32, or nullptr. Only the install and the note need
// the shell, so it is loaded at their first call, not with the program (the
// shell and what it pulls in weigh 0.8 MB).
void (*ShellFunction(const char* name))();

// The value of the quit message that ended the loop.
int32_t QuitCode();

// Texts and blocks handed to the program come from the process heap; a
// refused request is fatal ("分配 %d 字节内存失败!").
char* AllocateText(uint32_t size);
void ReleaseText(char* text);
