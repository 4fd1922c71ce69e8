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
(E2E_WIN7) has none, and under 1252 a desktop named in Chinese fails its
link step with the system's words, as it does there.
"""
import os
import shutil
import unittest

from tools.testing.harness import Session, control_id, poll, test_per_row
from tools.testing.places import (ACCESS_DENIED, DAMAGED_TEXT, EARLIER_STEP, EXE_TEXT, FOLDER_TEXT, INSTALL_CENTRE,
                                  LINK_NAME, InstallTestCase, drive_c, profile_text)

LABEL_ID = control_id("NoteLabel")
# The label's rows that lie in the window, in its client coordinates.
LABEL_AREA = (144, 344, 500, 364)
USER_SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
INVALID_NAME = 123
# Desktop folders of names that code pages 1252 and 932 cannot hold, and that none but UTF-8 can.
DESKTOPS = [("Desktop named in Chinese", "桌面"), ("Desktop with an emoji", "Desk😀top")]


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
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after the finish button")
        os.remove(self.desktop_link)
        self.read_only(folder)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text, ACCESS_DENIED)]), self.read_box())
        self.assertEqual([], os.listdir(folder), "expected nothing on the refusing desktop")


test_per_row(DESKTOPS, "check_desktop")(CodePageChecks)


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


class Gbk936Test(CodePageChecks, InstallTestCase):
    locale, code_page = "zh_CN.UTF-8", 936


class Western1252Test(CodePageChecks, LabelAsUnder936, InstallTestCase):
    locale, code_page = "en_US.UTF-8", 1252

    def test_without_the_utf8_code_page_a_desktop_named_in_chinese_fails_its_link_honestly(self):
        _, link_text = self.use_desktop("桌面")
        self.start(exe=os.environ["E2E_WIN7"])
        self.session.click(self.window, *INSTALL_CENTRE)
        # The shell gives the folder in code page 1252, each Chinese character a "?".
        self.assertEqual(self.expected_box([("创建桌面快捷方式", link_text.replace("桌面", "??"), INVALID_NAME)]),
                         self.read_box())
        self.assertEqual([], os.listdir(os.path.dirname(self.desktop_link)), "expected no link on the desktop")


class Japanese932Test(CodePageChecks, LabelAsUnder936, InstallTestCase):
    locale, code_page = "ja_JP.UTF-8", 932


if __name__ == "__main__":
    unittest.main()
