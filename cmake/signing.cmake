# A distributor's Authenticode signature on the installer, made by osslsigncode
# (tools/building/sign_installer.py) when a certificate and its key are given: as
# PEM files, as a certificate with a key on a PKCS#11 token, or as a PKCS#12
# file. Only their paths reach the build: the key is read by osslsigncode
# alone, never copied or printed. tools/building/settings.py checks them.
set(SIGN_CERT "" CACHE FILEPATH "Certificate chain that signs the installer, with SIGN_KEY")
set(SIGN_KEY "" CACHE STRING "Private key of SIGN_CERT: a PEM file, or its pkcs11: URI with SIGN_PKCS11_MODULE")
set(SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 (.pfx) file of the certificate and its key, instead of SIGN_CERT and SIGN_KEY")
set(SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token that holds SIGN_KEY")
set(SIGN_PASSPHRASE_FILE "" CACHE FILEPATH "File whose first line is the passphrase of the key, the PKCS#12 file or the token")
set(SIGN_PASSPHRASE_ENV "" CACHE STRING "Environment variable that holds that passphrase when the build runs")
set(SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server for the signature; none if empty")
# The files a signature is made from, which sign the installer again when they change.
set(SIGNING_FILES ${SIGN_CERT} ${SIGN_PKCS12} ${SIGN_PKCS11_MODULE} ${SIGN_PASSPHRASE_FILE})
if(NOT SIGN_KEY MATCHES "^pkcs11:")
    list(APPEND SIGNING_FILES ${SIGN_KEY})
endif()

# sign_installer(TARGET): signs the executable of TARGET after each link when
# the signing settings are given; without them, it stays unsigned.
function(sign_installer target)
    if(NOT SIGN_CERT AND NOT SIGN_PKCS12)
        return()
    endif()
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${TEST_PYTHON} ${CMAKE_SOURCE_DIR}/tools/building/sign_installer.py ${OSSLSIGNCODE} ${CONFIGURATION}
            $<TARGET_FILE:${target}>
        COMMENT "Signing ${target}"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/building/sign_installer.py
        ${CONFIGURATION} ${SIGNING_FILES})
endfunction()
