// The install procedure's only ways to the environment, the file system and
// the shell. Every text returned is new, never null, and the caller's to
// free with ReleaseText. A false result leaves the system error code in
// GetLastError().
#pragma once
#include <stdint.h>
#include "install/payload.h"

char* ReadEnvironmentText(const char* name);
char* JoinTexts(const char* first, const char* second);
bool CreateFolder(const char* path);
bool WriteBytesToFile(const char* path, const ByteBlock& block);
char* GetSpecialFolder(int32_t selector);
// A null optional text is not given; an empty one is set as empty.
bool CreateShortcut(const char* linkPath, const char* target, const char* description = nullptr,
                    const char* arguments = nullptr, const char* workingFolder = nullptr);
