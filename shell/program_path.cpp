#include "shell/program_path.h"

size_t ProgramFolderLength(const wchar_t* path) {
    size_t folder = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\') folder = i;
    return folder == 2 && path[1] == ':' ? 3 : folder;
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
