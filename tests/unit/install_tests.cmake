# The install operations under Wine. The wrapper prepares a read-only folder
# and a full disk (mounts, so it runs as root) and reads the saved links with
# lnkinfo; it is handed the test program and the toolchain's Wine emulator.
add_executable(install_tests EXCLUDE_FROM_ALL tests/unit/install_test.cpp)
target_link_libraries(install_tests PRIVATE velkorin GTest::gtest project_flags)
target_compile_definitions(install_tests PRIVATE "PAYLOAD_FILE=\"${PAYLOAD_FILE}\"")
add_test(NAME install_tests COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/install/run_install_tests.py
    $<TARGET_FILE:install_tests> ${CMAKE_CROSSCOMPILING_EMULATOR})
# The runner reads links with the end-to-end tests' reader, whose module names the controls.
set_tests_properties(install_tests PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT E2E_LAYOUT_IDS=${LAYOUT_IDS})
seal_program(install_tests)
add_dependencies(all_tests install_tests)

# The record as the shipped installer carries it, found with pefile.
add_test(NAME install_payload_record COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/install/test_payload_record.py
    $<TARGET_FILE:VelkorinSetup> ${PAYLOAD_FILE})
