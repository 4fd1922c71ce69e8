// What the program asks of the shell for its elevated run: the fields of
// SHELLEXECUTEINFOW that it sets, built without windows.h.
#pragma once
#include <stdint.h>

// The mask bits and the show command of the request, as shellapi.h and
// winuser.h give them (the Win32 code checks them there).
constexpr uint32_t MaskNoCloseProcess = 0x40, MaskNoAsync = 0x100, MaskFlagNoUi = 0x400,
                   MaskNoZoneChecks = 0x800000;
constexpr int32_t ShowHidden = 0;

struct ElevationRequest {
    uint32_t mask;
    void* owner;  // the window the prompt belongs to
    const wchar_t* verb;
    const wchar_t* file;
    const wchar_t* parameters;
    int32_t show;
};

// The elevation prompt's request to run file with parameters: a handle to
// wait on, the shell's own errors left to the caller, and no second zone
// check of a downloaded file that starts itself.
ElevationRequest BuildElevationRequest(void* owner, const wchar_t* file, const wchar_t* parameters);
