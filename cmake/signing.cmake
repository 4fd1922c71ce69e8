# A distributor's Authenticode signature on the installer, made by osslsigncode
# once the certificate chain and its key are given. Only their paths reach the
# build: the key is read by osslsigncode alone, never copied or printed.
set(SIGN_CERT "" CACHE FILEPATH "PEM certificate chain that signs the installer, with SIGN_KEY")
set(SIGN_KEY "" CACHE FILEPATH "PEM private key of SIGN_CERT")
set(SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server for the signature; none if empty")
# Half a signing set would ship an unsigned installer that was meant to be signed.
if((SIGN_CERT OR SIGN_KEY OR SIGN_TIMESTAMP_URL) AND (NOT SIGN_CERT OR NOT SIGN_KEY))
    message(FATAL_ERROR "Signing needs both SIGN_CERT and SIGN_KEY")
endif()

# sign_installer(TARGET): signs the executable of TARGET after each link when
# the signing settings are given; without them, it stays unsigned.
function(sign_installer target)
    if(NOT SIGN_CERT)
        return()
    endif()
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    if(SIGN_TIMESTAMP_URL)
        set(timestamp -ts ${SIGN_TIMESTAMP_URL})
    endif()
    # osslsigncode writes a new file only; the signed copy then takes the
    # installer's place, so a failed signing leaves no installer that make
    # would take for done. -time fixes the signer's own signing time, which
    # otherwise changes each build: Windows ignores it and dates a signature by
    # its timestamp alone.
    set(signed $<TARGET_FILE:${target}>.signed)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E rm -f ${signed}
        COMMAND ${OSSLSIGNCODE} sign -certs ${SIGN_CERT} -key ${SIGN_KEY} -h sha256 -n "${PRODUCT_TITLE}"
            -i ${DOWNLOAD_PAGE_ADDRESS} -time 0 ${timestamp}
            -in $<TARGET_FILE:${target}> -out ${signed}
        COMMAND ${CMAKE_COMMAND} -E rename ${signed} $<TARGET_FILE:${target}>
        COMMENT "Signing ${target}"
        VERBATIM)
    # A renewed certificate or key signs the installer again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SIGN_CERT} ${SIGN_KEY})
endfunction()
