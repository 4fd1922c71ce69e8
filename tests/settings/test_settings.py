#!/usr/bin/python3
"""Every wrong setting refused at configure time: test_settings.py SOURCE WORK

Each row of REFUSED configures a scratch build folder of its own in WORK from
SOURCE with one thing wrong, cmake alone, and expects cmake to fail with the
setting named, what is wrong and what to give instead, having generated no
build files. The rows run side by side. The address's literal, which a valid
host never needs escaped, is held to a C++ compiler on texts that do.
"""
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from tools.building.settings import c_literal
from tools.formats.pack_block import PAYLOAD_LIMIT
from tools.testing.harness import configuration

SOURCE = WORK = None
TOKEN_KEY = "pkcs11:token=signer;object=key;type=private"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


class Fixtures:
    """The files the rows name, made once in a folder of their own: fixtures.NAME is a path."""

    def __init__(self, folder):
        payload = configuration()["payload_file"]
        with open(payload, "rb") as f:
            pe = f.read()
        self.folder = folder
        self.text = write(self.at("notes.txt"), b"not a program\n")
        self.empty = write(self.at("empty.exe"), b"")
        # A DOS header whose PE header offset points at zeros, and one whose offset lies past the end.
        self.dos_only = write(self.at("dos.exe"), b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + bytes(64))
        self.dos_past_end = write(self.at("past.exe"), b"MZ" + bytes(0x3A) + struct.pack("<I", 0x7FFFFFFF))
        # A valid PE header, then holes to one byte past the limit: sparse, so it costs no disk.
        self.too_large = write(self.at("large.exe"), pe[:4096])
        os.truncate(self.too_large, PAYLOAD_LIMIT + 1)
        self.at_limit = write(self.at("limit.exe"), pe[:4096])
        os.truncate(self.at_limit, PAYLOAD_LIMIT)
        self.file = write(self.at("cert.pem"), b"-----BEGIN CERTIFICATE-----\n")
        self.missing = self.at("missing", "App.exe")
        for name, c in (("semicolon", ";"), ("bar", "|"), ("colon", ":")):
            setattr(self, name, write(self.at(f"App{c}1.exe"), pe))

    def at(self, *names):
        return os.path.join(self.folder, *names)


