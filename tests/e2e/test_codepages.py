#!/usr/bin/python3
"""The installer's own texts and every path read right whatever the system's code page.

Its texts are GBK by design; the boxes, the label, its window text and the
links' description take them converted from code page 936 to the wide
entry points, a path from the ANSI code page, and the system's words from
UTF-16. Its manifest asks for UTF-8 as the ANSI code page, which Wine 8
honours as Windows 10 1903 and later do, so a path through the ANSI entry
points holds any character. Wine takes the system's code page from the
locale, so each class runs the installer under one: 936 (as the
installer's texts), 1252 (an English or European Windows) and 932 (a
Japanese one). The texts are read back as Unicode: the boxes and windows
through the probe (GetDlgItemTextW, GetWindowTextW, a box found by its title
in UTF-16), the links with lnkinfo, the names a screen reader reads (UTF-16,
converted from 936 as the texts are) through Active Accessibility.

Windows 7 and 8 ignore the manifest's code page: the test-only installer_win7
(E2E_WIN7) has none, and a desktop whose name the code page cannot hold fails
its link step with the system's words for that, never through a look-alike.

The paths at their limits run under each code page too: an installer whose
folder is longer than MAX_PATH in UTF-8, the elevated run (installer_limited,
E2E_LIMITED) started from a local path of 256 to 259 characters, a
ProgramFiles whose executable's path is 260 bytes, a desktop longer than
MAX_PATH in UTF-8. The links, opened by the shell as a double click opens
them, start the program in the executable's place (the harness's window
program, E2E_PLAIN_WINDOW). Wine writes a link's local path in the writing
process's code page and reads it in the reading one's, through IShellLinkW
as through IShellLinkA (measured: the same bytes): a link to a folder named
outside ASCII, made under UTF-8, opens in no other code page under Wine,
which these tests cannot show otherwise.
"""
import os
import shutil
import unittest

import test_elevation
import test_faults
from tools.testing.harness import WINDOW_CLASS, Session, control_id, poll, test_per_row, windows_path
from tools.testing.places import (ACCESS_DENIED, DAMAGED_TEXT, DESKTOP_LINK_TEXT, EARLIER_STEP, EXE_TEXT, FOLDER_TEXT,
                                  INSTALL_CENTRE, LINK_NAME, MENU_LINK_TEXT, drive_c, exe_text, profile_text,
                                  shown_path)

LABEL_ID = control_id("NoteLabel")
# The label's rows that lie in the window, in its client coordinates.
LABEL_AREA = (144, 344, 500, 364)
USER_SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
NO_UNICODE_TRANSLATION, FILENAME_TOO_LONG = 1113, 206
# Desktop folders of names that code pages 1252 and 932 cannot hold, and that none but UTF-8 can.
DESKTOPS = [("Desktop named in Chinese", "桌面"), ("Desktop with an emoji", "Desk😀top"),
            ("Desktop named in Polish", "Łukasz")]
# Paths of the elevated run's installer on C:, in characters of UTF-16: its final path with "\\?\" is four longer.
LOCAL_PATHS = [("Elevated run from a local path of 256 characters", 256),
               ("Elevated run from a local path of 259 characters", 259)]


def local_path(length, name):
    """A path on C: of length characters to the file name, in folders of Chinese characters."""
    path = "C:"
    while length - len(path) - len(name) - 1 > 80:
        path += "\\" + "路" * 79
    return path + "\\" + "径" * (length - len(path) - len(name) - 2) + "\\" + name


