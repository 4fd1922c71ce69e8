// The installer's own path: its folder, and the forms the Win32 file
// functions take.
#pragma once
#include <stddef.h>

// How much of the path, in UTF-16, is its folder: what comes before the last
// "\", but for a drive's root, which keeps it ("C:\"; "C:" alone names the
// drive's current folder). 0 where it has no "\".
size_t ProgramFolderLength(const wchar_t* path);

// Wine names a program started from a share by its NT path without the
// "\??\", "UNC\server\share\…", which no Win32 call opens: in place, the
// form Windows gives, "\\server\share\…". Any other path stays.
void RepairSharePath(wchar_t* path);

// A final path as GetFinalPathNameByHandle gives it, in place without its
// "\\?\": "\\?\C:\…" as "C:\…", "\\?\UNC\server\share\…" as
// "\\server\share\…". A form that needs the prefix (a volume's name, Wine's
// "\\?\unix\…") stays.
void PlainFinalPath(wchar_t* path);
