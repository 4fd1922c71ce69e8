# The shipped installer's protections, and the analysers over the project's own
# code; all read this MinGW build's compile_commands.json or its installer.
add_test(NAME hardening_pe_flags COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/hardening/test_pe_flags.py
    $<TARGET_FILE:VelkorinSetup>)
add_test(NAME hardening_warnings COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/hardening/test_warnings.py
    ${CMAKE_BINARY_DIR})
foreach(tool clang-tidy cppcheck)
    add_test(NAME ${tool} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/hardening/analyse.py ${tool} ${CMAKE_BINARY_DIR})
endforeach()
