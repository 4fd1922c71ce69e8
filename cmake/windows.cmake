# The installer itself and everything that only builds for Windows.
enable_language(RC ASM)

set_source_files_properties(shell/layout_blob.S PROPERTIES
    OBJECT_DEPENDS ${LAYOUT_BLOB} COMPILE_OPTIONS "-Wa,-I,${CMAKE_BINARY_DIR}")

# The runtime and the program's logic; the exe adds only its entry point,
# so tests link the same code.
add_library(velkorin STATIC
    shell/runtime.cpp
    shell/program_window.cpp
    shell/control_window.cpp
    shell/picture.cpp
    shell/picbox.cpp
    shell/picbtn.cpp
    shell/translabel.cpp
    shell/window_ops.cpp
    shell/handlers.cpp
    shell/layout_blob.S
    install/procedure.cpp
    install/operations.cpp
    install/payload.S
)
target_link_libraries(velkorin PUBLIC shell_pure ole32 uuid shell32 gdi32 user32)
target_compile_options(velkorin PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TEXT_FLAGS} ${LEAN_FLAGS} ${WARN_FLAGS} ${REPRO_FLAGS}>)
target_compile_definitions(velkorin PUBLIC WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
# The distributor's web host; the note at the bottom of the window opens a page there.
set(DOWNLOAD_PAGE_HOST "www.velkorin.example" CACHE STRING "Host of the .NET Framework download page")
set_source_files_properties(shell/handlers.cpp PROPERTIES COMPILE_DEFINITIONS "DOWNLOAD_PAGE_HOST=\"${DOWNLOAD_PAGE_HOST}\"")

# The application the installer carries; a distributor ships its own with -DPAYLOAD_FILE=...
set(PAYLOAD_FILE ${ASSETS}/Quorvane7.5.exe CACHE FILEPATH "Executable that the installer carries and installs")
set_source_files_properties(install/payload.S PROPERTIES
    OBJECT_DEPENDS ${PAYLOAD_FILE} COMPILE_DEFINITIONS "PAYLOAD_FILE=\"${PAYLOAD_FILE}\"")

add_executable(VelkorinSetup WIN32 shell/main.cpp shell/resources.rc)
target_link_libraries(VelkorinSetup PRIVATE velkorin)
target_compile_options(VelkorinSetup PRIVATE ${TEXT_FLAGS} ${LEAN_FLAGS} ${WARN_FLAGS} ${REPRO_FLAGS})
set_source_files_properties(shell/resources.rc PROPERTIES
    OBJECT_DEPENDS "${ASSETS}/icon.ico;${CMAKE_SOURCE_DIR}/shell/installer.manifest")
target_link_options(VelkorinSetup PRIVATE -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--nxcompat -Wl,--dynamicbase)
# The process starts in main.cpp, without the C runtime's start-up code.
target_link_options(VelkorinSetup PRIVATE -nostartfiles ${CMAKE_SOURCE_DIR}/shell/start.ld)
set_property(TARGET VelkorinSetup APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/shell/start.ld)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${ASSETS} -I${CMAKE_SOURCE_DIR}/shell")

# Stack protection for the shipped code, with its own guard instead of libssp.
target_sources(shell_pure PRIVATE shell/stack_guard.cpp)
foreach(target shell_pure velkorin VelkorinSetup)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
endforeach()
include(bench/bench.cmake)
