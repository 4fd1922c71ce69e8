# End-to-end tests: Windows programs driven under Wine on a virtual display
# (tools/testing/harness.py). ctest runs each test of a suite by itself, side by side
# with the others, on a display of its own and in a copy of the run's prefix
# of its own, since a test kills every Wine process of its prefix.
add_test_program(probe tests/probe/probe.c)
target_link_libraries(probe PRIVATE shell32 oleacc ole32 oleaut32 uuid)

# The harness's own window program, a stand-in for the installer's window.
add_test_program(plain_window WIN32 tests/e2e/fixtures/plain_window.c)

# add_e2e_test(NAME SCRIPT [VAR=VALUE...] [FIXTURES FIXTURE...]): the tests
# of tests/e2e/SCRIPT, each the ctest test NAME.Class.test, with the paths the
# harness reads and the extra variables, which may replace those paths. ctest
# lists the tests as it starts (tests/e2e/cases.cmake), so a new test, or a
# new row of a table of tests, needs nothing but itself.
set(E2E_ENVIRONMENT E2E_MADE_PREFIX=${WINE_PREFIX} E2E_PROBE=$<TARGET_FILE:probe>
    E2E_INSTALLER=$<TARGET_FILE:VelkorinSetup> E2E_LAYOUT_IDS=${LAYOUT_IDS} E2E_CONFIGURATION=${CONFIGURATION})
function(add_e2e_test name script)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" FIXTURES)
    set(fixtures wine ${ARG_FIXTURES})
    set(environment ${E2E_ENVIRONMENT})
    foreach(variable IN LISTS ARG_UNPARSED_ARGUMENTS)
        string(REGEX REPLACE "=.*" "" replaced "${variable}")
        list(FILTER environment EXCLUDE REGEX "^${replaced}=")
        list(APPEND environment ${variable})
    endforeach()
    set_property(GLOBAL APPEND_STRING PROPERTY E2E_SUITES "list(APPEND E2E_SUITES ${name})
set(E2E_${name}_SCRIPT ${script})
set(E2E_${name}_FIXTURES [==[${fixtures}]==])
set(E2E_${name}_ENVIRONMENT [==[${environment}]==])
")
endfunction()

# Once every suite is known, what ctest needs to list their tests.
function(write_e2e_suites)
    set(suites ${CMAKE_BINARY_DIR}/e2e-suites.cmake)
    get_property(each GLOBAL PROPERTY E2E_SUITES)
    file(GENERATE OUTPUT ${suites} CONTENT "set(E2E_PYTHON [==[${TEST_PYTHON}]==])
set(E2E_LIST [==[${CMAKE_COMMAND};-E;env;${E2E_ENVIRONMENT};${TEST_PYTHON};-m;tools.testing.cases]==])
set(E2E_SCRIPTS [==[${CMAKE_SOURCE_DIR}/tests/e2e]==])
${each}include([==[${CMAKE_SOURCE_DIR}/tests/e2e/cases.cmake]==])
")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${suites})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL write_e2e_suites)

add_e2e_test(harness test_harness.py E2E_FIXTURE=$<TARGET_FILE:plain_window>)
# The picture buttons, the note label and the window handlers, driven as a
# person would, and window_tests (tests/unit/unit.cmake), which needs a display.
add_e2e_test(controls test_controls.py E2E_WINDOW_TESTS=$<TARGET_FILE:window_tests>)
# A second program that holds a file open with no sharing, as a running
# application holds its own executable.
add_test_program(hold_file tests/e2e/fixtures/hold_file.c)
add_e2e_test(startup test_startup.py E2E_HOLD_FILE=$<TARGET_FILE:hold_file>)
add_e2e_test(install test_install.py E2E_HOLD_FILE=$<TARGET_FILE:hold_file>)
add_e2e_test(window test_window.py)
# Among its damaged copies, one of the installer that ctest signing signed.
add_e2e_test(faults test_faults.py E2E_HOLD_FILE=$<TARGET_FILE:hold_file>
    E2E_SIGNED_INSTALLER=${SIGNING_WORK}/VelkorinSetup.exe FIXTURES signed)
add_e2e_test(elevation test_elevation.py E2E_LIMITED=$<TARGET_FILE:installer_limited>
    E2E_HOLD_FILE=$<TARGET_FILE:hold_file>)
# The links opened by the shell start the harness's window program in the executable's place.
add_e2e_test(codepages test_codepages.py E2E_WIN7=$<TARGET_FILE:installer_win7>
    E2E_LIMITED=$<TARGET_FILE:installer_limited> E2E_PLAIN_WINDOW=$<TARGET_FILE:plain_window>)
add_e2e_test(accessibility test_accessibility.py)

# A DLL that logs its load and refuses it, planted beside the installer under
# the names of the DLLs it loads; it needs nothing but kernel32.
add_test_program(marker_dll SHARED tests/e2e/fixtures/marker_dll.c)
set_target_properties(marker_dll PROPERTIES PREFIX "")
target_link_options(marker_dll PRIVATE -nostdlib -Wl,--entry,_MarkerMain@12)
target_link_libraries(marker_dll PRIVATE kernel32)
add_e2e_test(dll_search test_dll_search.py E2E_MARKER_DLL=$<TARGET_FILE:marker_dll>
    E2E_WIN7=$<TARGET_FILE:installer_win7>)
