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
