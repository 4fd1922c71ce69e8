// The install procedure's only ways to the environment, the file system and
// the shell. Every text returned is new, never null, and the caller's to
// free with ReleaseBlock; a folder value is in the system's code page, exact
// cleared where that lacks one of its characters (SystemText,
// shell/process.h). A step's operation answers what it came to, the
// refusals named by what stands in the way (install/outcome.h).
#pragma once
#include <stdint.h>

#include "install/outcome.h"
#include "install/targets.h"
#include "shell/carried/packed.h"

char* ReadEnvironmentText(const char* name, bool* exact);
char* JoinTexts(const char* first, const char* second);
// Done when the folder is there afterwards, made now or before.
Outcome CreateFolder(const char* path);
// A file's bytes, handed to the write in pieces: each call of next gives the
// next piece, one of no bytes at their end, or a system error code that
// keeps them from being had.
struct FileBytes {
    uint32_t (*next)(FileBytes* bytes, ExpandedBlock* piece);
};
// The file and the link are written to a temporary beside their target,
// made anew, and moved over the target once complete, a scanner's moment's
// hold waited out: a name planted at the temporary or a link at the target
// is never written through, and bytes that cannot all be had leave the
// target as it was. A read-only, hidden or system file or a folder at the
// target is refused.
Outcome WriteBytesToFile(const char* path, FileBytes* bytes);
// The temporary a file is written to before it replaces its target: the
// target's name with its last byte changed, so it fits wherever the target
// does, and a run that was killed leaves it where the next run finds it.
// A GBK trail byte may be the last: '~' and '_' are trail bytes too.
inline char TemporaryLastByte(char last) { return last == '~' ? '_' : '~'; }
char* GetSpecialFolder(FolderSelector selector, bool* exact);
// A null optional text is not given; an empty one is set as empty. A target
// the link cannot hold fails it as CauseTargetUnusable.
Outcome CreateShortcut(const char* linkPath, const char* target, const char* description = nullptr,
                       const char* arguments = nullptr, const char* workingFolder = nullptr);

// The Program Files folder as the shell gives it, whatever the environment
// says; the empty text where it gives none.
char* SystemProgramFiles(bool* exact);
// Whether a folder value names that folder: whether it opens the same one.
bool NamesSystemProgramFiles(const char* folder);

// What a step left, as another run of the installer may have left it (the
// payload's file: install/payload.h).
bool FolderPresent(const char* path);
