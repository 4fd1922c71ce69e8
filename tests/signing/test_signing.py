#!/usr/bin/python3
"""The distributor's signature: test_signing.py SOURCE WORK

A second build tree of the installer (WORK/tree, only its VelkorinSetup target),
configured with the payload and the host of the build's configuration, is
signed with a throwaway certificate and key that openssl makes here, in a
temporary folder outside the build. osslsigncode must accept the signature
with that certificate and refuse it once a byte of the file changes; signing
again gives the same bytes; the key shows up nowhere in the tree or the build's
output. The first signed installer is kept as WORK/VelkorinSetup.exe for the
install walk under Wine (ctest signed_install).
"""
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import pefile

from tools.testing.harness import configuration

SOURCE = WORK = None
BUILD = configuration()
SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]


def run(*command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def make_pair(folder, name, usage):
    """A self-signed certificate and its unencrypted key, as PEM files: (certificate, key)."""
    cert, key = os.path.join(folder, name + "-cert.pem"), os.path.join(folder, name + "-key.pem")
    done = run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
               "2", "-subj", f"/CN=Velkorin {name}", "-addext", f"extendedKeyUsage={usage}")
    if done.returncode:
        raise RuntimeError(f"openssl req failed: {done.stderr}")
    return cert, key


def key_marks(key):
    """Texts that only a copy of the key holds: a line of its PEM body and the last bytes of its DER form,
    both from the private part (the modulus at the front is public and sits in the certificate)."""
    with open(key) as f:
        body = [line for line in f.read().splitlines() if line and not line.startswith("-----")]
    der = subprocess.run(["openssl", "pkey", "-in", key, "-outform", "DER"], capture_output=True, check=True).stdout
    return [body[-2].encode(), der[-32:]]


def verify(exe, cert, *options):
    """osslsigncode verify against the certificate: (exit code, what it printed)."""
    done = run("osslsigncode", "verify", "-CAfile", cert, *options, "-in", exe)
    return done.returncode, done.stdout + done.stderr


def read(path):
    with open(path, "rb") as f:
        return f.read()


