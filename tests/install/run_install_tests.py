#!/usr/bin/python3
"""Runs install_tests under Wine with the places it cannot make itself.

run_install_tests.py TEST_EXE EMULATOR...

Wine runs as root here and root ignores file permissions, so the read-only
folder is a read-only bind mount and the full disk a small tmpfs; both hold
an installed.exe whose bytes must survive. A temporary that a killed install
left, left.ex~, stands in the read-only folder, on a tmpfs without free
inodes and in a folder where every name of the installer's own beside it is
taken, two by symbolic links to a user's files, one of them empty as a file
the installer leaves there would be: both must stay links, their files kept. The links that the test program
saves are read again afterwards with lnkinfo, a parser independent of the
shell that wrote them, and symbolic links at the install's names must have
been replaced, not written through. Mounts are undone whatever happens.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from tools.testing.harness import configuration, start_display, windows_path
from tools.testing.places import DESCRIPTION, link_fields, mount_read_only, mount_tmpfs, mount_without_inodes

# What each link in the links folder must hold, as lnkinfo reads it.
LINKS = {
    "full.lnk": {"Description": DESCRIPTION, "Command line arguments": "/quick now",
                 "Working directory": "C:\\windows"},
    "bare.lnk": {"Description": None, "Command line arguments": None, "Working directory": None},
    "empty description.lnk": {"Description": "", "Command line arguments": None,
                              "Working directory": None},
}
TARGET = "C:\\windows\\notepad.exe"
# The executable already installed in the read-only folder and on the full disk.
INSTALLED = bytes(i % 251 for i in range(5000))
# The symbolic links at the install's names and the user's files they point at.
SYMLINKS = {"Velkorin7.5.lnk": ("user-file.txt", b"a user's own notes\n"),
            "Quorvane7.5.exe": ("user-exe.txt", b"a user's own program\n")}
LEFTOVER = ("left.ex~", b"left by a killed install\n")
# The names the installer makes its own files under beside left.ex~, and the user's files the first two point at.
OWN_NAMES = ["left.ex{", "left.ex}", "left.ex[", "left.ex]"]
USER_FILES = [("notes.txt", b"a user's own notes\n"), ("empty.txt", b"")]


def check_links(folder):
    failures = []
    names = sorted(os.listdir(folder))
    if names != sorted(LINKS):
        failures.append(f"links folder holds {names}, expected {sorted(LINKS)}")
    for name, expected in LINKS.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        fields = link_fields(path)
        wanted = dict(expected, **{"Local path": TARGET})
        for field, value in wanted.items():
            if fields.get(field) != value:
                failures.append(f"{name}: {field} expected {value!r}, lnkinfo read {fields.get(field)!r}")
    return failures


def make_symlinks(folder):
    for name, (target, data) in SYMLINKS.items():
        with open(os.path.join(folder, target), "wb") as f:
            f.write(data)
        os.symlink(target, os.path.join(folder, name))


def check_symlinks(folder):
    """The links at the install's names were replaced by files of their own; the user's files kept their bytes."""
    failures = []
    for name, (target, data) in SYMLINKS.items():
        if os.path.islink(os.path.join(folder, name)):
            failures.append(f"{name} is still a symbolic link")
        with open(os.path.join(folder, target), "rb") as f:
            if f.read() != data:
                failures.append(f"{target}, which {name} pointed at, was written through the link")
    return failures


def put(folder, name_and_bytes):
    name, data = name_and_bytes
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def take_own_names(folder):
    put(folder, LEFTOVER)
    for name, user_file in zip(OWN_NAMES, USER_FILES):
        put(folder, user_file)
        os.symlink(user_file[0], os.path.join(folder, name))
    for name in OWN_NAMES[len(USER_FILES):]:
        put(folder, (name, b"a user's own file\n"))


def main():
    exe, emulator = sys.argv[1], sys.argv[2:]
    work = tempfile.mkdtemp(prefix="install-tests-", dir=os.path.dirname(os.path.abspath(exe)))
    mounted, xvfb = [], None
    try:
        source, readonly, full, links, symlinks, no_inodes, taken, payload = (
            os.path.join(work, n) for n in ("source", "readonly", "full", "links", "symlinks", "no-inodes", "taken",
                                            "payload"))
        for folder in (source, readonly, full, links, symlinks, no_inodes, taken, payload):
            os.mkdir(folder)
        # Under a name of its own, which the test program's code page can spell wherever the build's lies.
        payload = shutil.copy(configuration()["payload_file"], os.path.join(payload, "payload.exe"))
        make_symlinks(symlinks)
        take_own_names(taken)
        with open(os.path.join(source, "installed.exe"), "wb") as f:
            f.write(INSTALLED)
        put(source, LEFTOVER)
        mount_read_only(source, readonly, mounted.append)
        mount_tmpfs(full, "size=256k", mounted.append)
        with open(os.path.join(full, "installed.exe"), "wb") as f:
            f.write(INSTALLED)
        mount_without_inodes(no_inodes, mounted.append, lambda at: put(at, LEFTOVER))

        env = dict(os.environ, INSTALL_TEST_ENV_SET="C:\\Program Files", INSTALL_TEST_ENV_EMPTY="",
                   INSTALL_TEST_ENV_GBK="D:\\誠", INSTALL_TEST_ENV_POLISH="C:\\Łukasz", INSTALL_TEST_READONLY=windows_path(readonly),
                   INSTALL_TEST_FULL=windows_path(full), INSTALL_TEST_LINKS=windows_path(links),
                   INSTALL_TEST_SYMLINKS=windows_path(symlinks), INSTALL_TEST_NO_INODES=windows_path(no_inodes),
                   INSTALL_TEST_TAKEN=windows_path(taken), INSTALL_TEST_PAYLOAD=windows_path(payload))
        if not env.get("DISPLAY"):
            # The refused-heap test reads an error box, which needs a display.
            xvfb, env["DISPLAY"] = start_display(1024, 768)
        env.pop("INSTALL_TEST_ENV_UNSET", None)
        result = subprocess.run(emulator + [exe], env=env).returncode

        failures = check_links(links)
        for failure in failures:
            print("lnkinfo check failed:", failure)
        if not failures:
            print(f"lnkinfo check passed: {len(LINKS)} links")
        replaced = check_symlinks(symlinks)
        for failure in replaced:
            print("symbolic link check failed:", failure)
        if not replaced:
            print(f"symbolic link check passed: {len(SYMLINKS)} links replaced")
        failures += replaced
        for name, (user_file, _) in zip(OWN_NAMES, USER_FILES):
            if not os.path.islink(os.path.join(taken, name)) or not os.path.exists(os.path.join(taken, user_file)):
                failures.append(f"{name}, a symbolic link to the user's {user_file}, is no longer one, or the file "
                                "is gone")
                print("taken names check failed:", failures[-1])
        return result or (1 if failures else 0)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait(10)
        for point in reversed(mounted):
            subprocess.run(["umount", point])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
