#!/usr/bin/python3
"""The installer on machines where things go wrong, one row per situation.

A row arranges the machine, runs the installer as a person would and checks
what it leaves: the files of the install (listed as trees), everything else
in the places it writes to unchanged, the lines of the failure box or no box,
and the exit code once the finish button or Escape has ended the program.
A row with colours is about the window alone: it checks those areas of it
on screen and ends it with Escape, installing nothing.
"""
import hashlib
import os
import subprocess
import tempfile
import unittest
from collections import namedtuple

from harness import poll
from places import (ACCESS_DENIED, AWAY, BANNER_LEFT, EXE_TEXT, FOLDER_TEXT, INSTALL_CENTRE, INSTALL_RECT,
                    OLD_BYTES, PATH_NOT_FOUND, SHARING_VIOLATION, TARGET, InstallTestCase, link_fields, picture,
                    read_bytes, write_bytes)

DISK_FULL = 112
COLOR_BTNFACE = 15
BLACK = (0, 0, 0)
FOLDER = "folder"
EARLIER = "the earlier build"
PAYLOAD_FILE = "the payload"

PF = "C:\\Program Files\\Velkorin"
DESKTOP_LINK = "C:\\users\\root\\Desktop\\Velkorin7.5.lnk"
MENU = "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Velkorin"
DESKTOP_LINK_TEXT = "C:\\users\\root\\Desktop\\/Velkorin7.5.lnk"
# A Program Files value of 261 bytes: 3 + 43 × 6 GBK bytes.
LONG_PROGRAM_FILES = "C:\\" + "很长的路径" * 43


def link(target):
    return f"link to {target}"


def installed(folder, exe=PAYLOAD_FILE, menu=MENU):
    """The trees of a whole install into folder, the links pointing at its executable."""
    target = link(folder + "\\Quorvane7.5.exe")
    return {folder: FOLDER, folder + "\\Quorvane7.5.exe": exe, DESKTOP_LINK: target, menu: FOLDER,
            menu + "\\Velkorin7.5.lnk": target}


def links_only(folder):
    """The trees when the install folder could not be made: the links still point at its executable."""
    return {path: what for path, what in installed(folder).items() if not path.startswith(folder)}


Row = namedtuple("Row", "situation arrange env failures files colours", defaults=((),))

ROWS = [
    Row("Program Files read-only", "read_only_program_files", None,
        [("创建安装文件夹", FOLDER_TEXT, ACCESS_DENIED), ("写入程序文件", EXE_TEXT, PATH_NOT_FOUND)],
        links_only(PF)),
    Row("executable held open", "hold_earlier_exe", None, [("写入程序文件", EXE_TEXT, SHARING_VIOLATION)],
        installed(PF, EARLIER)),
    Row("disk full during the write", "full_disk", {"ProgramFiles": "R:\\"},
        [("写入程序文件", "R:\\/Velkorin/Quorvane7.5.exe", DISK_FULL)], installed("R:\\Velkorin", EARLIER)),
    Row("desktop folder read-only", "read_only_desktop", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, ACCESS_DENIED)],
        {path: what for path, what in installed(PF).items() if path != DESKTOP_LINK}),
    Row("Start-menu programs folder missing", "remove_programs", None, [], installed(PF, menu="M:\\Velkorin")),
    Row("ProgramFiles unset", "own_drive_only", {"ProgramFiles": None}, [], installed("M:\\Velkorin")),
    Row("ProgramFiles longer than 260 bytes", None, {"ProgramFiles": LONG_PROGRAM_FILES},
        [("创建安装文件夹", LONG_PROGRAM_FILES + "/Velkorin", PATH_NOT_FOUND),
         ("写入程序文件", LONG_PROGRAM_FILES + "/Velkorin/Quorvane7.5.exe", PATH_NOT_FOUND)],
        links_only(LONG_PROGRAM_FILES + "\\Velkorin")),
    Row("a second install over the first", "install_once", None, [], installed(PF)),
    Row("an earlier, different executable in place", "earlier_exe", None, [], installed(PF)),
    Row("pictures that are not BMPs: the background and the install button's", "bad_pictures", None, [], {},
        [(BANNER_LEFT, "button face"), (INSTALL_RECT, "black")]),
]


