# Cross-build for 32-bit Windows with Debian's MinGW-w64; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
# windres hands its preprocessor a shell command that a path with a space, a
# quote or a bracket breaks; the wrapper runs it on plain names.
set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/../tools/building/windres.py)
set(CMAKE_RC_COMPILER_ARG1 i686-w64-mingw32-windres)
set(CMAKE_ASM_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Nothing but system DLLs beside any exe of the build.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
