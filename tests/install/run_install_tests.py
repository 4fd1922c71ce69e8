#!/usr/bin/python3
"""Runs install_tests under Wine with the places it cannot make itself.

run_install_tests.py TEST_EXE EMULATOR...

Wine runs as root here and root ignores file permissions, so the read-only
folder is a read-only bind mount and the full disk a small tmpfs; both hold
an installed.exe whose bytes must survive. The links that the test program
saves are read again afterwards with lnkinfo, a parser independent of the
shell that wrote them. Mounts are undone whatever happens.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from places import link_fields

# What each link in the links folder must hold, as lnkinfo reads it.
DESCRIPTION = "实现计算机快速关机"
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


def windows_path(path):
    return "Z:" + path.replace("/", "\\")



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


def main():
    exe, emulator = sys.argv[1], sys.argv[2:]
    work = tempfile.mkdtemp(prefix="install-tests-", dir=os.path.dirname(os.path.abspath(exe)))
    mounted = []
    try:
        source, readonly, full, links = (os.path.join(work, n) for n in ("source", "readonly", "full", "links"))
        for folder in (source, readonly, full, links):
            os.mkdir(folder)
        with open(os.path.join(source, "installed.exe"), "wb") as f:
            f.write(INSTALLED)
        subprocess.run(["mount", "--bind", source, readonly], check=True)
        mounted.append(readonly)
        subprocess.run(["mount", "-o", "remount,bind,ro", readonly], check=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", full], check=True)
        mounted.append(full)
        with open(os.path.join(full, "installed.exe"), "wb") as f:
            f.write(INSTALLED)

        env = dict(os.environ, INSTALL_TEST_ENV_SET="C:\\Program Files", INSTALL_TEST_ENV_EMPTY="",
                   INSTALL_TEST_ENV_GBK="D:\\誠", INSTALL_TEST_READONLY=windows_path(readonly),
                   INSTALL_TEST_FULL=windows_path(full), INSTALL_TEST_LINKS=windows_path(links))
        command = emulator + [exe]
        if not env.get("DISPLAY"):
            # The refused-heap test reads an error box, which needs a display.
            command = ["xvfb-run", "-a"] + command
        env.pop("INSTALL_TEST_ENV_UNSET", None)
        result = subprocess.run(command, env=env).returncode

        failures = check_links(links)
        for failure in failures:
            print("lnkinfo check failed:", failure)
        if not failures:
            print(f"lnkinfo check passed: {len(LINKS)} links")
        return result or (1 if failures else 0)
    finally:
        for point in reversed(mounted):
            subprocess.run(["umount", point])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
