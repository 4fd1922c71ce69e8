# Every wrong setting refused at configure time, each in a scratch build folder
# of its own, configured side by side.
add_test(NAME settings COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/settings/test_settings.py
    ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/settings-refused)
set_tests_properties(settings PROPERTIES PROCESSORS 4 ENVIRONMENT E2E_CONFIGURATION=${CONFIGURATION})
