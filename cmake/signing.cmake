# A distributor's Authenticode signature on the installer, made by osslsigncode
# once the certificate chain and its key are given. Only their paths reach the
# build: the key is read by osslsigncode alone, never copied or printed.
set(SIGN_CERT "" CACHE FILEPATH "PEM certificate chain that signs the installer, with SIGN_KEY")
set(SIGN_KEY "" CACHE FILEPATH "PEM private key of SIGN_CERT")
set(SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server for the signature; none if empty")
if(NOT SIGN_CERT AND NOT SIGN_KEY AND NOT SIGN_TIMESTAMP_URL)
    return()
endif()
# Half a signing set would ship an unsigned installer that was meant to be signed.
if(NOT SIGN_CERT OR NOT SIGN_KEY)
    message(FATAL_ERROR "Signing needs both SIGN_CERT and SIGN_KEY")
endif()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)

if(SIGN_TIMESTAMP_URL)
    set(SIGN_TIMESTAMP -ts ${SIGN_TIMESTAMP_URL})
endif()
# osslsigncode writes a new file only; the signed copy then takes the
# installer's place, so a failed signing leaves no installer that make
# would take for done. -time fixes the signer's own signing time, which
# otherwise changes each build: Windows ignores it and dates a signature by
# its timestamp alone.
set(SIGNED_INSTALLER $<TARGET_FILE:VelkorinSetup>.signed)
add_custom_command(TARGET VelkorinSetup POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${SIGNED_INSTALLER}
    COMMAND ${OSSLSIGNCODE} sign -certs ${SIGN_CERT} -key ${SIGN_KEY} -h sha256 -n "Velkorin 7.5"
        -i ${DOWNLOAD_PAGE_ADDRESS} -time 0 ${SIGN_TIMESTAMP}
        -in $<TARGET_FILE:VelkorinSetup> -out ${SIGNED_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E rename ${SIGNED_INSTALLER} $<TARGET_FILE:VelkorinSetup>
    COMMENT "Signing VelkorinSetup.exe"
    VERBATIM)
# A renewed certificate or key signs the installer again.
set_property(TARGET VelkorinSetup APPEND PROPERTY LINK_DEPENDS ${SIGN_CERT} ${SIGN_KEY})
