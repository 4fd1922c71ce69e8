# libFuzzer targets for the readers of the layout description and of pictures,
# built by clang (preset fuzz) with AddressSanitizer and UndefinedBehaviorSanitizer.
# Each runs for FUZZ_SECONDS under ctest; `make fuzz` runs them longer.
set(FUZZ_SECONDS 30 CACHE STRING "How long ctest runs each fuzzer")

# clang has no GBK execution charset; the readers never look inside the texts.
set_property(TARGET shell_pure PROPERTY COMPILE_OPTIONS ${LEAN_FLAGS} ${WARN_FLAGS})

# The layout seed is packed from a tiny source, so it follows the packer's format.
set(FUZZ_CORPUS ${CMAKE_BINARY_DIR}/corpus)
file(GLOB SEED_PICTURES ${CMAKE_SOURCE_DIR}/fuzz/corpus/bmp/*.bmp)
add_custom_command(OUTPUT ${FUZZ_CORPUS}/layout/seed_layout.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FUZZ_CORPUS}/layout
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/pack_layout.py
        ${CMAKE_SOURCE_DIR}/fuzz/seed_layout.txt ${FUZZ_CORPUS}/layout/seed_layout.bin
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/pack_layout.py ${CMAKE_SOURCE_DIR}/fuzz/seed_layout.txt ${SEED_PICTURES}
    COMMENT "Packing the layout fuzzer's seed")
add_custom_target(fuzz_seed ALL DEPENDS ${FUZZ_CORPUS}/layout/seed_layout.bin)

foreach(reader layout bmp)
    add_executable(fuzz_${reader} fuzz/${reader}_fuzzer.cpp)
    target_link_libraries(fuzz_${reader} PRIVATE shell_pure)
    target_compile_options(fuzz_${reader} PRIVATE ${WARN_FLAGS})
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${reader} COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run.sh $<TARGET_FILE:fuzz_${reader}> ${FUZZ_SECONDS})
endforeach()
