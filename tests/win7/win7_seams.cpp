// The test-only installer_win7: the shipped installer's own code, run as
// Windows 7 runs it, which Wine 8 cannot be made to be (see win7.cmake):
// - its DLL search goes the way it goes without the 2011 loader update
//   (KB2533623), where kernel32 has no SetDefaultDllDirectories;
// - its manifest has no activeCodePage, which Windows 7 ignores.
#include "shell/runtime.h"

extern "C" void __wrap__Z17RestrictDllSearchv() { RestrictDllSearchByLoadingFirst(); }
