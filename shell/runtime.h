// The component runtime's public face: the life of the process, the
// references that name windows and controls, and the services it offers the
// program's handlers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "shell/events.h"

struct ControlRef {
    uint32_t window;
    uint32_t control;  // a control, or a window identifier (IsWindowId): the window itself
};

// Limits the search for a DLL named without a folder, by the program or by the
// system code it calls, to the system folder: never the installer's own folder
// (a downloads folder, say) or the current one. The first thing the process does.
void RestrictDllSearch();
// Its way where Windows 7 lacks SetDefaultDllDirectories (its 2011 loader
// update, KB2533623): what Windows loads by name later is loaded first.
void RestrictDllSearchByLoadingFirst();

// Starts OLE, builds and shows the window startWindow of the embedded layout
// with its events bound by name to these handlers, and runs the message loop
// until it ends; returns the loop's quit code.
int32_t StartProgram(uint32_t startWindow, const ProgramHandler* handlers, size_t handlerCount);
// Starts a run with no window, no box and no COM: the program folder made
// current and the carried blocks expanded and checked, as for StartProgram.
// Its fatal errors end it at once with the exit code exitCodeOf gives for
// their system error code: ERROR_FILE_CORRUPT for a damaged installer,
// ERROR_NOT_ENOUGH_MEMORY for a refused heap, the error that kept the
// installer's own file from being read.
void StartWindowlessRun(int32_t (*exitCodeOf)(uint32_t error));

// A DLL of the system folder, an HMODULE, loaded by its full path: one of
// that name planted beside the installer, say in a downloads folder, is
// never the one loaded. nullptr if it cannot be loaded.
void* LoadSystemDll(const char* name);
// An entry point of shell32, or nullptr. Only the install and the note need
// the shell, so it is loaded at their first call, not with the program (the
// shell and what it pulls in weigh 0.8 MB), and kept from then on.
void (*ShellFunction(const char* name))();
