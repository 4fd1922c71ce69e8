// Splitting the installer's own path into its folder and its file name.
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
