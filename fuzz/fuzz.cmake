# libFuzzer targets for the readers of the layout description, of pictures, of
# stored blocks and of the headers that place the file's seal, built by clang
# (preset fuzz) with AddressSanitizer and UndefinedBehaviorSanitizer.
# Each runs for FUZZ_SECONDS under ctest; `make fuzz` runs them longer.
set(FUZZ_SECONDS 30 CACHE STRING "How long ctest runs each fuzzer")

foreach(reader layout bmp packed seal)
    add_executable(fuzz_${reader} fuzz/${reader}_fuzzer.cpp)
    target_link_libraries(fuzz_${reader} PRIVATE shell_pure project_flags)
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${reader} COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run.sh $<TARGET_FILE:fuzz_${reader}> ${FUZZ_SECONDS})
endforeach()
