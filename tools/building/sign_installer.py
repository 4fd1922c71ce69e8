#!/usr/bin/python3
"""Signs the installer as the build's configuration says: sign_installer.py OSSLSIGNCODE CONFIGURATION EXE

Authenticode with SHA-256, the product's title as the description and the
download page as its address, by the certificate and key that
tools/building/settings.py checked: PEM files, a key on a PKCS#11 token, or a
PKCS#12 file. A passphrase (of the key, the PKCS#12 file or the token) comes
from a file or from an environment variable, handed over through a pipe that
osslsigncode reads as a file (Debian 12's 2.5 reads no passphrase from
standard input), so that it appears on no command line and on no disk.
Without one, OpenSSL asks at the terminal for an encrypted key's, and where
there is none the step fails saying so.

osslsigncode writes a new file; it takes the installer's place once signing
succeeded. A failure leaves no installer that make would take for done, and
is named as what it is (the timestamp server, the key or its passphrase)
without the lines of OpenSSL's error queue that come with it.
"""
import json
import os
import re
import subprocess
import sys

# A line of OpenSSL's error queue, which osslsigncode prints after its own.
OPENSSL_ERROR = re.compile(r"[0-9A-F]+:error:[0-9A-F]+:")
TIMESTAMP_FAILED = ("timestamping failed", "Failed to get data from", "HTTP failure")
KEY_FAILED = ("Wrong password", "Failed to read key or certificates", "private key was not found")
KEY_MISMATCH = "consistency of a private key"
UNKNOWN = "osslsigncode could not sign"
# The signer's own signing time, fixed: Windows ignores it and dates a
# signature by its timestamp alone, and the same source signs to the same bytes.
SIGNING_TIME = "0"


def command(osslsigncode, configuration, exe, signed, piped):
    """osslsigncode's command for the configuration's signing settings, signing exe into signed; piped names the
    pipe that the passphrase comes through, if it comes so."""
    signing = configuration["signing"]
    line = [osslsigncode, "sign"]
    if "pkcs12" in signing:
        line += ["-pkcs12", signing["pkcs12"]]
    else:
        if "pkcs11_module" in signing:
            line += ["-pkcs11module", signing["pkcs11_module"]]
        line += ["-certs", signing["cert"], "-key", signing["key"]]
    passphrase = signing.get("passphrase_file", piped)
    if passphrase:
        line += ["-readpass", passphrase]
    line += ["-h", "sha256", "-n", configuration["product_title"], "-i", configuration["download_page_address"],
             "-time", SIGNING_TIME]
    if "timestamp_url" in signing:
        line += ["-ts", signing["timestamp_url"]]
    return line + ["-in", exe, "-out", signed]


def cause(said, signing):
    """What a failed signing came to, as the distributor would look for it."""
    if any(mark in said for mark in TIMESTAMP_FAILED):
        return (f"the timestamp server SIGN_TIMESTAMP_URL={signing.get('timestamp_url')} gave no timestamp. A build "
                "that cannot reach it leaves SIGN_TIMESTAMP_URL unset")
    if KEY_MISMATCH in said:
        return "the key is not the certificate's: give the key that belongs to SIGN_CERT"
    if any(mark in said for mark in KEY_FAILED):
        return ("the key could not be read: it needs its passphrase (SIGN_PASSPHRASE_FILE or SIGN_PASSPHRASE_ENV), "
                "or the passphrase given is not its own, or the token holds no such key")
    return UNKNOWN


def sign(osslsigncode, configuration, exe, signed):
    """Signs exe into signed, with no terminal input: None once it did, or what it came to and what osslsigncode
    said of it."""
    variable = configuration["signing"].get("passphrase_env")
    if variable and variable not in os.environ:
        return (f"SIGN_PASSPHRASE_ENV names {variable}, which is not set in the build's environment: set it to the "
                "passphrase before the build"), ""
    read = None
    if variable:
        read, write = os.pipe()
        os.write(write, os.environ[variable].encode() + b"\n")
        os.close(write)
    try:
        line = command(osslsigncode, configuration, exe, signed, None if read is None else f"/dev/fd/{read}")
        done = subprocess.run(line, stdin=subprocess.DEVNULL, pass_fds=() if read is None else (read,),
                              capture_output=True, text=True)
    finally:
        if read is not None:
            os.close(read)
    if done.returncode == 0 and os.path.exists(signed):
        return None
    said = done.stdout + done.stderr
    named = cause(said, configuration["signing"])
    # Where the cause is not known, OpenSSL's lines may be all there is to go by.
    if named != UNKNOWN:
        said = "\n".join(line for line in said.splitlines() if not OPENSSL_ERROR.match(line))
    return named, said


def main():
    osslsigncode, configuration_file, exe = sys.argv[1:]
    with open(configuration_file, encoding="utf-8") as f:
        configuration = json.load(f)
    signed = exe + ".signed"
    if os.path.exists(signed):
        os.remove(signed)
    failed = sign(osslsigncode, configuration, exe, signed)
    if failed is None:
        os.replace(signed, exe)
        return
    for leftover in (signed, exe):
        if os.path.exists(leftover):
            os.remove(leftover)
    named, said = failed
    if said:
        print(said.rstrip(), file=sys.stderr)
    sys.exit(f"Signing failed: {named}")


if __name__ == "__main__":
    main()