# (what, the settings given, the build folder's name, what cmake must say: the setting named first)
PAYLOAD, HOST = "PAYLOAD_FILE=", "DOWNLOAD_PAGE_HOST="
REFUSED = [
    ("an empty payload", {"PAYLOAD_FILE": ""}, None, "PAYLOAD_FILE is empty: give the path of"),
    ("a missing payload", {"PAYLOAD_FILE": "missing"}, None, PAYLOAD, "missing/App.exe cannot be found (No such"),
    ("a folder as the payload", {"PAYLOAD_FILE": "folder"}, None, PAYLOAD, "is a folder: give the path of"),
    ("an empty payload file", {"PAYLOAD_FILE": "empty"}, None, PAYLOAD, "empty.exe is empty (0 bytes)"),
    ("a text file as the payload", {"PAYLOAD_FILE": "text"}, None, PAYLOAD,
     "notes.txt is not a Windows executable (it does not begin with MZ)"),
    ("a DOS header whose PE header is zeros", {"PAYLOAD_FILE": "dos_only"}, None, PAYLOAD,
     "dos.exe is not a Windows executable (no PE header where its DOS header points)"),
    ("a DOS header pointing past the file's end", {"PAYLOAD_FILE": "dos_past_end"}, None, PAYLOAD,
     "past.exe is not a Windows executable (no PE header"),
    ("a payload a byte over the limit", {"PAYLOAD_FILE": "too_large"}, None, PAYLOAD,
     f"is {PAYLOAD_LIMIT + 1:,} bytes, more than the {PAYLOAD_LIMIT:,} bytes"),
    ("a semicolon in the payload's path", {"PAYLOAD_FILE": "semicolon"}, None, PAYLOAD, "holds ';' (SEMICOLON)"),
    ("a vertical line in the payload's path", {"PAYLOAD_FILE": "bar"}, None, PAYLOAD, "holds '|' (VERTICAL LINE)"),
    ("a colon in the payload's path", {"PAYLOAD_FILE": "colon"}, None, PAYLOAD, "holds ':' (COLON)"),
    ("an empty host", {"DOWNLOAD_PAGE_HOST": ""}, None, "DOWNLOAD_PAGE_HOST is empty: give the host alone"),
    ("a host with a path", {"DOWNLOAD_PAGE_HOST": "www.example.com/evil"}, None, HOST, "holds '/' (SOLIDUS)"),
    ("a host with a scheme", {"DOWNLOAD_PAGE_HOST": "https://www.example.com"}, None, HOST, "gives a scheme"),
    ("a host with a space", {"DOWNLOAD_PAGE_HOST": "www.exa mple.com"}, None, HOST, "holds ' ' (SPACE)"),
    ("a host that would close the literal", {"DOWNLOAD_PAGE_HOST": 'x.example" "evil'}, None, HOST,
     "holds '\"' (QUOTATION MARK)"),
    ("a host in Unicode", {"DOWNLOAD_PAGE_HOST": "bücher.example"}, None, HOST,
     "is not ASCII: give an internationalised name in its xn-- form, here xn--bcher-kva.example"),
    ("a host of 3,000 characters", {"DOWNLOAD_PAGE_HOST": ".".join(["a" * 59] * 50)}, None, HOST,
     "is a host name of 2999 characters, more than the 253"),
    ("a label of 64 characters", {"DOWNLOAD_PAGE_HOST": "a" * 64 + ".example"}, None, HOST,
     "of 64 characters, more than 63"),
    ("a label ending in a hyphen", {"DOWNLOAD_PAGE_HOST": "www-.example"}, None, HOST, "ends with a hyphen"),
    ("two dots together", {"DOWNLOAD_PAGE_HOST": "www..example"}, None, HOST, "has an empty label"),
    ("port 0", {"DOWNLOAD_PAGE_HOST": "www.example.com:0"}, None, HOST, "the port '0': a port is a number from 1"),
    ("port 65536", {"DOWNLOAD_PAGE_HOST": "www.example.com:65536"}, None, HOST, "the port '65536'"),
    ("a port by name", {"DOWNLOAD_PAGE_HOST": "www.example.com:https"}, None, HOST, "the port 'https'"),
    ("a certificate without its key", {"SIGN_CERT": "file"}, None, "SIGN_KEY is not given"),
    ("a key without its certificate", {"SIGN_KEY": "file"}, None, "SIGN_CERT is not given"),
    ("a timestamp server and nothing that signs", {"SIGN_TIMESTAMP_URL": "http://127.0.0.1:9/"}, None,
     "SIGN_CERT is not given, and the installer is to be signed"),
    ("a missing certificate", {"SIGN_CERT": "missing", "SIGN_KEY": "file"}, None, "SIGN_CERT=",
     "missing/App.exe cannot be found"),
    ("a missing key", {"SIGN_CERT": "file", "SIGN_KEY": "missing"}, None, "SIGN_KEY=", "cannot be found"),
    ("a key by a relative path", {"SIGN_CERT": "file", "SIGN_KEY": "keys/key.pem"}, None,
     "SIGN_KEY=keys/key.pem is a relative path: give the whole path of"),
    ("a PKCS#12 file beside a certificate", {"SIGN_PKCS12": "file", "SIGN_CERT": "file"}, None, "SIGN_CERT=",
     "is given with SIGN_PKCS12"),
    ("a key on a token without its module", {"SIGN_CERT": "file", "SIGN_KEY": TOKEN_KEY}, None,
     "SIGN_PKCS11_MODULE is not given, and SIGN_KEY names a key on a token"),
    ("a token's module with a key file", {"SIGN_CERT": "file", "SIGN_KEY": "file", "SIGN_PKCS11_MODULE": "file"},
     None, "SIGN_KEY=", "give the key's pkcs11: URI on the token"),
    ("a missing passphrase file", {"SIGN_PKCS12": "file", "SIGN_PASSPHRASE_FILE": "missing"}, None,
     "SIGN_PASSPHRASE_FILE=", "cannot be found"),
    ("two ways to the passphrase", {"SIGN_PKCS12": "file", "SIGN_PASSPHRASE_FILE": "file",
                                    "SIGN_PASSPHRASE_ENV": "PIN"}, None, "SIGN_PASSPHRASE_ENV=PIN is given with"),
    ("a passphrase instead of a variable's name", {"SIGN_PKCS12": "file", "SIGN_PASSPHRASE_ENV": "my secret"}, None,
     "SIGN_PASSPHRASE_ENV=my secret is no environment variable's name"),
    ("a timestamp server that is no web address", {"SIGN_PKCS12": "file", "SIGN_TIMESTAMP_URL": "ftp://ts.example"},
     None, "SIGN_TIMESTAMP_URL=ftp://ts.example is not an http:// or https:// address"),
    ("a number sign in the build folder", {}, "build#1", "The build folder", "holds '#' (NUMBER SIGN)"),
    ("a quote in the build folder", {}, 'build"1', "The build folder", "holds '\"' (QUOTATION MARK)"),
    ("a dollar sign in the build folder", {}, "build$1", "The build folder", "holds '$' (DOLLAR SIGN)"),
]


