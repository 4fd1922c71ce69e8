# Every test of the project, from this one entry: GoogleTest, the helper that
# adds a program the tests run, the Wine prefixes they run in, then each
# folder's tests (tests/FOLDER/FOLDER.cmake).
#
# Unit tests: GoogleTest, built with the same toolchain as the program; the
# cross build runs them under Wine through the emulator of the toolchain.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ${WIN32} CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(WIN32)
    # MinGW's win32 thread model has no std::mutex, which GoogleTest's
    # Notification needs; this one uses an event instead.
    target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
    target_compile_options(gtest PUBLIC -include ${CMAKE_SOURCE_DIR}/tests/unit/gtest_notification.h)
endif()

# Test programs are built by the all_tests target, not by a plain build.
add_custom_target(all_tests)

# add_test_program(NAME [WIN32 | SHARED] SOURCE...): a program (a DLL with
# SHARED) that the tests build and run, with the project's flags, made by
# all_tests.
function(add_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "WIN32;SHARED" "" "")
    if(ARG_SHARED)
        add_library(${name} SHARED EXCLUDE_FROM_ALL ${ARG_UNPARSED_ARGUMENTS})
    elseif(ARG_WIN32)
        add_executable(${name} WIN32 EXCLUDE_FROM_ALL ${ARG_UNPARSED_ARGUMENTS})
    else()
        add_executable(${name} EXCLUDE_FROM_ALL ${ARG_UNPARSED_ARGUMENTS})
    endif()
    target_link_libraries(${name} PRIVATE project_flags)
    add_dependencies(all_tests ${name})
endfunction()

if(WIN32)
    # One Wine prefix made per test run before the first Wine test; every Wine
    # test runs in a copy of its own, side by side with the others
    # (tools/testing/prefixes.py), the unit tests through the emulator.
    set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    # The second build tree that tests/signing signs, whose installer the
    # end-to-end tests take too.
    set(SIGNING_WORK ${CMAKE_BINARY_DIR}/signing)
    set(SIGNING_WAYS_WORK ${CMAKE_BINARY_DIR}/signing-ways)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TEST_PYTHON} -m tools.testing.prefixes run ${WINE_PREFIX})
    add_test(NAME wine_prefix COMMAND ${TEST_PYTHON} -m tools.testing.prefixes make ${WINE_PREFIX})
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
    # The unprivileged user's prefix, for the tests whose classes name it alone:
    # outside the build tree, which that user may not be let into, and removed
    # once they have run (tools/testing/prefixes.py).
    add_test(NAME wine_prefix_unprivileged
        COMMAND ${TEST_PYTHON} -m tools.testing.prefixes make ${WINE_PREFIX} --unprivileged)
    add_test(NAME wine_prefix_unprivileged_removed
        COMMAND ${TEST_PYTHON} -m tools.testing.prefixes remove ${WINE_PREFIX} --unprivileged)
    set_tests_properties(wine_prefix_unprivileged PROPERTIES FIXTURES_SETUP wine_unprivileged)
    set_tests_properties(wine_prefix_unprivileged_removed PROPERTIES FIXTURES_CLEANUP wine_unprivileged)
    # The native builds, each in a tree of its own, while the Wine tests run.
    add_test(NAME host_tests COMMAND ${CMAKE_SOURCE_DIR}/tests/preset-tests.sh host pure_tests)
    add_test(NAME fuzz_tests COMMAND ${CMAKE_SOURCE_DIR}/tests/preset-tests.sh fuzz all)
    # The fuzzers run at once, each on a core of its own.
    set_tests_properties(fuzz_tests PROPERTIES PROCESSORS 4)
endif()

include(tests/unit/unit.cmake)
include(tests/assets/assets.cmake)
include(tests/formats/formats.cmake)
if(WIN32)
    include(tests/install/install.cmake)
    include(tests/e2e/e2e.cmake)
    include(tests/hardening/hardening.cmake)
    include(tests/limited/limited.cmake)
    include(tests/win7/win7.cmake)
    include(tests/signing/signing.cmake)
    include(tests/settings/settings.cmake)
    include(tests/trees/trees.cmake)
endif()
