# The distributor's signature, made in a second build tree with a throwaway
# certificate; then the install walk by the installer it signed.
set(SIGNING_WORK ${CMAKE_BINARY_DIR}/signing)
add_test(NAME signing COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/signing/test_signing.py
    ${CMAKE_SOURCE_DIR} ${SIGNING_WORK} ${DOWNLOAD_PAGE_HOST} ${DOWNLOAD_PAGE_ADDRESS})
set_tests_properties(signing PROPERTIES FIXTURES_SETUP signed)

add_e2e_test(signed_install test_signed_install.py)
set_property(TEST signed_install APPEND PROPERTY FIXTURES_REQUIRED signed)
set_property(TEST signed_install PROPERTY ENVIRONMENT_MODIFICATION E2E_INSTALLER=set:${SIGNING_WORK}/VelkorinSetup.exe)
# A damaged copy of it among the fault matrix's.
set_property(TEST faults APPEND PROPERTY FIXTURES_REQUIRED signed)
set_property(TEST faults APPEND PROPERTY ENVIRONMENT E2E_SIGNED_INSTALLER=${SIGNING_WORK}/VelkorinSetup.exe)
