# The embedded assets held to what the window and the install need of them.
foreach(check pictures icon payload)
    add_test(NAME assets_${check} COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tests/assets/test_${check}.py)
endforeach()
