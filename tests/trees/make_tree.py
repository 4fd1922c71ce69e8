#!/usr/bin/python3
"""A distributor's build of the installer, in a tree of its own: make_tree.py WAY SOURCE WORK

other_payload: WORK configured from SOURCE with another payload (a small
Windows program that Wine ships) and another host, with a port.

any_folder: a copy of SOURCE's files in WORK/FOLDER, a folder named with a
space, letters beyond ASCII, a quote, brackets and an ampersand, built in its
build/ as a clone is, carrying a copy of the build's payload from such a
folder and signed by a throwaway certificate whose files lie in one.

Either builds the installer alone; the end-to-end suites then install with it
(ctest other_payload, any_folder), taking what to expect from the tree's
configuration.json.
"""
import os
import shutil
import subprocess
import sys

from tools.testing.harness import configuration

FOLDER = "my project ü'(&)"
OTHER_HOST = "downloads.other-example.test:8443"
# Wine's own programs, one of which serves as another payload.
WINE_PROGRAMS = "/usr/lib/i386-linux-gnu/wine/i386-windows"


def run(*command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode:
        sys.exit(f"{' '.join(command[:3])} failed:\n{done.stdout}{done.stderr}")


def other_payload(source, work):
    """The tree of another payload and host: WORK itself."""
    payload = os.path.join(WINE_PROGRAMS, "hostname.exe")
    if not os.path.isfile(payload):
        sys.exit(f"no {payload}: make deps installs wine32")
    return source, work, {"PAYLOAD_FILE": payload, "DOWNLOAD_PAGE_HOST": OTHER_HOST}


def any_folder(source, work):
    """The tree of a clone in an oddly named folder: its build/."""
    clone = os.path.join(work, FOLDER)
    shutil.copytree(source, clone, ignore=lambda folder, names: [
        name for name in names if name in (".git", "__pycache__") or
        folder == source and (name == "build" or name.startswith("build-"))])
    files = os.path.join(work, f"files ü'(&) {FOLDER}")
    os.makedirs(files)
    payload = shutil.copy(configuration()["payload_file"], os.path.join(files, "App (1) & 'x'.exe"))
    cert, key = os.path.join(files, "cert (1) & 'x'.pem"), os.path.join(files, "key (1) & 'x'.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
        "-subj", "/CN=Velkorin any folder", "-addext", "extendedKeyUsage=codeSigning")
    return clone, os.path.join(clone, "build"), {"PAYLOAD_FILE": payload, "SIGN_CERT": cert, "SIGN_KEY": key,
                                                 "DOWNLOAD_PAGE_HOST": configuration()["download_page_host"]}


def main():
    way, source, work = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tree_source, tree, settings = {"other_payload": other_payload, "any_folder": any_folder}[way](source, work)
    run("cmake", "--preset", "windows", "-B", tree, *(f"-D{name}={value}" for name, value in settings.items()),
        cwd=tree_source)
    run("cmake", "--build", tree, "--target", "VelkorinSetup", "-j8")
    print(f"{way}: {os.path.join(tree, 'VelkorinSetup.exe')}")


if __name__ == "__main__":
    main()
