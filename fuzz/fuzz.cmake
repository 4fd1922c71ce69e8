# libFuzzer targets for the readers of the layout description, of pictures, of
# stored blocks and of the headers that place the file's seal, built by clang
# (preset fuzz) with AddressSanitizer and UndefinedBehaviorSanitizer.
# Each is a ctest test that fuzzes for FUZZ_SECONDS: the preset's 30, which
# every configure with the preset sets again, for make test; `make fuzz` gives
# them longer.
foreach(reader layout bmp packed seal)
    add_executable(fuzz_${reader} fuzz/${reader}_fuzzer.cpp)
    target_link_libraries(fuzz_${reader} PRIVATE shell_pure project_flags)
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${reader} COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run.sh $<TARGET_FILE:fuzz_${reader}> ${FUZZ_SECONDS})
endforeach()