class TimestampServer:
    """An RFC 3161 timestamp authority on a local port, answering through openssl ts; counts its requests."""

    def __init__(self, folder):
        self.cert, key = make_pair(folder, "timestamp", "critical,timeStamping")
        config = os.path.join(folder, "tsa.cnf")
        with open(config, "w") as f:
            f.write(f"[tsa]\ndefault_tsa = local\n[local]\nserial = {folder}/serial\nsigner_cert = {self.cert}\n"
                    f"certs = {self.cert}\nsigner_key = {key}\nsigner_digest = sha256\n"
                    "default_policy = 1.2.3.4.1\ndigests = sha256\n")
        with open(os.path.join(folder, "serial"), "w") as f:
            f.write("01\n")
        server = self
        self.requests = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                reply = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
                                        "-out", "/dev/stdout"], input=query, capture_output=True).stdout
                server.requests += 1
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp(prefix="signing-keys-")
        cls.addClassCleanup(shutil.rmtree, cls.keys)
        cls.cert, cls.key = make_pair(cls.keys, "signer", "codeSigning")
        cls.tree = os.path.join(WORK, "tree")
        cls.exe = os.path.join(cls.tree, "VelkorinSetup.exe")
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.log = "".join(done.stdout + done.stderr for done in (cls.configure(cls.cert, cls.key), cls.build()))
        cls.signed = read(cls.exe)
        with open(os.path.join(cls.tree, "configuration.json"), encoding="utf-8") as f:
            cls.configuration = json.load(f)
        shutil.copy(cls.exe, os.path.join(WORK, "VelkorinSetup.exe"))

    @classmethod
    def configure(cls, cert, key, timestamp_url=""):
        """Configures the tree with these signing settings; gives cmake's run."""
        done = run("cmake", "--preset", "windows", "-B", cls.tree, f"-DSIGN_CERT={cert}", f"-DSIGN_KEY={key}",
                   f"-DSIGN_TIMESTAMP_URL={timestamp_url}", f"-DPAYLOAD_FILE={BUILD['payload_file']}",
                   f"-DDOWNLOAD_PAGE_HOST={BUILD['download_page_host']}", cwd=SOURCE)
        if done.returncode:
            raise AssertionError(f"configure failed:\n{done.stdout}{done.stderr}")
        return done

    @classmethod
    def build(cls, check=True):
        """Builds the installer, every command shown; gives the build's run."""
        done = run("cmake", "--build", cls.tree, "--target", "VelkorinSetup", "--verbose", "-j8")
        if check and done.returncode:
            raise AssertionError(f"build failed:\n{done.stdout}{done.stderr}")
        return done

    def scratch(self):
        """A folder beside the keys, outside the build."""
        folder = tempfile.mkdtemp(dir=self.keys)
        self.addCleanup(shutil.rmtree, folder)
        return folder

    def copy(self, data, name):
        path = os.path.join(self.scratch(), name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_signature_verifies_with_sha256_the_product_and_the_download_page(self):
        code, out = verify(os.path.join(WORK, "VelkorinSetup.exe"), self.cert)
        self.assertEqual(0, code, out)
        for expected in [r"Message digest algorithm\s*: SHA256",
                         rf"Text description: {re.escape(BUILD['product_title'])}\n",
                         rf"URL description: {re.escape(BUILD['download_page_address'])}\n",
                         r"Subject: /CN=Velkorin signer\n", r"Timestamp is not available",
                         r"Signature verification: ok"]:
            self.assertRegex(out, expected)

    def test_a_changed_byte_fails_verification(self):
        pe = pefile.PE(data=self.signed)
        places = [("file header time stamp", pe.FILE_HEADER.get_file_offset() + 4)]
        places += [(section.Name.rstrip(b"\0").decode(), section.PointerToRawData + section.SizeOfRawData // 2)
                   for section in pe.sections if section.SizeOfRawData]
        for name, offset in places:
            with self.subTest(place=name, offset=offset):
                changed = bytearray(self.signed)
                changed[offset] ^= 0x01
                code, out = verify(self.copy(changed, "changed.exe"), self.cert)
                self.assertNotEqual(0, code, out)
                self.assertIn("Signature verification: failed", out)

    def test_signing_again_gives_the_same_bytes(self):
        self.configure(self.cert, self.key)
        builds = []
        for _ in range(2):
            # A second apart, so a signing time taken from the clock would differ.
            time.sleep(1.1)
            os.remove(self.exe)
            self.build()
            builds.append(read(self.exe))
        self.assertTrue(builds[0] == builds[1] == self.signed, "expected three signings byte-identical")

    def test_the_key_is_nowhere_in_the_tree_or_the_build_output(self):
        marks = key_marks(self.key)
        for mark in marks:
            self.assertFalse(mark.decode(errors="replace") in self.log, "expected the key's contents in no output")
        for folder, _, names in os.walk(self.tree):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    data = read(path)
                    for mark in marks:
                        self.assertFalse(mark in data, f"expected no copy of the key in {path}")
        self.assertEqual(self.key, self.configuration["signing"]["key"], "expected the key named by its path in the "
                         "build's configuration")

    def test_signing_off_builds_the_unsigned_installer(self):
        self.configure("", "")
        self.build()
        unsigned = read(self.exe)
        pe = pefile.PE(data=unsigned)
        self.assertEqual(0, pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY].Size, "expected no certificate table")
        stripped = os.path.join(self.scratch(), "stripped.exe")
        done = run("osslsigncode", "remove-signature", "-in", self.copy(self.signed, "signed.exe"), "-out", stripped)
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)
        self.assertTrue(read(stripped) == unsigned, "expected the signed installer to be the unsigned one plus "
                        "its signature")

    def test_a_renewed_certificate_signs_again(self):
        folder = self.scratch()
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        shutil.copy(self.cert, cert)
        shutil.copy(self.key, key)
        self.configure(cert, key)
        self.build()
        renewed_cert, renewed_key = make_pair(self.scratch(), "renewed", "codeSigning")
        shutil.copy(renewed_cert, cert)
        shutil.copy(renewed_key, key)
        self.build()
        self.assertEqual(0, verify(self.exe, renewed_cert)[0], "expected the installer signed with the new pair")
        self.assertNotEqual(0, verify(self.exe, self.cert)[0], "expected the old signature gone")

    def test_a_key_of_another_certificate_fails_the_build_and_leaves_no_installer(self):
        _, other_key = make_pair(self.scratch(), "other", "codeSigning")
        self.configure(self.cert, other_key)
        for attempt in ("first", "second"):
            with self.subTest(build=attempt):
                done = self.build(check=False)
                self.assertNotEqual(0, done.returncode, f"expected the {attempt} build to fail")
                self.assertFalse(os.path.exists(self.exe), "expected no installer after a failed signing")
                output = done.stdout + done.stderr
                for mark in key_marks(other_key):
                    self.assertFalse(mark.decode(errors="replace") in output, "expected the key's contents in no "
                                     "output")

    def test_a_timestamp_url_adds_an_rfc3161_timestamp(self):
        server = TimestampServer(self.scratch())
        self.addCleanup(server.close)
        self.configure(self.cert, self.key, server.url)
        self.build()
        code, out = verify(self.exe, self.cert, "-TSA-CAfile", server.cert)
        self.assertEqual(0, code, out)
        self.assertEqual(1, server.requests, "expected one request to the timestamp server")
        self.assertIn("Timestamp Server Signature verification: ok", out)
        self.assertIn("Signature verification: ok", out)


if __name__ == "__main__":
    SOURCE, WORK = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
