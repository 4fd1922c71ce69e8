# The picture buttons, the note label and the window handlers, driven as a
# person would; window_tests needs a display, so an end-to-end test runs it.
add_executable(window_tests EXCLUDE_FROM_ALL tests/unit/window_ops_test.cpp)
target_link_libraries(window_tests PRIVATE velkorin GTest::gtest_main project_flags)
seal_program(window_tests)
add_dependencies(all_tests window_tests)

add_e2e_test(controls test_controls.py
    DOWNLOAD_PAGE_ADDRESS=${DOWNLOAD_PAGE_ADDRESS}
    E2E_WINDOW_TESTS=$<TARGET_FILE:window_tests>)
