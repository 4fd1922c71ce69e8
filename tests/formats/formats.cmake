# The format writers (tools/formats/) held to what the installer's readers accept.
foreach(writer pack_layout pack_block seal_installer)
    add_test(NAME formats_${writer} COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/formats/test_${writer}.py)
endforeach()
