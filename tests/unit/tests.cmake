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

# Tests of the logic without Win32 calls: these also build natively.
add_executable(pure_tests EXCLUDE_FROM_ALL
    tests/unit/bmp_test.cpp
    tests/unit/error_text_test.cpp
    tests/unit/file_seal_test.cpp
    tests/unit/label_format_test.cpp
    tests/unit/install_report_test.cpp
    tests/unit/layout_test.cpp
    tests/unit/packed_test.cpp
    tests/unit/picbtn_state_test.cpp
    tests/unit/program_path_test.cpp
)
target_link_libraries(pure_tests PRIVATE install_pure GTest::gtest_main project_flags)
target_compile_definitions(pure_tests PRIVATE LAYOUT_BLOB="${LAYOUT_BLOB}" LAYOUT_PACK="${LAYOUT_PACK}")
add_dependencies(pure_tests layout_blob layout_pack)
add_test(NAME pure_tests COMMAND pure_tests)
add_dependencies(all_tests pure_tests)

# The embedded assets held to what the window and the install need of them.
foreach(check pictures icon payload)
    add_test(NAME assets_${check} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/assets/test_${check}.py)
endforeach()

if(WIN32)
    set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/wine-run.sh ${WINE_PREFIX})
    set_target_properties(pure_tests PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
    # One throwaway prefix per test run, made before the first Wine test.
    add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/make-prefix.sh ${WINE_PREFIX})
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(pure_tests PROPERTIES FIXTURES_REQUIRED wine)
    include(tests/e2e/e2e.cmake)
    include(tests/unit/install_tests.cmake)
    include(tests/hardening/hardening.cmake)
    include(tests/signing/signing.cmake)
endif()