class CodePageChecks:
    locale = code_page = None

    @classmethod
    def new_session(cls):
        return Session(locale=cls.locale)

    def use_desktop(self, name):
        """Makes the folder of that name in the profile the user's desktop, as the shell then gives it; gives
        its Unix path and the desktop link's path text as the installer builds it."""
        desktop = profile_text(self.wine_user) + "\\" + name
        folder = drive_c(self.session.prefix, desktop)
        os.makedirs(folder)
        self.addCleanup(shutil.rmtree, folder)
        self.session.wine("reg", "add", USER_SHELL_FOLDERS, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d", desktop, "/f")
        self.addCleanup(self.session.wine, "reg", "delete", USER_SHELL_FOLDERS, "/v", "Desktop", "/f")
        self.desktop_link = os.path.join(folder, LINK_NAME)
        return folder, desktop + "\\/" + LINK_NAME

    def test_the_locale_gives_its_code_page(self):
        acp = self.session.dump()["acp"]
        self.assertEqual(self.code_page, acp, f"expected ANSI code page {self.code_page} under {self.locale}")

    def test_damaged_installer_box_reads_right(self):
        program = self.session.start_program(self.damaged_copy())
        self.addCleanup(program.kill)
        self.assertEndsByRuntimeError(self.session, program, DAMAGED_TEXT)

    def test_a_screen_readers_names_read_right(self):
        self.start()
        self.assertNamesRead(f"expected the names a reader reads under {self.locale}")

    def test_failure_box_the_links_description_and_the_labels_window_text_read_right(self):
        self.read_only(self.program_files)
        self.start()
        self.assertEqual("透明标签", self.children()[LABEL_ID]["text"], "expected the label's text as its window's")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建安装文件夹", FOLDER_TEXT, ACCESS_DENIED),
                                            ("写入程序文件", EXE_TEXT, EARLIER_STEP)]), self.read_box())
        self.assertLinks()
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")

    def check_desktop(self, row):
        """Both links are made in a desktop of that name; where it refuses, the box names the link's path."""
        _, name = row
        folder, link_text = self.use_desktop(name)
        self.install_once()
        self.assertInstalled()
        os.remove(self.desktop_link)
        self.read_only(folder)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text, ACCESS_DENIED)]), self.read_box())
        self.assertEqual([], os.listdir(folder), "expected nothing on the refusing desktop")

    def test_a_folder_longer_than_max_path_in_utf8_is_made_current(self):
        """The installer in folders of 126 Chinese characters, 378 bytes in UTF-8, started from another
        folder: its own is the current one."""
        folder = os.path.join(self.session.files.name, *["安装程序所在的文件夹" * 4 + "目录"] * 3)
        os.makedirs(folder)
        exe = shutil.copy(self.installer, folder)
        self.assertGreater(len(windows_path(exe).encode()), 259, "expected a path longer than MAX_PATH in UTF-8")
        elsewhere = os.path.join(self.session.files.name, "elsewhere")
        os.makedirs(elsewhere)
        program = self.session.start_program(exe, working_folder=elsewhere)
        self.addCleanup(program.kill)
        self.session.wait_window(program)
        got = self.session.probe("cwd", WINDOW_CLASS)["cwd"]
        self.assertEqual(windows_path(folder).lower(), got.rstrip("\\").lower(), "expected the installer's folder as "
                         "the current one")

    def check_local_path(self, row):
        """The elevated run starts from the installer's file by its final path, and the install is done."""
        _, length = row
        path = local_path(length, os.path.basename(test_elevation.limited()))
        exe = drive_c(self.session.prefix, path)
        os.makedirs(os.path.dirname(exe))
        self.addCleanup(shutil.rmtree, drive_c(self.session.prefix, "\\".join(path.split("\\")[:2])))
        shutil.copy(test_elevation.limited(), exe)
        self.start_limited(exe=exe, windows_exe=path, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertEqual([path], self.traced("elevated run from "), "expected one elevated run, from the file")
        self.assertFinishEnds()

    def test_a_program_files_whose_executable_path_is_260_bytes_fails_the_links_for_their_target(self):
        value = test_faults.ansi_path(235)
        os.makedirs(drive_c(self.session.prefix, value))
        self.addCleanup(shutil.rmtree, drive_c(self.session.prefix, "\\".join(value.split("\\")[:2])))
        self.start({"ProgramFiles": value})
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertBoxShows([("写入程序文件", exe_text(value), FILENAME_TOO_LONG),
                             ("创建桌面快捷方式", DESKTOP_LINK_TEXT, test_faults.TARGET_UNUSABLE),
                             ("创建开始菜单快捷方式", MENU_LINK_TEXT, test_faults.TARGET_UNUSABLE)], self.read_box())

    def test_a_desktop_longer_than_max_path_in_utf8_fails_its_link_as_too_long(self):
        """A desktop of 85 quotation marks, 255 bytes in UTF-8 and narrow enough on screen for the box to show the
        path whole: whole in UTF-16, where the shell gives it, and too long for the ANSI file functions."""
        folder, link_text = self.use_desktop("‘" * 85)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text, FILENAME_TOO_LONG)]), self.read_box())
        self.assertEqual([], os.listdir(folder), "expected nothing on the desktop")

    def test_without_the_utf8_code_page_no_look_alike_stands_for_a_character_the_code_page_lacks(self):
        """None of these code pages holds Ł, whose best fit is L: the desktop Łukasz is never taken for the
        folder Lukasz beside it."""
        folder, link_text = self.use_desktop("Łukasz")
        look_alike = os.path.join(os.path.dirname(folder), "Lukasz")
        os.makedirs(look_alike)
        self.addCleanup(shutil.rmtree, look_alike)
        self.start(exe=os.environ["E2E_WIN7"])
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text.replace("Ł", "?"), NO_UNICODE_TRANSLATION)]),
                         self.read_box())
        self.assertEqual(([], []), (os.listdir(folder), os.listdir(look_alike)), "expected no link on either")

    def test_the_links_open_by_the_shell(self):
        """Each link, opened as a double click opens it, starts the program it points at."""
        self.install_once()
        shutil.copy(os.environ["E2E_PLAIN_WINDOW"], self.exe)
        for link in (DESKTOP_LINK_TEXT, MENU_LINK_TEXT):
            with self.subTest(link=link):
                self.session.probe("open", shown_path(link))
                self.assertTrue(self.session.probe("wait", WINDOW_CLASS, 15)["hwnd"],
                                f"expected {link} to start the program in the executable's place")
                self.session.probe("close", WINDOW_CLASS)
                self.assertTrue(poll(lambda: self.session.window() is None, timeout=10),
                                "expected the program ended by its close request")


