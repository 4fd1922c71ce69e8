# The install operations under Wine (install_tests, tests/unit/unit.cmake).
# The wrapper prepares a read-only folder and a full disk (mounts, so it runs
# as root) and reads the saved links with lnkinfo; it is handed the test
# program and the toolchain's Wine emulator.
add_test(NAME install_tests COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/install/run_install_tests.py
    $<TARGET_FILE:install_tests> ${CMAKE_CROSSCOMPILING_EMULATOR})
# The runner reads links with the end-to-end tests' reader, whose module names the controls,
# and hands the test program the build's payload.
set_tests_properties(install_tests PROPERTIES FIXTURES_REQUIRED wine
    ENVIRONMENT "E2E_LAYOUT_IDS=${LAYOUT_IDS};E2E_CONFIGURATION=${CONFIGURATION}")

# The record as the shipped installer carries it, found with pefile.
add_test(NAME install_payload_record COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/install/test_payload_record.py
    $<TARGET_FILE:VelkorinSetup> ${PAYLOAD_FILE})
