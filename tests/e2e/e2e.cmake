# End-to-end tests: Windows programs driven under Wine on a virtual display
# (tools/harness.py), in a prefix of their own, since a test kills every
# Wine process of its prefix between displays.
set(E2E_PREFIX ${CMAKE_BINARY_DIR}/e2e-prefix)
add_test(NAME e2e_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/make-prefix.sh ${E2E_PREFIX})
set_tests_properties(e2e_prefix PROPERTIES FIXTURES_SETUP e2e)

add_executable(probe EXCLUDE_FROM_ALL tests/probe/probe.c)
target_link_libraries(probe PRIVATE project_flags)
add_dependencies(all_tests probe)

# The harness's own window program, a stand-in for the installer's window.
add_executable(plain_window WIN32 EXCLUDE_FROM_ALL tests/e2e/fixtures/plain_window.c)
target_link_libraries(plain_window PRIVATE project_flags)
add_dependencies(all_tests plain_window)

# add_e2e_test(NAME SCRIPT [VAR=VALUE...]): runs tests/e2e/SCRIPT, one such
# test at a time, with the paths the harness reads and any extra variables.
function(add_e2e_test name script)
    add_test(NAME ${name} COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/${script})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;e2e" RESOURCE_LOCK display
        ENVIRONMENT "E2E_PREFIX=${E2E_PREFIX};E2E_PROBE=$<TARGET_FILE:probe>;E2E_INSTALLER=$<TARGET_FILE:VelkorinSetup>;E2E_LAYOUT_IDS=${LAYOUT_IDS};${ARGN}")
endfunction()

add_e2e_test(harness test_harness.py E2E_FIXTURE=$<TARGET_FILE:plain_window>)
include(tests/e2e/controls.cmake)
add_e2e_test(startup test_startup.py)

# A second program that holds a file open with no sharing, as a running
# application holds its own executable.
add_executable(hold_file EXCLUDE_FROM_ALL tests/e2e/fixtures/hold_file.c)
target_link_libraries(hold_file PRIVATE project_flags)
add_dependencies(all_tests hold_file)
add_e2e_test(install test_install.py E2E_HOLD_FILE=$<TARGET_FILE:hold_file>)
add_e2e_test(window test_window.py)
add_e2e_test(faults test_faults.py E2E_HOLD_FILE=$<TARGET_FILE:hold_file>)

# A DLL that logs its load and refuses it, planted beside the installer under
# the names of the DLLs it loads; it needs nothing but kernel32.
add_library(marker_dll SHARED EXCLUDE_FROM_ALL tests/e2e/fixtures/marker_dll.c)
set_target_properties(marker_dll PROPERTIES PREFIX "")
target_link_options(marker_dll PRIVATE -nostdlib -Wl,--entry,_MarkerMain@12)
target_link_libraries(marker_dll PRIVATE project_flags kernel32)
add_dependencies(all_tests marker_dll)
add_e2e_test(dll_search test_dll_search.py E2E_MARKER_DLL=$<TARGET_FILE:marker_dll>)
