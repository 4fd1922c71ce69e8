# The format writers (tools/formats/) held to what the installer's readers accept.
add_test(NAME formats_pack_layout COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/formats/test_pack_layout.py)
