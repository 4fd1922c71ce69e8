#!/usr/bin/python3
"""The install procedure behind the install button, driven as a person would:
what lands on disk, what the window shows afterwards, and what the user is
told when steps fail.

Wine runs as root here, which ignores file permissions, so a place that may
not be written is a read-only bind mount of itself; Wine reports that as
access refused. Each test starts from a machine without an installation.
"""
import ctypes
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import E2ETestCase, Program, Session, compare_to_bmp, poll

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
PAYLOAD = os.path.join(ASSETS, "Quorvane7.5.exe")
DESCRIPTION = "实现计算机快速关机"
FINISH_ID, BANNER_ID = "0x16010016", "0x16010017"
INSTALL_RECT = (115, 219, 283, 125)
FINISH_RECT = (118, 219, 279, 117)
INSTALL_CENTRE = (256, 281)
# Strips of the install button that the finish button leaves uncovered.
UNCOVERED = [(116, 280), (200, 340)]
# The banner's rows left of both buttons, where only the background lies beneath.
BANNER_LEFT = (0, 224, 115, 112)
AWAY = (20, 150)
BOX_TITLE = "安装未完成"
ADMIN_LINE = "请右键单击安装程序，选择“以管理员身份运行”后重试。"
ACCESS_DENIED, PATH_NOT_FOUND, SHARING_VIOLATION = 5, 3, 32
OLD_BYTES = b"an earlier build of the application\n" * 64

# The paths as the installer builds them: folder value, then the suffix.
PROGRAMS_TEXT = "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\"
FOLDER_TEXT = "C:\\Program Files/Velkorin"
EXE_TEXT = "C:\\Program Files/Velkorin/Quorvane7.5.exe"
MENU_FOLDER_TEXT = PROGRAMS_TEXT + "/Velkorin"
MENU_LINK_TEXT = PROGRAMS_TEXT + "/Velkorin/Velkorin7.5.lnk"
TARGET = "C:\\Program Files\\Velkorin\\Quorvane7.5.exe"

IN_MOVED_FROM, IN_MOVED_TO = 0x40, 0x80
_libc = ctypes.CDLL(None, use_errno=True)


def picture(name):
    return os.path.join(ASSETS, name + ".bmp")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def link_fields(path):
    """The link's fields as lnkinfo, a reader independent of the shell that wrote it, gives them."""
    out = subprocess.run(["lnkinfo", "-c", "windows-936", path], capture_output=True, text=True,
                         check=True).stdout
    fields = {}
    for line in out.splitlines():
        name, sep, value = line.strip().partition(":")
        if sep and name.strip() not in fields:
            fields[name.strip()] = value.strip()
    return fields


class Renames:
    """Counts the files moved onto NAME in a folder: each run writes the executable beside it and
    moves it into place, so this counts the runs that reached that step. The moves away are watched
    too, since the kernel folds an event into an identical one just before it."""

    def __init__(self, folder, name):
        self.name = name.encode()
        self.fd = _libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or _libc.inotify_add_watch(self.fd, folder.encode(), IN_MOVED_FROM | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), f"cannot watch {folder}")
        self.count = 0

    def __call__(self):
        """The count so far."""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            data = b""
        offset = 0
        while offset < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
            if mask & IN_MOVED_TO and name == self.name:
                self.count += 1
            offset += 16 + length
        return self.count

    def close(self):
        os.close(self.fd)


