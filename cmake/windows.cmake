# The installer itself and everything that only builds for Windows.
enable_language(RC ASM)

# The distributor's web host; the note at the bottom of the window opens a page there.
set(DOWNLOAD_PAGE_HOST "www.velkorin.example" CACHE STRING "Host of the .NET Framework download page")
set(DOWNLOAD_PAGE_ADDRESS "https://${DOWNLOAD_PAGE_HOST}/html/1666.html")
# The application the installer carries; a distributor ships its own with -DPAYLOAD_FILE=...
set(PAYLOAD_FILE ${ASSETS}/Quorvane7.5.exe CACHE FILEPATH "Executable that the installer carries and installs")
# One larger than the installer carries is refused now, with the limit named, not after a long build.
execute_process(COMMAND ${PACK_BLOCK} --check ${PAYLOAD_FILE} RESULT_VARIABLE refused ERROR_VARIABLE why)
if(refused)
    message(FATAL_ERROR "PAYLOAD_FILE: ${why}")
endif()

# The payload record, stored compressed; it follows the image in the file (seal_program).
set(PAYLOAD_PACK ${CMAKE_BINARY_DIR}/payload.pack)
add_custom_command(OUTPUT ${PAYLOAD_PACK}
    COMMAND ${PACK_BLOCK} --record ${PAYLOAD_FILE} ${PAYLOAD_PACK}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/formats/pack_block.py ${PAYLOAD_FILE}
    COMMENT "Compressing the payload record")
add_custom_target(carried_blocks DEPENDS ${LAYOUT_PACK} ${PAYLOAD_PACK})

set_source_files_properties(shell/carried/blocks.S PROPERTIES
    OBJECT_DEPENDS "${LAYOUT_PACK}"
    COMPILE_OPTIONS "-Wa,-I,${CMAKE_BINARY_DIR}")
set_source_files_properties(shell/handlers.cpp PROPERTIES COMPILE_DEFINITIONS "DOWNLOAD_PAGE_ADDRESS=\"${DOWNLOAD_PAGE_ADDRESS}\"")
# The product's name and version (project()) for the version resource, the
# manifest and the signature.
set(PRODUCT_TITLE "${PROJECT_NAME} ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(PRODUCT_DESCRIPTION "${PRODUCT_TITLE} Setup")
string(REPLACE "." "," PRODUCT_VERSION_NUMBERS ${PROJECT_VERSION})
file(CONFIGURE OUTPUT ${GENERATED}/product.h @ONLY CONTENT [[
// Made by cmake/windows.cmake from project(): the product's name and version,
// for shell/resources.rc. Not to be edited.
#define PRODUCT_NAME "@PROJECT_NAME@"
#define PRODUCT_VERSION "@PROJECT_VERSION@"
#define PRODUCT_VERSION_NUMBERS @PRODUCT_VERSION_NUMBERS@
#define PRODUCT_DESCRIPTION "@PRODUCT_DESCRIPTION@"
]])
configure_file(shell/installer.manifest.in ${GENERATED}/installer.manifest @ONLY)
set_source_files_properties(shell/resources.rc PROPERTIES
    OBJECT_DEPENDS "${ASSETS}/icon.ico;${GENERATED}/installer.manifest;${GENERATED}/product.h")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${ASSETS} -I${GENERATED}")

include(cmake/signing.cmake)

# add_installer_library(NAME [EXCLUDE_FROM_ALL]): the runtime and the program's
# logic, all of the installer but its entry point, so tests link the same code.
function(add_installer_library name)
    add_library(${name} STATIC ${ARGN}
        shell/process.cpp
        shell/runtime.cpp
        shell/events.cpp
        shell/program_window.cpp
        shell/kinds/accessible.cpp
        shell/kinds/control_window.cpp
        shell/kinds/picture.cpp
        shell/kinds/picbox.cpp
        shell/kinds/picbtn.cpp
        shell/kinds/translabel.cpp
        shell/window_ops.cpp
        shell/handlers.cpp
        shell/carried/blocks.cpp
        shell/carried/blocks.S
        shell/elevated_run.cpp
        shell/carried/own_file.cpp
        shell/carried/payload_stream.cpp
        install/payload.cpp
        install/procedure.cpp
        install/report_box.cpp
        install/operations.cpp
    )
    target_link_libraries(${name} PUBLIC install_pure shell_pure layout_ids ole32 uuid shell32 gdi32 user32 advapi32
        PRIVATE installer_flags)
    target_compile_definitions(${name} PUBLIC WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
    add_dependencies(${name} carried_blocks)
endfunction()

# seal_program(TARGET): puts the stored payload after the executable of TARGET
# and seals it, after each link, before any signing (sign_installer's command
# comes after this one). Every program with an installer library checks its
# own file and carries the payload, the test programs too.
function(seal_program target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/formats/seal_installer.py $<TARGET_FILE:${target}>
            ${PAYLOAD_PACK}
        COMMENT "Sealing ${target}"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/formats/seal_installer.py
        ${PAYLOAD_PACK})
endfunction()

# add_installer(NAME LIBRARY [EXCLUDE_FROM_ALL]): the installer's executable
# from the composition root and an installer library.
function(add_installer name library)
    add_executable(${name} WIN32 ${ARGN} main.cpp shell/resources.rc)
    target_link_libraries(${name} PRIVATE ${library} installer_flags)
    # The process starts in main.cpp, without the C runtime's start-up code;
    # the image's sections are shell/start.ld's.
    target_link_options(${name} PRIVATE -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp
        -Wl,--nxcompat -Wl,--dynamicbase -nostartfiles -Wl,-T,${CMAKE_SOURCE_DIR}/shell/start.ld
        -Wl,--orphan-handling=error)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/shell/start.ld)
    seal_program(${name})
endfunction()

add_installer_library(velkorin)
add_installer(VelkorinSetup velkorin)
sign_installer(VelkorinSetup)

include(bench/bench.cmake)
