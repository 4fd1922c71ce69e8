# The distributor's signature, made in a second build tree with a throwaway
# certificate; then the install walk by the installer it signed.
add_test(NAME signing COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/signing/test_signing.py
    ${CMAKE_SOURCE_DIR} ${SIGNING_WORK})
set_tests_properties(signing PROPERTIES FIXTURES_SETUP signed ENVIRONMENT E2E_CONFIGURATION=${CONFIGURATION})

add_e2e_test(signed_install test_signed_install.py E2E_INSTALLER=${SIGNING_WORK}/VelkorinSetup.exe FIXTURES signed)
