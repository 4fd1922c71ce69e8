# The benchmark's programs (make bench), none of them built by default: a
# timing build of the installer, the three floors and the launcher.

# The timing build: the installer's own sources and settings, with the stamps.
add_installer_library(velkorin_timed EXCLUDE_FROM_ALL)
target_compile_definitions(velkorin_timed PUBLIC TIMING_STAMPS)
add_installer(VelkorinSetupTimed velkorin_timed EXCLUDE_FROM_ALL)

set(BENCH_FLAGS -Os -s -nostartfiles -Wl,-e,_Start -Wl,--gc-sections)
add_executable(floor_window WIN32 EXCLUDE_FROM_ALL bench/floor_window.c bench/floor_window.rc)
add_executable(floor_install WIN32 EXCLUDE_FROM_ALL bench/floor_install.c bench/floor_install.rc)
# The floor of a large payload's install (make bench-scale): expanding with
# the installer's own decoder, as built for it, and writing.
add_executable(floor_expand WIN32 EXCLUDE_FROM_ALL bench/floor_expand.c)
target_link_libraries(floor_expand PRIVATE lzma_dec)
foreach(floor floor_install floor_expand)
    target_link_libraries(${floor} PRIVATE ole32 uuid shell32)
    target_compile_definitions(${floor} PRIVATE TIMING_STAMPS)
endforeach()
# The same-frame floor draws the installer's first frame, as the layout gives it.
set(FLOOR_FRAME ${GENERATED}/floor_frame.h ${GENERATED}/floor_frame.rc)
add_custom_command(OUTPUT ${FLOOR_FRAME}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED}
    COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/bench/floor_frame.py ${ASSETS}/layout.txt ${FLOOR_FRAME}
        ${GENERATED}/floor_frame.d
    DEPENDS ${CMAKE_SOURCE_DIR}/bench/floor_frame.py ${CMAKE_SOURCE_DIR}/tools/formats/pack_layout.py ${ASSETS}/layout.txt
    DEPFILE ${GENERATED}/floor_frame.d
    COMMENT "Taking the installer's first frame from the layout"
    VERBATIM)
add_executable(floor_frame WIN32 EXCLUDE_FROM_ALL bench/floor_frame.c ${FLOOR_FRAME})
# Its timing build, whose phases stand beside the installer's timing build's.
add_executable(floor_frame_timed WIN32 EXCLUDE_FROM_ALL bench/floor_frame.c ${FLOOR_FRAME})
target_compile_definitions(floor_frame_timed PRIVATE TIMING_STAMPS)
foreach(frame floor_frame floor_frame_timed)
    target_include_directories(${frame} PRIVATE ${GENERATED})
endforeach()
foreach(floor floor_window floor_install floor_expand floor_frame floor_frame_timed)
    target_include_directories(${floor} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${floor} PRIVATE ${BENCH_FLAGS})
    target_link_options(${floor} PRIVATE ${BENCH_FLAGS})
endforeach()
set_source_files_properties(bench/floor_window.rc ${GENERATED}/floor_frame.rc PROPERTIES INCLUDE_DIRECTORIES ${ASSETS})
set_source_files_properties(bench/floor_window.rc PROPERTIES OBJECT_DEPENDS ${ASSETS}/background.bmp)
# The payload by a name of the build's own, which a path of any folder can have.
add_custom_command(OUTPUT ${GENERATED}/payload.exe
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${PAYLOAD_FILE} ${GENERATED}/payload.exe
    DEPENDS ${PAYLOAD_FILE}
    COMMENT "Linking the payload for the floor"
    VERBATIM)
set_source_files_properties(bench/floor_install.rc PROPERTIES INCLUDE_DIRECTORIES ${GENERATED}
    OBJECT_DEPENDS ${GENERATED}/payload.exe)

add_executable(launch EXCLUDE_FROM_ALL bench/launch.c)
target_include_directories(launch PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(launch PRIVATE psapi shell32 gdi32 user32)

add_custom_target(bench_programs DEPENDS VelkorinSetup VelkorinSetupTimed floor_window floor_install floor_frame
    floor_frame_timed launch)
add_custom_target(bench_scale_programs DEPENDS VelkorinSetup floor_expand launch)
foreach(program floor_window floor_install floor_expand floor_frame floor_frame_timed launch)
    target_link_libraries(${program} PRIVATE project_flags)
endforeach()