class InstallTestCase(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.installer = os.environ.get("E2E_INSTALLER")
        if not cls.installer:
            raise unittest.SkipTest("E2E_INSTALLER is not set; run this test through ctest")
        cls.session = Session()
        cls.session.start()
        cls.addClassCleanup(cls.session.stop)
        prefix = cls.session.prefix
        cls.program_files = os.path.join(prefix, "drive_c", "Program Files")
        cls.programs = os.path.join(prefix, "drive_c", "users", "root", "AppData", "Roaming", "Microsoft",
                                    "Windows", "Start Menu", "Programs")
        cls.folder = os.path.join(cls.program_files, "Velkorin")
        cls.exe = os.path.join(cls.folder, "Quorvane7.5.exe")
        cls.desktop_link = os.path.join(prefix, "home", "Velkorin7.5.lnk")
        cls.menu_folder = os.path.join(cls.programs, "Velkorin")
        cls.menu_link = os.path.join(cls.menu_folder, "Velkorin7.5.lnk")
        cls.payload = read_bytes(PAYLOAD)

    def setUp(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.menu_folder, ignore_errors=True)
        if os.path.lexists(self.desktop_link):
            os.remove(self.desktop_link)

    def start(self, windows_env=None):
        self.program = self.session.start_program(self.installer, windows_env)
        self.addCleanup(self.program.kill)
        self.window = self.session.wait_window(self.program)

    def children(self):
        return {child["id"]: child for child in self.session.window()["children"]}

    def wait_finish_shown(self):
        if not poll(lambda: self.children()[FINISH_ID]["visible"], timeout=15):
            self.fail("expected the finish button shown after the install, it stayed hidden")

    def read_box(self):
        """The failure box's text, once it is shown; then presses its OK button."""
        box = self.session.probe("msgbox", BOX_TITLE, 15)
        self.session.probe("ok", BOX_TITLE)
        self.assertEqual(self.window["hwnd"], box["owner"], "expected the box owned by the main window")
        self.assertEqual(["确定"], [button["text"] for button in box["buttons"]], "expected an OK button only")
        return box["text"]

    def expected_box(self, failures):
        """The box text for failed steps given as (name, path text, error code)."""
        lines = ["以下步骤未能完成："]
        for name, path, code in failures:
            message = self.session.probe("message", code)["text"].rstrip("\r\n ")
            lines.append(f"{name}：{path}（{message}）")
        if any(code == ACCESS_DENIED for _, _, code in failures):
            lines.append(ADMIN_LINE)
        return "\r\n".join(lines)

    def assertScreenShows(self, rect, name):
        """The rectangle on screen equals the picture, once the repaint has come: a control's picture from
        its corner, the background picture at the same place."""
        left, top, width, height = rect
        region = rect if name == "background" else (0, 0, width, height)
        x, y = self.window["client"][0] + left, self.window["client"][1] + top
        poll(lambda: compare_to_bmp(self.session.screenshot(), x, y, picture(name), region)[0] == 0, timeout=5)
        self.assertMatchesBmp(self.session.screenshot(), x, y, picture(name), region)

    def assertInstalled(self, target=TARGET):
        self.assertEqual(["Quorvane7.5.exe"], os.listdir(self.folder), "expected the install folder to hold "
                         "the executable alone")
        self.assertTrue(read_bytes(self.exe) == self.payload, "expected the installed executable byte-identical "
                        "to assets/Quorvane7.5.exe")
        self.assertEqual(["Velkorin7.5.lnk"], os.listdir(self.menu_folder),
                         "expected the Start-menu folder to hold its link alone")
        self.assertLinks(target)

    def assertLinks(self, target=TARGET):
        for link in (self.desktop_link, self.menu_link):
            self.assertTrue(os.path.exists(link), f"expected the link {link}, there is none")
            fields = link_fields(link)
            self.assertEqual((target, DESCRIPTION), (fields.get("Local path"), fields.get("Description")),
                             f"expected {link} to point at the executable with the description")

    def assertFinishShown(self):
        children = self.children()
        self.assertEqual((True, False), (children[FINISH_ID]["visible"], children[BANNER_ID]["visible"]),
                         "expected the finish button visible and the banner hidden")
        self.session.move_to(self.window, *AWAY)
        self.assertScreenShows(FINISH_RECT, "finish_normal")
        self.assertScreenShows(BANNER_LEFT, "background")


class InstallTest(InstallTestCase):
    def test_first_install_puts_everything_in_place_and_the_finish_button_ends_it(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.assertEqual("0x16010016", self.session.hit(*INSTALL_CENTRE), "expected the finish button on top")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after a click on the finish button")

    def test_uncovered_strips_and_a_double_click_run_the_install_again(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        renames = Renames(self.folder, "Quorvane7.5.exe")
        self.addCleanup(renames.close)
        runs = [("click", point, 1) for point in UNCOVERED] + [("double click", UNCOVERED[1], 2)]
        for gesture, point, count in runs:
            with self.subTest(gesture=gesture, point=point):
                renames.count = 0
                if gesture == "click":
                    self.session.click(self.window, *point)
                else:
                    self.session.double_click(self.window, *point)
                poll(lambda: renames() >= count, timeout=15)
                self.wait_finish_shown()
                self.assertEqual(count, renames(), f"expected {count} runs writing the executable after a "
                                 f"{gesture} at {point}")
                self.assertInstalled()
                self.assertFinishShown()


class FailureTest(InstallTestCase):
    """Each failing step is listed in the box; the steps after it still run and nothing is lost."""

    def read_only(self, path):
        subprocess.run(["mount", "--bind", path, path], check=True)
        self.addCleanup(subprocess.run, ["umount", path], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", path], check=True)

    def hold(self, path):
        """Holds the file open with no sharing from a second program, as a running application does."""
        helper = self.session.start_program(os.environ["E2E_HOLD_FILE"], {"HOLD_FILE": path})
        self.addCleanup(helper.kill)
        if not poll(lambda: "held" in helper.output(), timeout=15):
            self.fail(f"expected the helper to hold {path}; it said {helper.output()!r}")

    def assertFailedInstall(self, failures):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box(failures), self.read_box())
        children = self.children()
        self.assertEqual((False, False), (children[FINISH_ID]["visible"], children[BANNER_ID]["visible"]),
                         "expected neither the finish button nor the banner after a failed install")
        self.session.move_to(self.window, *AWAY)
        self.assertScreenShows(INSTALL_RECT, "install_normal")
        self.assertScreenShows(BANNER_LEFT, "background")

    def test_program_files_not_writable(self):
        self.read_only(self.program_files)
        self.assertFailedInstall([("创建安装文件夹", FOLDER_TEXT, ACCESS_DENIED),
                                  ("写入程序文件", EXE_TEXT, PATH_NOT_FOUND)])
        self.assertFalse(os.path.exists(self.folder), "expected no install folder")
        self.assertLinks()

    def test_earlier_installation_under_a_program_files_not_writable(self):
        write_bytes(self.exe, OLD_BYTES)
        self.read_only(self.program_files)
        self.assertFailedInstall([("写入程序文件", EXE_TEXT, ACCESS_DENIED)])
        self.assertTrue(read_bytes(self.exe) == OLD_BYTES, "expected the earlier executable kept as it was")
        self.assertLinks()

    def test_installed_application_running(self):
        write_bytes(self.exe, OLD_BYTES)
        self.hold(TARGET)
        self.assertFailedInstall([("写入程序文件", EXE_TEXT, SHARING_VIOLATION)])
        self.assertEqual(["Quorvane7.5.exe"], os.listdir(self.folder), "expected no file left beside it")
        self.assertTrue(read_bytes(self.exe) == OLD_BYTES, "expected the running executable kept as it was")
        self.assertLinks()

    def test_start_menu_programs_folder_not_writable(self):
        self.read_only(self.programs)
        self.assertFailedInstall([("创建开始菜单文件夹", MENU_FOLDER_TEXT, ACCESS_DENIED),
                                  ("创建开始菜单快捷方式", MENU_LINK_TEXT, PATH_NOT_FOUND)])
        self.assertFalse(os.path.exists(self.menu_folder), "expected no Start-menu folder")
        self.assertTrue(read_bytes(self.exe) == self.payload, "expected the executable installed")
        self.assertTrue(os.path.exists(self.desktop_link), "expected the desktop link saved")

    def test_earlier_start_menu_link_under_a_programs_folder_not_writable(self):
        write_bytes(self.menu_link, OLD_BYTES)
        self.read_only(self.programs)
        self.assertFailedInstall([("创建开始菜单快捷方式", MENU_LINK_TEXT, ACCESS_DENIED)])
        self.assertTrue(read_bytes(self.menu_link) == OLD_BYTES, "expected the earlier link kept as it was")


class NoProgramFilesTest(InstallTestCase):
    """With ProgramFiles unset the install folder is "/Velkorin" on the installer's own drive.

    Wine takes a path that begins with "/" for a Unix path while some drive maps the Unix root, so the
    test takes Z: out of the prefix for its run and starts the installer from a drive M: of its own."""

    def test_install_folder_lands_at_the_root_of_the_installer_drive(self):
        drive = tempfile.mkdtemp(prefix="install-drive-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(shutil.rmtree, drive)
        shutil.copy(self.installer, drive)
        dosdevices = os.path.join(self.session.prefix, "dosdevices")
        os.symlink(drive, os.path.join(dosdevices, "m:"))
        self.addCleanup(os.remove, os.path.join(dosdevices, "m:"))
        os.rename(os.path.join(dosdevices, "z:"), os.path.join(dosdevices, "z-off"))
        self.addCleanup(os.rename, os.path.join(dosdevices, "z-off"), os.path.join(dosdevices, "z:"))

        output = os.path.join(drive, "installer.out")
        with open(output, "wb") as out:
            process = subprocess.Popen(["wine", self.session.probe_exe, "run", "ProgramFiles=",
                                        "M:\\" + os.path.basename(self.installer)], cwd=drive,
                                       env=self.session.env(), stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.STDOUT)
        self.program = Program(process, output)
        self.session.programs.append(self.program)
        self.addCleanup(self.program.kill)
        self.window = self.session.wait_window(self.program)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()

        self.folder = os.path.join(drive, "Velkorin")
        self.exe = os.path.join(self.folder, "Quorvane7.5.exe")
        self.assertInstalled(target="M:\\Velkorin\\Quorvane7.5.exe")
        self.assertFinishShown()


if __name__ == "__main__":
    unittest.main()
