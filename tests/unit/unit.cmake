# The GoogleTest programs, each test file named after the source it tests.
# pure_tests: the logic without Win32 calls, which also builds natively.
add_test_program(pure_tests
    tests/unit/bmp_test.cpp
    tests/unit/command_line_test.cpp
    tests/unit/crc32_test.cpp
    tests/unit/elevated_request_test.cpp
    tests/unit/elevation_test.cpp
    tests/unit/error_text_test.cpp
    tests/unit/file_seal_test.cpp
    tests/unit/label_format_test.cpp
    tests/unit/layout_test.cpp
    tests/unit/packed_test.cpp
    tests/unit/picbtn_state_test.cpp
    tests/unit/program_path_test.cpp
    tests/unit/report_test.cpp
    tests/unit/targets_test.cpp
)
target_link_libraries(pure_tests PRIVATE install_pure GTest::gtest_main)
# The layout stored with a dictionary of 64 KiB, for an expansion through a
# window smaller than its output, as the payload's is.
set(SMALL_WINDOW_PACK ${CMAKE_BINARY_DIR}/small_window.pack)
add_custom_command(OUTPUT ${SMALL_WINDOW_PACK}
    COMMAND ${TEST_PYTHON} -c "import sys; from tools.formats.pack_block import pack; open(sys.argv[2], 'wb').write(pack(open(sys.argv[1], 'rb').read(), dict_size=1 << 16))"
        ${LAYOUT_BLOB} ${SMALL_WINDOW_PACK}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/formats/pack_block.py ${LAYOUT_BLOB}
    COMMENT "Compressing the layout with a small dictionary"
    VERBATIM)
add_custom_target(small_window_pack DEPENDS ${SMALL_WINDOW_PACK})
target_compile_definitions(pure_tests PRIVATE LAYOUT_BLOB="${LAYOUT_BLOB}" LAYOUT_PACK="${LAYOUT_PACK}"
    SMALL_WINDOW_PACK="${SMALL_WINDOW_PACK}")
add_dependencies(pure_tests layout_blob layout_pack small_window_pack)
add_test(NAME pure_tests COMMAND pure_tests)

if(WIN32)
    set_tests_properties(pure_tests PROPERTIES FIXTURES_REQUIRED wine)
    # The install operations under Wine, run by tests/install/run_install_tests.py
    # with the places they need (tests/install/install.cmake).
    add_test_program(install_tests tests/unit/operations_test.cpp)
    target_link_libraries(install_tests PRIVATE velkorin GTest::gtest)
    seal_program(install_tests)
    # The window operations, the message loop and the picture buttons on
    # MainWindow as the runtime builds it; they need a display, so the
    # end-to-end suite controls runs them (tests/e2e/e2e.cmake). The linker
    # runs the files' registrations last file first: the window operations' run first.
    add_test_program(window_tests tests/unit/accessible_test.cpp tests/unit/picbtn_test.cpp
        tests/unit/program_window_test.cpp tests/unit/window_ops_test.cpp)
    # oleacc and oleaut32 for the reader's side of the objects' tests.
    target_link_libraries(window_tests PRIVATE velkorin GTest::gtest_main oleacc oleaut32)
    seal_program(window_tests)
endif()
