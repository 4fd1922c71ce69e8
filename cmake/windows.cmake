# The installer itself and everything that only builds for Windows.
enable_language(RC ASM)

# The distributor's settings (README, For distributors), kept in the cache.
set(PAYLOAD_FILE ${ASSETS}/Quorvane7.5.exe CACHE FILEPATH "Executable that the installer carries and installs")
set(DOWNLOAD_PAGE_HOST "www.velkorin.example" CACHE STRING
    "Web host of the .NET Framework download page, with an optional :port")
include(cmake/signing.cmake)
# The product's name and version (project()) for the version resource, the
# manifest and the signature.
set(PRODUCT_TITLE "${PROJECT_NAME} ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
# Every setting is checked before anything is built, and again whenever a file
# it names changes. The check writes what the build and the tests take from
# them: the download page's address for the code, and the configuration.
set(CONFIGURATION ${CMAKE_BINARY_DIR}/configuration.json)
execute_process(COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tools/building/settings.py ${CMAKE_BINARY_DIR}
    "PRODUCT_TITLE=${PRODUCT_TITLE}" "PAYLOAD_FILE=${PAYLOAD_FILE}" "DOWNLOAD_PAGE_HOST=${DOWNLOAD_PAGE_HOST}"
    "SIGN_CERT=${SIGN_CERT}" "SIGN_KEY=${SIGN_KEY}" "SIGN_PKCS12=${SIGN_PKCS12}"
    "SIGN_PKCS11_MODULE=${SIGN_PKCS11_MODULE}" "SIGN_PASSPHRASE_FILE=${SIGN_PASSPHRASE_FILE}"
    "SIGN_PASSPHRASE_ENV=${SIGN_PASSPHRASE_ENV}" "SIGN_TIMESTAMP_URL=${SIGN_TIMESTAMP_URL}"
    RESULT_VARIABLE refused ERROR_VARIABLE refusals)
if(refused)
    message(FATAL_ERROR "${refusals}")
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAYLOAD_FILE} ${SIGNING_FILES})

# The payload record, stored compressed; it follows the image in the file (seal_program).
set(PAYLOAD_PACK ${CMAKE_BINARY_DIR}/payload.pack)
add_custom_command(OUTPUT ${PAYLOAD_PACK}
    COMMAND ${PACK_BLOCK} --record ${PAYLOAD_FILE} ${PAYLOAD_PACK}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/formats/pack_block.py ${PAYLOAD_FILE}
    COMMENT "Compressing the payload record"
    VERBATIM)
add_custom_target(carried_blocks DEPENDS ${LAYOUT_PACK} ${PAYLOAD_PACK})

set_source_files_properties(shell/carried/blocks.S PROPERTIES
    OBJECT_DEPENDS "${LAYOUT_PACK}"
    COMPILE_OPTIONS "-Xassembler;-I;-Xassembler;${CMAKE_BINARY_DIR}")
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
set_source_files_properties(shell/resources.rc PROPERTIES INCLUDE_DIRECTORIES "${ASSETS};${GENERATED}"
    OBJECT_DEPENDS "${ASSETS}/icon.ico;${GENERATED}/installer.manifest;${GENERATED}/product.h")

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
        -Wl,--nxcompat -Wl,--dynamicbase -nostartfiles -T${CMAKE_SOURCE_DIR}/shell/start.ld
        -Wl,--orphan-handling=error)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/shell/start.ld)
    seal_program(${name})
endfunction()

add_installer_library(velkorin)
add_installer(VelkorinSetup velkorin)
sign_installer(VelkorinSetup)

include(bench/bench.cmake)
