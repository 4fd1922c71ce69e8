#!/usr/bin/python3
"""The distributor's settings, checked before anything is built:

    settings.py BUILD NAME=VALUE...

CMake runs this at configure time with every setting (README, For
distributors) and the product's title. A setting that is wrong is named, with
what is wrong and what to give instead, and the run fails having written
nothing. Otherwise it writes what the build and the tests take from the
settings: BUILD/generated/download_page.h, the download page's address as a
C++ literal, and BUILD/configuration.json, the build's configuration, which
the signing step and the tests read.

A path that a setting names is held to tools/building/paths.py's rule.
"""
import json
import os
import re
import stat
import struct
import sys

from tools.building.paths import FILE_REFUSED, character, path_refusal
from tools.formats.pack_block import PAYLOAD_LIMIT

# The page that the note opens, on the distributor's host.
DOWNLOAD_PAGE = "https://{host}/html/1666.html"
LABEL = re.compile(r"[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?")
HOST_LENGTH = 253
HOST_CHARACTERS = re.compile(r"[A-Za-z0-9.-]")
PORT = re.compile(r"[1-9][0-9]{0,4}")
TIMESTAMP_URL = re.compile(r"https?://[A-Za-z0-9.-]+(?::[0-9]+)?(?:/[!-~]*)?")
ENVIRONMENT_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# Where a PE image's DOS header gives the offset of its PE header.
PE_OFFSET_AT = 0x3C
# The signing settings that name a file, and what each file is.
SIGNING_FILES = {"SIGN_CERT": "the certificate chain", "SIGN_KEY": "the certificate's private key",
                 "SIGN_PKCS12": "the PKCS#12 file of the certificate and its key",
                 "SIGN_PKCS11_MODULE": "the token's PKCS#11 module",
                 "SIGN_PASSPHRASE_FILE": "the file whose first line is the passphrase"}
SIGNING = [*SIGNING_FILES, "SIGN_PASSPHRASE_ENV", "SIGN_TIMESTAMP_URL"]
SETTINGS = ["PAYLOAD_FILE", "DOWNLOAD_PAGE_HOST", *SIGNING]
TOKEN_KEY = "pkcs11:"
HUMAN_LIMIT = f"{PAYLOAD_LIMIT:,} bytes ({PAYLOAD_LIMIT >> 20} MiB)"


def file_refusal(path, what):
    """Why the file at path cannot serve as what, or None; reads a byte of it to know that it can be read."""
    if not path:
        return f"is empty: give the path of {what}"
    refusal = path_refusal(path, FILE_REFUSED)
    if refusal:
        return f"{refusal}: give {what} a path without it"
    if not os.path.isabs(path):
        return f"is a relative path: give the whole path of {what}"
    try:
        kind = os.stat(path).st_mode
    except OSError as error:
        return f"cannot be found ({error.strerror}): give the path of {what}"
    if not stat.S_ISREG(kind):
        return f"is {'a folder' if stat.S_ISDIR(kind) else 'not a regular file'}: give the path of {what}"
    try:
        with open(path, "rb") as f:
            if not f.read(1):
                return f"is empty (0 bytes): give the path of {what}"
    except OSError as error:
        return f"cannot be read ({error.strerror}): give a file that the build may read"
    return None


def payload_refusal(path):
    """Why the file cannot be the payload, or None: it must be a Windows executable that the installer can carry."""
    what = "the application's executable, which the installer carries and installs"
    refusal = file_refusal(path, what)
    if refusal:
        return refusal
    size = os.path.getsize(path)
    if size > PAYLOAD_LIMIT:
        return (f"is {size:,} bytes, more than the {HUMAN_LIMIT} that the installer can carry: give a smaller "
                "executable")
    with open(path, "rb") as f:
        head = f.read(PE_OFFSET_AT + 4)
        if head[:2] != b"MZ":
            return f"is not a Windows executable (it does not begin with MZ): give {what}"
        at = struct.unpack_from("<I", head, PE_OFFSET_AT)[0] if len(head) == PE_OFFSET_AT + 4 else size
        f.seek(min(at, size))
        if f.read(4) != b"PE\0\0":
            return f"is not a Windows executable (no PE header where its DOS header points): give {what}"
    return None


def host_refusal(value):
    """Why the value is no host name as RFC 1123 allows, with an optional :port, or None."""
    give = "give the host alone, as www.example.com or www.example.com:8443"
    if not value:
        return f"is empty: {give}"
    if "://" in value:
        return f"gives a scheme: {give}; the note opens {DOWNLOAD_PAGE.format(host='HOST')}"
    if not value.isascii():
        try:
            hint = f", here {value.encode('idna').decode()}"
        except UnicodeError:
            hint = ""
        return f"is not ASCII: give an internationalised name in its xn-- form{hint}"
    host, colon, port = value.partition(":")
    for c in host:
        if not HOST_CHARACTERS.fullmatch(c):
            return (f"holds {character(c)}: a host name holds letters, digits, hyphens and dots only; {give}, or an "
                    "internationalised name in its xn-- form")
    if len(host) > HOST_LENGTH:
        return f"is a host name of {len(host)} characters, more than the {HOST_LENGTH} a host name may have"
    for label in host.split("."):
        if not LABEL.fullmatch(label):
            what = ("an empty label (a dot at an end, or two together)" if not label else
                    f"the label {label[:20]!r}{'...' if len(label) > 20 else ''} of {len(label)} characters, more "
                    "than 63" if len(label) > 63 else f"the label {label!r}, which begins or ends with a hyphen")
            return f"has {what}: {give}"
    if colon and not (PORT.fullmatch(port) and int(port) <= 65535):
        return f"has the port {port!r}: a port is a number from 1 to 65535"
    return None


