#include "shell/program_path.h"

ProgramPathSplit SplitProgramPath(const char* path, bool (*isLeadByte)(unsigned char)) {
    ProgramPathSplit split = {0, 0};
    for (size_t i = 0; path[i]; i++) {
        if (isLeadByte((unsigned char)path[i]) && path[i + 1]) {
            i++;
        } else if (path[i] == '\\') {
            split.folderLength = i;
            split.nameOffset = i + 1;
        }
    }
    return split;
}
