// The installer's own path: split into its folder and its file name, and
// put in the forms the Win32 file functions take.
#pragma once
#include <stddef.h>

#include "shell/characters.h"

struct ProgramPathSplit {
    size_t folderLength;  // the folder is path[0, folderLength), no trailing "\"
    size_t nameOffset;    // the file name starts here
};

// Splits at the last "\" that is not the trail byte of a double-byte
// character of the path's code page.
ProgramPathSplit SplitProgramPath(const char* path, CharacterSize size);

// Wine names a program started from a share by its NT path without the
// "\??\", "UNC\server\share\…", which no Win32 call opens: in place, the
// form Windows gives, "\\server\share\…". Any other path stays.
void RepairSharePath(wchar_t* path);

// A final path as GetFinalPathNameByHandle gives it, in place without its
// "\\?\": "\\?\C:\…" as "C:\…", "\\?\UNC\server\share\…" as
// "\\server\share\…". A form that needs the prefix (a volume's name, Wine's
// "\\?\unix\…") stays.
void PlainFinalPath(wchar_t* path);
