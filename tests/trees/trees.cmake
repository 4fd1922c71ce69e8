# A distributor's builds in trees of their own: another payload and another
# host, and a clone in a folder named with a space, letters beyond ASCII, a
# quote, brackets and an ampersand, signed from files in such folders; then an
# install by each one's installer, expecting what its configuration says.
set(TREES_WORK ${CMAKE_BINARY_DIR}/trees)
set(ANY_FOLDER_TREE "${TREES_WORK}/any_folder/my project ü'(&)/build")
foreach(way other_payload any_folder)
    add_test(NAME ${way}_tree COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/trees/make_tree.py ${way}
        ${CMAKE_SOURCE_DIR} ${TREES_WORK}/${way})
    set_tests_properties(${way}_tree PROPERTIES FIXTURES_SETUP ${way} ENVIRONMENT E2E_CONFIGURATION=${CONFIGURATION})
endforeach()
add_e2e_test(other_payload test_other_payload.py E2E_INSTALLER=${TREES_WORK}/other_payload/VelkorinSetup.exe
    E2E_CONFIGURATION=${TREES_WORK}/other_payload/configuration.json FIXTURES other_payload)
add_e2e_test(any_folder test_signed_install.py E2E_INSTALLER=${ANY_FOLDER_TREE}/VelkorinSetup.exe
    E2E_CONFIGURATION=${ANY_FOLDER_TREE}/configuration.json FIXTURES any_folder)
