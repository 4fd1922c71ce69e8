# Read by ctest as it starts, after the suites that add_e2e_test recorded
# (build/e2e-suites.cmake): each test of each suite, as tools/testing/cases.py lists
# it, becomes a ctest test of its own, which ctest runs beside the others,
# with its suite's fixtures and those its class names.
set(scripts)
foreach(suite IN LISTS E2E_SUITES)
    list(APPEND scripts ${E2E_${suite}_SCRIPT})
endforeach()
list(REMOVE_DUPLICATES scripts)
execute_process(COMMAND ${E2E_LIST} ${scripts} WORKING_DIRECTORY ${E2E_SCRIPTS}
    OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The end-to-end tests could not be listed (tools/testing/cases.py):\n${error}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REPLACE " " ";" fields "${line}")
    list(POP_FRONT fields script test)
    foreach(suite IN LISTS E2E_SUITES)
        if(E2E_${suite}_SCRIPT STREQUAL script)
            set(fixtures ${E2E_${suite}_FIXTURES} ${fields})
            add_test(${suite}.${test} ${E2E_PYTHON} ${E2E_SCRIPTS}/${script} ${test})
            set_tests_properties(${suite}.${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}"
                ENVIRONMENT "${E2E_${suite}_ENVIRONMENT}")
        endif()
    endforeach()
endforeach()