class FaultTest(InstallTestCase):
    def arrange_places(self):
        """Starts a row from a machine without an installation; its drives join the places it watches."""
        self.setUp()
        # The places the installer writes to, by their Windows names.
        self.roots = {"C:\\Program Files": self.program_files,
                      "C:\\users\\root": os.path.join(self.session.prefix, "drive_c", "users", "root"),
                      "C:\\users\\root\\Desktop": os.path.join(self.session.prefix, "home")}
        self.exe_copy = (None, None)

    # Arrangements of the rows.

    def read_only_program_files(self):
        self.read_only(self.program_files)

    def hold_earlier_exe(self):
        write_bytes(self.exe, OLD_BYTES)
        self.hold(TARGET)

    def full_disk(self):
        """R: is a tmpfs too small for the payload, holding an earlier build."""
        folder = tempfile.mkdtemp(prefix="full-disk-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(os.rmdir, folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder], check=True)
        self.addCleanup(subprocess.run, ["umount", folder], check=True)
        write_bytes(os.path.join(folder, "Velkorin", "Quorvane7.5.exe"), OLD_BYTES)
        self.drive("R", folder)
        self.roots["R:"] = folder

    def read_only_desktop(self):
        self.read_only(self.roots["C:\\users\\root\\Desktop"])

    def remove_programs(self):
        """Without the folder the shell names no Start-menu folder, so it lands at the drive's root."""
        os.rename(self.programs, self.programs + "-off")
        self.addCleanup(os.rename, self.programs + "-off", self.programs)
        self.own_drive_only()

    def own_drive_only(self):
        self.exe_copy = self.own_drive()
        self.roots["M:"] = os.path.dirname(self.exe_copy[0])

    def install_once(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected the first install to end with exit code 0")

    def earlier_exe(self):
        write_bytes(self.exe, OLD_BYTES)

    def bad_pictures(self):
        """A copy of the installer whose background and install button pictures lost their "BM"."""
        data = bytearray(read_bytes(self.installer))
        for name in ("background", "install_normal"):
            at = data.index(read_bytes(picture(name)))
            data[at:at + 2] = b"XX"
        exe = os.path.join(self.session.files.name, "bad-pictures", os.path.basename(self.installer))
        write_bytes(exe, data)
        self.exe_copy = (exe, None)

    # What is on disk.

    def describe(self, path):
        if os.path.isdir(path):
            return FOLDER
        if path.endswith(".lnk"):
            return link(link_fields(path).get("Local path"))
        data = read_bytes(path)
        known = {self.payload: PAYLOAD_FILE, OLD_BYTES: EARLIER}
        return known.get(data) or f"{len(data)} bytes, sha1 {hashlib.sha1(data).hexdigest()}"

    def snapshot(self):
        """Every file and folder under the roots, by Windows name, with what it holds."""
        files = {}
        for name, root in self.roots.items():
            for folder, folders, names in os.walk(root):
                for entry in folders + names:
                    path = os.path.join(folder, entry)
                    files[name + "\\" + os.path.relpath(path, root).replace("/", "\\")] = self.describe(path)
        return files

    def run_row(self, row):
        self.arrange_places()
        if row.arrange:
            getattr(self, row.arrange)()
        before = self.snapshot()
        self.start(row.env, *self.exe_copy)
        if row.colours:
            self.session.move_to(self.window, *AWAY)
            for rect, colour in row.colours:
                self.assertScreenFilled(rect, colour)
            self.session.key(self.window, "Escape")
            after = "Escape"
        elif row.failures:
            self.session.click(self.window, *INSTALL_CENTRE)
            self.assertEqual(self.expected_box(row.failures), self.read_box())
            self.session.key(self.window, "Escape")
            after = "Escape after the box"
        else:
            self.session.click(self.window, *INSTALL_CENTRE)
            self.wait_finish_shown()
            self.session.click(self.window, *INSTALL_CENTRE)
            after = "a click on the finish button"
        code = self.program.exit_code()
        self.assertEqual(0, code, f"expected exit code 0 after {after}, got {code}")
        expected = {path: what for path, what in before.items() if not self.install_path(path)}
        expected.update(row.files)
        self.assertFilesEqual(expected, self.snapshot())

    @staticmethod
    def install_path(path):
        names = path.split("\\")
        return "Velkorin" in names or names[-1] == "Velkorin7.5.lnk"

    def assertScreenFilled(self, rect, colour):
        """Every pixel of the client rectangle has the colour, once the paint has come."""
        rgb = tuple(self.session.probe("syscolor", COLOR_BTNFACE)["rgb"]) if colour == "button face" else BLACK
        left, top, width, height = rect

        def colours():
            area = self.session.client_image(self.window).crop((left, top, left + width, top + height))
            return dict((c, n) for n, c in area.getcolors(width * height))

        want = {rgb: width * height}
        poll(lambda: colours() == want, timeout=5)
        self.assertEqual(want, colours(), f"expected {rect} filled with {colour} {rgb}; the colours there "
                         "with their pixel counts are these")

    def assertFilesEqual(self, expected, got):
        lost = {p: w for p, w in expected.items() if got.get(p) != w}
        extra = {p: w for p, w in got.items() if p not in expected}
        if lost or extra:
            lines = [f"  expected {p}: {w}; got {got.get(p, 'nothing')}" for p, w in sorted(lost.items())]
            lines += [f"  unexpected {p}: {w}" for p, w in sorted(extra.items())]
            self.fail("expected the files afterwards to match:\n" + "\n".join(lines))

    def test_rows(self):
        for row in ROWS:
            with self.subTest(row.situation):
                try:
                    self.run_row(row)
                finally:
                    self.doCleanups()


if __name__ == "__main__":
    unittest.main(verbosity=2)
