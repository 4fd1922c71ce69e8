#!/usr/bin/python3
"""The ways a distributor signs today: test_signing_ways.py SOURCE WORK WAY...

One build tree of the installer (WORK/tree), configured with the payload and
the host of the build's configuration, signs in each way of WAYS in turn: a
key on a PKCS#11 token (a SoftHSM2 token made here, its PIN from an
environment variable), a PKCS#12 file and an encrypted PEM key (their
passphrases from a file). Its unsigned installer is also signed afterwards,
outside the build, as a distributor's own tool would. Each installer must
verify with osslsigncode and is kept as WORK/WAY/VelkorinSetup.exe for an
install under Wine (ctest signed_WAY, one suite for each WAY that ctest
names, which are to be this file's). Every build runs without a terminal, as
CI does. A failed signing names its cause and leaves no installer.

The keys are made by openssl in a temporary folder outside the build.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from tools.testing.harness import configuration

SOURCE = WORK = NAMED = None
BUILD = configuration()
SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"
PASSPHRASE, PIN = "a passphrase of the distributor's", "271828"
PIN_VARIABLE = "VELKORIN_TEST_TOKEN_PIN"
TOKEN_KEY = "pkcs11:token=velkorin;object=signer;type=private"
SIGNING = ["SIGN_CERT", "SIGN_KEY", "SIGN_PKCS12", "SIGN_PKCS11_MODULE", "SIGN_PASSPHRASE_FILE", "SIGN_PASSPHRASE_ENV",
           "SIGN_TIMESTAMP_URL"]


def run(*command, env=None, input=None):
    """Runs a command with no terminal to ask on, as CI runs it."""
    return subprocess.run(command, env=env, input=input, capture_output=True, text=True, start_new_session=True,
                          **({} if input is not None else {"stdin": subprocess.DEVNULL}))


def checked(*command, env=None, input=None):
    done = run(*command, env=env, input=input)
    if done.returncode:
        raise AssertionError(f"{command[0]} failed:\n{done.stdout}{done.stderr}")
    return done


def closed_port():
    """A local port that nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Keys:
    """A certificate with its key kept each way: as an encrypted PEM file, in a PKCS#12 file and on a SoftHSM2 token of
    its own (SOFTHSM2_CONF in env), the passphrase in a file."""

    def __init__(self, folder):
        at = lambda name: os.path.join(folder, name)
        self.cert, plain = at("cert.pem"), at("plain-key.pem")
        checked("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", plain, "-out", self.cert,
                "-days", "2", "-subj", "/CN=Velkorin ways", "-addext", "extendedKeyUsage=codeSigning")
        self.plain = plain
        self.passphrase = at("passphrase.txt")
        with open(self.passphrase, "w") as f:
            f.write(PASSPHRASE + "\n")
        self.encrypted, self.pkcs12 = at("encrypted-key.pem"), at("signer.pfx")
        checked("openssl", "pkey", "-in", plain, "-aes256", "-passout", f"file:{self.passphrase}", "-out",
                self.encrypted)
        checked("openssl", "pkcs12", "-export", "-in", self.cert, "-inkey", plain, "-passout",
                f"file:{self.passphrase}", "-out", self.pkcs12)
        tokens = at("tokens")
        os.mkdir(tokens)
        with open(at("softhsm2.conf"), "w") as f:
            f.write(f"directories.tokendir = {tokens}\nobjectstore.backend = file\nlog.level = ERROR\n")
        self.env = dict(os.environ, SOFTHSM2_CONF=at("softhsm2.conf"), **{PIN_VARIABLE: PIN})
        checked("softhsm2-util", "--init-token", "--free", "--label", "velkorin", "--so-pin", "31415", "--pin", PIN,
                env=self.env)
        pkcs8 = at("pkcs8-key.pem")
        checked("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", plain, "-out", pkcs8)
        checked("softhsm2-util", "--import", pkcs8, "--token", "velkorin", "--label", "signer", "--id", "01", "--pin",
                PIN, env=self.env)
        os.remove(pkcs8)


# Each way to sign: its signing settings, by the Keys field that each names.
WAYS = {
    "token": {"SIGN_PKCS11_MODULE": SOFTHSM_MODULE, "SIGN_CERT": "cert", "SIGN_KEY": TOKEN_KEY,
              "SIGN_PASSPHRASE_ENV": PIN_VARIABLE},
    "pkcs12": {"SIGN_PKCS12": "pkcs12", "SIGN_PASSPHRASE_FILE": "passphrase"},
    "passphrase": {"SIGN_CERT": "cert", "SIGN_KEY": "encrypted", "SIGN_PASSPHRASE_FILE": "passphrase"},
}


