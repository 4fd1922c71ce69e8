# The shipped installer's protections, and the analysers over the project's own
# code; all read this MinGW build's compile_commands.json or its installer.
add_test(NAME hardening_pe_flags COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/hardening/test_pe_flags.py
    $<TARGET_FILE:VelkorinSetup> $<TARGET_FILE:installer_limited>)
add_test(NAME hardening_warnings COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/hardening/test_warnings.py
    ${CMAKE_BINARY_DIR})
foreach(tool clang-tidy cppcheck)
    add_test(NAME ${tool} COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/hardening/analyse.py ${tool} ${CMAKE_BINARY_DIR})
endforeach()

# An overrun built as the installer's code is, run under Wine: the guard stops it.
add_test_program(stack_smash tests/hardening/stack_smash.cpp)
target_link_libraries(stack_smash PRIVATE shell_pure)
target_compile_options(stack_smash PRIVATE -fstack-protector-strong)
add_test(NAME hardening_stack_guard COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/hardening/test_stack_guard.py
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:stack_smash>)
set_tests_properties(hardening_stack_guard PROPERTIES FIXTURES_REQUIRED wine)

# One style for all of the project's C and C++, as .clang-format settles it.
add_test(NAME format COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/hardening/check_format.py)
