# The distributor's signature, made in a second build tree with a throwaway
# certificate; then the install walk by the installer it signed.
add_test(NAME signing COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/signing/test_signing.py
    ${CMAKE_SOURCE_DIR} ${SIGNING_WORK})
set_tests_properties(signing PROPERTIES FIXTURES_SETUP signed ENVIRONMENT E2E_CONFIGURATION=${CONFIGURATION})

add_e2e_test(signed_install test_signed_install.py E2E_INSTALLER=${SIGNING_WORK}/VelkorinSetup.exe FIXTURES signed)

# The ways a distributor signs today, in a third build tree: a key on a
# PKCS#11 token, a PKCS#12 file, an encrypted key with its passphrase, and the
# unsigned installer signed afterwards; then an install by each one's installer.
set(SIGNING_WAYS afterwards token pkcs12 passphrase)
add_test(NAME signing_ways COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/signing/test_signing_ways.py
    ${CMAKE_SOURCE_DIR} ${SIGNING_WAYS_WORK} ${SIGNING_WAYS})
set_tests_properties(signing_ways PROPERTIES FIXTURES_SETUP signed_ways ENVIRONMENT E2E_CONFIGURATION=${CONFIGURATION})
foreach(way IN LISTS SIGNING_WAYS)
    add_e2e_test(signed_${way} test_signed_install.py E2E_INSTALLER=${SIGNING_WAYS_WORK}/${way}/VelkorinSetup.exe
        FIXTURES signed_ways)
endforeach()