def configure(fixtures, settings, folder_name):
    """cmake on a scratch build folder with the settings, a fixture's name standing for its path: (folder, run)."""
    folder = tempfile.mkdtemp(prefix=folder_name or "build-", dir=WORK)
    given = {name: getattr(fixtures, value, value) for name, value in settings.items()}
    done = subprocess.run(["cmake", "--preset", "windows", "-B", folder, *(f"-D{n}={v}" for n, v in given.items())],
                          cwd=SOURCE, capture_output=True, text=True)
    return folder, done


class RefusedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = Fixtures(tempfile.mkdtemp(prefix="fixtures-", dir=WORK))

    def test_each_wrong_setting_is_refused_by_name_before_anything_is_generated(self):
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            runs = list(pool.map(lambda row: configure(self.fixtures, row[1], row[2]), REFUSED))
        for (what, settings, _, *expected), (folder, done) in zip(REFUSED, runs):
            with self.subTest(what):
                said = " ".join((done.stdout + done.stderr).split())
                self.assertNotEqual(0, done.returncode, f"expected the configure to fail; it said {said[-600:]}")
                for text in expected:
                    self.assertIn(" ".join(text.split()), said, "expected the message to name it")
                self.assertFalse(os.path.exists(os.path.join(folder, "Makefile")), "expected no build files")


class LimitTest(unittest.TestCase):
    def test_a_payload_of_the_limit_is_taken(self):
        folder, done = configure(Fixtures(tempfile.mkdtemp(prefix="fixtures-", dir=WORK)),
                                 {"PAYLOAD_FILE": "at_limit"}, "build-limit-")
        self.assertEqual(0, done.returncode, " ".join(done.stderr.split())[-600:])
        self.assertTrue(os.path.exists(os.path.join(folder, "Makefile")), "expected the build files")


class LiteralTest(unittest.TestCase):
    def test_the_address_literal_holds_its_bytes_whatever_they_are(self):
        texts = ['a"b', "a\\b", "a\nb", "??=x", "ü中", "\x01" + "7", "https://www.example.com:8443/html/1666.html"]
        folder = tempfile.mkdtemp(prefix="literal-", dir=WORK)
        with open(os.path.join(folder, "texts.cpp"), "w") as f:
            f.write("#include <cstdio>\nint main() {\n")
            for text in texts:
                f.write(f"    {{ constexpr char t[] = {c_literal(text)}; fwrite(t, 1, sizeof t, stdout); }}\n")
            f.write("}\n")
        exe = os.path.join(folder, "texts")
        subprocess.run(["g++", "-std=c++17", "-Wall", "-Werror", "-fexec-charset=GBK", "-o", exe,
                        os.path.join(folder, "texts.cpp")], check=True)
        out = subprocess.run([exe], capture_output=True, check=True).stdout
        self.assertEqual([text.encode("utf-8") for text in texts], out.split(b"\0")[:-1])


if __name__ == "__main__":
    SOURCE, WORK = sys.argv[1:3]
    del sys.argv[1:3]
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main()
