# installer_limited, for tests only: the shipped installer's library and
# entry point with five functions replaced at link time
# (tests/limited/limited_seams.cpp), so Wine shows what a filtered token
# does on Windows. The shipped installer holds none of it.
add_installer(installer_limited velkorin EXCLUDE_FROM_ALL tests/limited/limited_seams.cpp)
set_target_properties(installer_limited PROPERTIES OUTPUT_NAME VelkorinSetup
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/limited)
foreach(symbol _Z15ProcessElevatedv _Z12CreateFolderPKc _Z16WriteBytesToFilePKcP9FileBytes
        _Z15RunElevatedCopy10ControlRefPKw _Z13ShellFunctionPKc)
    target_link_options(installer_limited PRIVATE -Wl,--wrap=${symbol})
endforeach()
add_dependencies(all_tests installer_limited)