test_per_row(DESKTOPS, "check_desktop")(CodePageChecks)
test_per_row(LOCAL_PATHS, "check_local_path")(CodePageChecks)


def label_pixels(session, window):
    """The label's pixels once its text is drawn and two screenshots agree."""
    left, top = window["client"][:2]
    x0, y0, x1, y1 = LABEL_AREA

    def settled():
        first, second = (session.screenshot().crop((left + x0, top + y0, left + x1, top + y1)).tobytes()
                         for _ in range(2))
        return first if first == second and b"\0\0\0" in first else None
    pixels = poll(settled, timeout=10)
    if pixels is None:
        raise AssertionError("expected the label's black text drawn and settled")
    return pixels


class LabelAsUnder936:
    def test_label_draws_as_under_code_page_936(self):
        # In a Chinese face of the same height: the default GUI font here has no Chinese glyphs.
        with Session(locale=Gbk936Test.locale) as reference:
            program = reference.start_program(self.installer)
            under_936 = label_pixels(reference, reference.wait_window(program))
        self.start()
        self.assertTrue(under_936 == label_pixels(self.session, self.window),
                        f"expected the label's pixels under code page {self.code_page} as under 936")


class Gbk936Test(CodePageChecks, test_elevation.ElevationTestCase):
    locale, code_page = "zh_CN.UTF-8", 936


class Western1252Test(CodePageChecks, LabelAsUnder936, test_elevation.ElevationTestCase):
    locale, code_page = "en_US.UTF-8", 1252

    def test_without_the_utf8_code_page_a_desktop_named_in_chinese_fails_its_link_honestly(self):
        _, link_text = self.use_desktop("桌面")
        self.start(exe=os.environ["E2E_WIN7"])
        self.session.click(self.window, *INSTALL_CENTRE)
        # Code page 1252 has no form of its characters; the box shows each as its default character, "?".
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text.replace("桌面", "??"),
                                             NO_UNICODE_TRANSLATION)]), self.read_box())
        self.assertEqual([], os.listdir(os.path.dirname(self.desktop_link)), "expected no link on the desktop")


class Japanese932Test(CodePageChecks, LabelAsUnder936, test_elevation.ElevationTestCase):
    locale, code_page = "ja_JP.UTF-8", 932


if __name__ == "__main__":
    unittest.main()
