// The install procedure's only ways to the environment, the file system and
// the shell. Every text returned is new, never null, and the caller's to
// free with ReleaseText. A false result leaves the system error code in
// GetLastError(), or the shell's HRESULT where that holds none.
#pragma once
#include <stdint.h>
#include "install/payload.h"

char* ReadEnvironmentText(const char* name);
char* JoinTexts(const char* first, const char* second);
bool CreateFolder(const char* path);
// The file and the link are written beside their target and moved over it
// once complete; a read-only, hidden or system file or a folder at the
// target is refused.
bool WriteBytesToFile(const char* path, const ByteBlock& block);
char* GetSpecialFolder(int32_t selector);
// A null optional text is not given; an empty one is set as empty.
bool CreateShortcut(const char* linkPath, const char* target, const char* description = nullptr,
                    const char* arguments = nullptr, const char* workingFolder = nullptr);
