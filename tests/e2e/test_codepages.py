#!/usr/bin/python3
"""The installer's own texts read right whatever the system's code page.

Its texts are GBK by design; the boxes, the label and the links'
description take them converted from code page 936 to the wide entry
points, and a path or the system's words from the system's own code page.
Wine takes the system's code page from the locale, so each class runs the
installer under one: 936 (as the installer's texts), 1252 (an English or
European Windows) and 932 (a Japanese one). The texts are read back as
Unicode: the boxes through the probe (GetDlgItemTextW, a box found by its
title in UTF-16), the links with lnkinfo.
"""
import unittest

from tools.harness import Session
from tools.places import ACCESS_DENIED, EARLIER_STEP, EXE_TEXT, FOLDER_TEXT, INSTALL_CENTRE, InstallTestCase

DAMAGED_TEXT = "运行时出错!\r\n\r\n错误信息：安装程序已损坏，请重新下载。\r\n"


class CodePageChecks:
    locale = code_page = None

    @classmethod
    def new_session(cls):
        return Session(locale=cls.locale)

    def test_the_locale_gives_its_code_page(self):
        acp = self.session.dump()["acp"]
        self.assertEqual(self.code_page, acp, f"expected ANSI code page {self.code_page} under {self.locale}")

    def test_damaged_installer_box_reads_right(self):
        program = self.session.start_program(self.damaged_copy())
        self.addCleanup(program.kill)
        self.assertEndsByRuntimeError(self.session, program, DAMAGED_TEXT)

    def test_failure_box_and_the_links_description_read_right(self):
        self.read_only(self.program_files)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建安装文件夹", FOLDER_TEXT, ACCESS_DENIED),
                                            ("写入程序文件", EXE_TEXT, EARLIER_STEP)]), self.read_box())
        self.assertLinks()
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")


class Gbk936Test(CodePageChecks, InstallTestCase):
    locale, code_page = "zh_CN.UTF-8", 936


class Western1252Test(CodePageChecks, InstallTestCase):
    locale, code_page = "en_US.UTF-8", 1252


class Japanese932Test(CodePageChecks, InstallTestCase):
    locale, code_page = "ja_JP.UTF-8", 932


if __name__ == "__main__":
    unittest.main()
