# installer_win7, for tests only: the shipped installer's library and entry
# point as Windows 7 without its 2011 loader update runs them
# (tests/win7/win7_seams.cpp): the DLL search without
# SetDefaultDllDirectories, replaced at link time, and the manifest without
# its activeCodePage, blanked out after the link and sealed again. The
# shipped installer holds none of it.
add_installer(installer_win7 velkorin EXCLUDE_FROM_ALL tests/win7/win7_seams.cpp)
set_target_properties(installer_win7 PROPERTIES OUTPUT_NAME VelkorinSetup
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/win7)
target_link_options(installer_win7 PRIVATE -Wl,--wrap=_Z17RestrictDllSearchv)
add_custom_command(TARGET installer_win7 POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win7/blank_code_page.py $<TARGET_FILE:installer_win7>
    COMMENT "Blanking out installer_win7's activeCodePage"
    VERBATIM)
seal_program(installer_win7)
add_dependencies(all_tests installer_win7)
