#include "shell/program_path.h"

#include <string.h>

ProgramPathSplit SplitProgramPath(const char* path, CharacterSize size) {
    ProgramPathSplit split = {0, 0};
    size_t length = strlen(path);
    for (size_t i = 0; i < length; i = NextCharacter(path, i, length, size))
        if (path[i] == '\\') {
            split.folderLength = i;
            split.nameOffset = i + 1;
        }
    return split;
}

namespace {

bool StartsWith(const wchar_t* path, const char* start) {
    for (; *start; start++, path++)
        if (*path != (wchar_t)*start) return false;  // start is ASCII
    return true;
}

// Drops count units at at, the rest moving up with its NUL.
void Drop(wchar_t* path, size_t at, size_t count) {
    for (size_t i = at; (path[i] = path[i + count]) != 0; i++) {
    }
}

}  // namespace

void RepairSharePath(wchar_t* path) {
    // "UNC" becomes "\", before the "\" that follows it.
    if (!StartsWith(path, "UNC\\")) return;
    path[0] = '\\';
    Drop(path, 1, 2);
}

void PlainFinalPath(wchar_t* path) {
    if (!StartsWith(path, "\\\\?\\")) return;
    if (StartsWith(path + 4, "UNC\\")) {
        Drop(path, 2, 6);
        return;
    }
    wchar_t letter = path[4] | 0x20;  // lower case
    if (letter >= 'a' && letter <= 'z' && path[5] == ':' && path[6] == '\\') Drop(path, 0, 4);
}