class SigningWays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(SOFTHSM_MODULE):
            raise AssertionError(f"no {SOFTHSM_MODULE}: make deps installs softhsm2")
        folder = tempfile.mkdtemp(prefix="signing-ways-keys-")
        cls.addClassCleanup(shutil.rmtree, folder)
        cls.keys = Keys(folder)
        cls.scratch = folder
        cls.tree = os.path.join(WORK, "tree")
        cls.exe = os.path.join(cls.tree, "VelkorinSetup.exe")
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.configure({})
        checked(*cls.build())
        cls.unsigned = os.path.join(folder, "VelkorinSetup.exe")
        shutil.copy(cls.exe, cls.unsigned)
        # Signed afterwards, outside the build, by a tool of the distributor's own.
        cls.keep("afterwards", lambda out: checked(
            "osslsigncode", "sign", "-certs", cls.keys.cert, "-key", cls.keys.plain, "-h", "sha256", "-n",
            BUILD["product_title"], "-in", cls.unsigned, "-out", out))
        for way, settings in WAYS.items():
            cls.configure(settings)
            cls.keep(way, lambda out: (checked(*cls.build(), env=cls.keys.env), shutil.copy(cls.exe, out)))

    @classmethod
    def keep(cls, way, sign):
        """Signs through sign(OUT) into WORK/way/VelkorinSetup.exe."""
        os.makedirs(os.path.join(WORK, way))
        sign(os.path.join(WORK, way, "VelkorinSetup.exe"))

    @classmethod
    def configure(cls, settings):
        """Configures the tree with these signing settings (a Keys field's name for its path), the rest unset."""
        given = {name: getattr(cls.keys, value, value) for name, value in settings.items()}
        checked("cmake", "--preset", "windows", "-B", cls.tree, f"-DPAYLOAD_FILE={BUILD['payload_file']}",
                f"-DDOWNLOAD_PAGE_HOST={BUILD['download_page_host']}",
                *(f"-D{name}={given.get(name, '')}" for name in SIGNING))

    @classmethod
    def build(cls):
        return "cmake", "--build", cls.tree, "--target", "VelkorinSetup", "-j8"

    def test_each_way_signs_an_installer_that_verifies(self):
        self.assertEqual(sorted(NAMED), sorted(["afterwards", *WAYS]), "expected ctest to install each way's installer")
        for way in NAMED:
            with self.subTest(way=way):
                done = run("osslsigncode", "verify", "-CAfile", self.keys.cert, "-in",
                           os.path.join(WORK, way, "VelkorinSetup.exe"))
                said = done.stdout + done.stderr
                self.assertEqual(0, done.returncode, said)
                self.assertIn("Subject: /CN=Velkorin ways", said)
                self.assertIn("Signature verification: ok", said)

    def test_a_failed_signing_is_named_and_leaves_no_installer(self):
        url = f"http://127.0.0.1:{closed_port()}/"
        rows = [
            ("the timestamp server down", {**WAYS["passphrase"], "SIGN_TIMESTAMP_URL": url}, self.keys.env,
             f"the timestamp server SIGN_TIMESTAMP_URL={url} gave no timestamp. A build that cannot reach it leaves "
             "SIGN_TIMESTAMP_URL unset"),
            ("the token's PIN variable unset", WAYS["token"],
             {name: value for name, value in self.keys.env.items() if name != PIN_VARIABLE},
             f"SIGN_PASSPHRASE_ENV names {PIN_VARIABLE}, which is not set in the build's environment"),
            ("an encrypted key and no passphrase", {"SIGN_CERT": "cert", "SIGN_KEY": "encrypted"}, self.keys.env,
             "the key could not be read: it needs its passphrase"),
        ]
        for what, settings, env, named in rows:
            with self.subTest(what):
                self.configure(settings)
                done = run(*self.build(), env=env)
                said = done.stdout + done.stderr
                self.assertNotEqual(0, done.returncode, said)
                self.assertIn(f"Signing failed: {named}", said)
                self.assertNotIn(":error:", said, "expected none of OpenSSL's error queue")
                self.assertFalse(os.path.exists(self.exe), "expected no installer after a failed signing")


if __name__ == "__main__":
    SOURCE, WORK, *NAMED = sys.argv[1:]
    del sys.argv[1:]
    os.chdir(SOURCE)
    unittest.main()