def signing_refusals(settings):
    """(setting, why) for each signing setting that is wrong, alone or beside the others."""
    given = {name for name in SIGNING if settings[name]}
    token = settings["SIGN_KEY"].startswith(TOKEN_KEY)
    found = [(name, file_refusal(settings[name], what)) for name, what in SIGNING_FILES.items()
             if name in given and not (name == "SIGN_KEY" and token)]
    pair = "give SIGN_CERT and SIGN_KEY, or SIGN_PKCS12 alone"
    if "SIGN_PKCS12" in given:
        found += [(name, "is given with SIGN_PKCS12, which holds the certificate and its key: leave it unset")
                  for name in ("SIGN_CERT", "SIGN_KEY", "SIGN_PKCS11_MODULE") if name in given]
    elif given and not {"SIGN_CERT", "SIGN_KEY"} <= given:
        missing = "SIGN_KEY" if "SIGN_CERT" in given else "SIGN_CERT"
        found.append((missing, f"is not given, and the installer is to be signed: {pair}"))
    if token and "SIGN_PKCS11_MODULE" not in given:
        found.append(("SIGN_PKCS11_MODULE", "is not given, and SIGN_KEY names a key on a token: give the path of the "
                                            "token's PKCS#11 module"))
    if "SIGN_PKCS11_MODULE" in given and "SIGN_KEY" in given and not token:
        found.append(("SIGN_KEY", f"is a file, and SIGN_PKCS11_MODULE signs with a token: give the key's {TOKEN_KEY} "
                                  "URI on the token, as pkcs11:token=NAME;object=LABEL"))
    if {"SIGN_PASSPHRASE_FILE", "SIGN_PASSPHRASE_ENV"} <= given:
        found.append(("SIGN_PASSPHRASE_ENV", "is given with SIGN_PASSPHRASE_FILE: give the passphrase one way"))
    name = settings["SIGN_PASSPHRASE_ENV"]
    if name and not ENVIRONMENT_NAME.fullmatch(name):
        found.append(("SIGN_PASSPHRASE_ENV", "is no environment variable's name: give the name of the variable that "
                                             "holds the passphrase when the build runs, not the passphrase"))
    url = settings["SIGN_TIMESTAMP_URL"]
    if url and not TIMESTAMP_URL.fullmatch(url):
        found.append(("SIGN_TIMESTAMP_URL", "is not an http:// or https:// address: give the timestamp server's "
                                            "address, or leave it unset"))
    return [(name, why) for name, why in found if why]


def refusals(settings):
    """Every message of what is wrong, each naming its setting; none when all is right."""
    found = [(name, why) for name, why in [("PAYLOAD_FILE", payload_refusal(settings["PAYLOAD_FILE"])),
                                           ("DOWNLOAD_PAGE_HOST", host_refusal(settings["DOWNLOAD_PAGE_HOST"]))] if why]
    found += signing_refusals(settings)
    messages = [f"{name}={settings[name]} {why}" if settings[name] else f"{name} {why}" for name, why in found]
    return messages


def c_literal(text):
    """text as a C++ string literal of its UTF-8 bytes: printable ASCII as it is, every other byte, a quote, a
    backslash and a question mark (no trigraph) escaped in octal, which needs no separator from what follows."""
    return '"' + "".join(chr(b) if 0x20 <= b < 0x7F and chr(b) not in '"\\?' else f"\\{b:03o}"
                         for b in text.encode("utf-8")) + '"'


def write_if_changed(path, text):
    """Writes the file unless it holds the text already, so that what depends on it is not built again."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def configuration(settings, title):
    """The build's configuration: the payload, the host and its page, the product's title, and how it is signed."""
    signing = {name[len("SIGN_"):].lower(): settings[name] for name in SIGNING if settings[name]}
    return {"payload_file": settings["PAYLOAD_FILE"],
            "download_page_host": settings["DOWNLOAD_PAGE_HOST"],
            "download_page_address": DOWNLOAD_PAGE.format(host=settings["DOWNLOAD_PAGE_HOST"]),
            "product_title": title, "signing": signing}


def main():
    build, *given = sys.argv[1:]
    values = dict(argument.partition("=")[::2] for argument in given)
    title = values.pop("PRODUCT_TITLE")
    if sorted(values) != sorted(SETTINGS):
        sys.exit(f"settings.py: expected the settings {', '.join(SETTINGS)}, got {', '.join(values)}")
    messages = refusals(values)
    if messages:
        sys.exit("\n".join(messages))
    found = configuration(values, title)
    write_if_changed(os.path.join(build, "generated", "download_page.h"), "\n".join([
        "// Made by tools/building/settings.py from DOWNLOAD_PAGE_HOST at configure time. Not to be edited.",
        "#pragma once", "", "// The page that the note opens.",
        f"constexpr char DownloadPageAddress[] = {c_literal(found['download_page_address'])};", ""]))
    write_if_changed(os.path.join(build, "configuration.json"), json.dumps(found, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
