#!/usr/bin/python3
"""Start-up and the ways the installer's process ends, driven under Wine."""
import os
import shutil
import struct
import unittest

from tools.testing.carried import with_layout
from tools.testing.harness import (WINDOW_CLASS, E2ETestCase, Session, SessionTestCase, installer, poll, test_per_row,
                                   windows_path)
from tools.formats.pack_layout import VERSION
from tools.testing.places import SHARING_VIOLATION, hold, picture, put_on_share, read_bytes

LAYOUT_ERROR = "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n"
START_WINDOW_ERROR = "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"
SEM_FAILCRITICALERRORS, SEM_NOOPENFILEERRORBOX = 0x0001, 0x8000


def put_u32(at, value):
    """A change that writes a 32-bit value at an offset in the layout description."""
    return lambda layout: struct.pack_into("<I", layout, at, value)


def cut(count):
    """A change that takes bytes off the end of the layout description."""
    def change(layout):
        del layout[len(layout) - count:]
    return change


BACKGROUND = read_bytes(picture("background"))
INSTALL_NORMAL = read_bytes(picture("install_normal"))
FILES_AT = 8  # in the header: where the files begin, then their size


def file_field(layout, what):
    """Where the file field that places a picture's bytes lies in the layout description: its place among the
    files, then its size."""
    files_at, = struct.unpack_from("<I", layout, FILES_AT)
    field = struct.pack("<II", layout.index(what) - files_at, len(what))
    assert layout.count(field) == 1, "expected one file field for the picture"
    return layout.index(field)


def size_past_the_files(what):
    """A change of the size in a picture's file field, to the size of the whole description."""
    return lambda layout: struct.pack_into("<I", layout, file_field(layout, what) + 4, len(layout))


# The window's settings record: its length, then state, an empty title, back colour, the picture's file field,
# two flags.
WINDOW_RECORD_BEFORE_PICTURE = 4 + 4 + 5 + 4


def window_settings_length_past_the_end(layout):
    """A change of the window's settings record's own length, to the size of the whole description."""
    struct.pack_into("<I", layout, file_field(layout, BACKGROUND) - WINDOW_RECORD_BEFORE_PICTURE, len(layout))


def cut_window_settings(layout):
    """Takes the last two bytes off the window's settings record, so the record alone is short of a field; the
    files begin two bytes sooner."""
    length_at = file_field(layout, BACKGROUND) - WINDOW_RECORD_BEFORE_PICTURE
    end = length_at + WINDOW_RECORD_BEFORE_PICTURE + 8 + 8
    length, = struct.unpack_from("<I", layout, length_at)
    assert length == end - length_at - 4, f"expected the window's settings record to end at {end}"
    del layout[end - 2:end]
    struct.pack_into("<I", layout, length_at, length - 2)
    files_at, = struct.unpack_from("<I", layout, FILES_AT)
    struct.pack_into("<I", layout, FILES_AT, files_at - 2)


# The layout description: "VLAY", version, where the files begin and their size, window count, then the first
# window's id and entry count, then its first entry: id, kind, name length, ... A fault of the description is
# found when it is read; a settings record that its kind rejects, inside a sound description, when the window is
# built. Each change is stored as the build stores the description, with a CRC that fits: the reader, not the
# check of the stored block, has to refuse it.
CORRUPT_LAYOUTS = [
    ("cut short by a byte", cut(1), LAYOUT_ERROR),
    ("cut to nothing", lambda layout: layout.clear(), LAYOUT_ERROR),
    ("an unknown version", put_u32(4, VERSION + 1), LAYOUT_ERROR),
    ("the files placed past the end", put_u32(FILES_AT, 0x7FFFFFFF), LAYOUT_ERROR),
    ("a window count past what it holds", put_u32(16, 2), LAYOUT_ERROR),
    ("an entry count past what it holds", put_u32(24, 8), LAYOUT_ERROR),
    ("an unknown kind", put_u32(32, 4), LAYOUT_ERROR),
    ("a name length past the end", put_u32(36, 0x7FFFFFFF), LAYOUT_ERROR),
    ("a settings record's length past the end", window_settings_length_past_the_end, LAYOUT_ERROR),
    ("the window's picture past the files", size_past_the_files(BACKGROUND), START_WINDOW_ERROR),
    ("the window's settings record cut", cut_window_settings, START_WINDOW_ERROR),
    ("图形按钮1's picture past the files", size_past_the_files(INSTALL_NORMAL), START_WINDOW_ERROR),
    ("no start window", put_u32(20, 0x52010002), START_WINDOW_ERROR),
]


class StartupTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.installer = installer()
        cls.session = Session(1024, 768)
        cls.session.start()
        cls.addClassCleanup(cls.session.stop)

    def folder(self, *names):
        path = os.path.join(self.session.files.name, *names)
        os.makedirs(path, exist_ok=True)
        return path

    def start(self):
        program = self.session.start_program(self.installer)
        self.addCleanup(program.kill)
        self.session.wait_window(program)
        return program

    def assertEndsWith(self, program, expected, after):
        code = program.exit_code(10)
        self.assertEqual(expected, code, f"expected exit status {expected} after {after}, got {code}")
        gone = poll(lambda: self.session.window() is None, timeout=5)
        self.assertTrue(gone, f"expected no window left after {after}, got {self.session.window()}")

    def test_windows_code_page_is_gbk(self):
        acp = self.session.dump()["acp"]
        self.assertEqual(936, acp, f"expected ANSI code page 936 in the prefix, got {acp}")

    def test_error_mode_asks_for_no_critical_error_or_open_file_boxes(self):
        # A failing drive or file must fail the call instead of asking the user; no other box goes (a
        # crash's). Wine starts every process with mode 0, whatever its parent's.
        self.start()
        mode = self.session.probe("errormode", WINDOW_CLASS)["mode"]
        expected = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX
        self.assertEqual(expected, mode, f"expected the error mode {expected:#x}, got {mode:#x}")

    def test_escape_ends_the_process_with_exit_code_0(self):
        program = self.start()
        self.session.key(self.session.window(), "Escape")
        self.assertEndsWith(program, 0, "Escape")

    def test_requests_from_outside_end_the_process(self):
        for request, expected in [(("close", WINDOW_CLASS), 0), (("quit", WINDOW_CLASS, 7), 7)]:
            with self.subTest(request=request):
                program = self.start()
                self.session.probe(*request)
                self.assertEndsWith(program, expected, " ".join(map(str, request)))

    def test_current_directory_is_the_installer_folder_whatever_it_is_started_from(self):
        # 俓 and 乗 end in the byte of "\" in GBK; only a double-byte aware split finds the real separator.
        for folder, name in [("app", "VelkorinSetup.exe"), ("安装程序俓", "乗.exe")]:
            with self.subTest(folder=folder, name=name):
                exe = os.path.join(self.folder(folder), name)
                shutil.copyfile(self.installer, exe)
                program = self.session.start_program(exe, working_folder=self.folder("elsewhere"))
                self.addCleanup(program.kill)
                self.session.wait_window(program)
                got = self.session.probe("cwd", WINDOW_CLASS)["cwd"]
                expected = windows_path(os.path.dirname(exe))
                self.assertEqual(expected.lower(), got.rstrip("\\").lower(),
                                 f"expected the current directory {expected}, got {got}")
                program.kill()
                self.assertTrue(poll(lambda: self.session.window() is None, timeout=5),
                                "expected the window gone once the installer was killed")

    def test_started_from_a_share_the_current_directory_is_the_share(self):
        exe, windows_exe = put_on_share(self.session, self.installer, self.addCleanup)
        program = self.session.start_program(exe, windows_exe=windows_exe)
        self.addCleanup(program.kill)
        self.session.wait_window(program)
        got = self.session.probe("cwd", WINDOW_CLASS)["cwd"]
        self.assertEqual("\\\\server\\share", got.rstrip("\\").lower(), "expected the share as the current directory")

    def test_own_file_that_cannot_be_opened_is_named_with_the_system_words(self):
        """Another program holds the installer's file for its deletion, so the installer cannot hold it
        against that: no damage, the system's words for the sharing violation."""
        exe = os.path.join(self.folder("held"), "VelkorinSetup.exe")
        shutil.copyfile(self.installer, exe)
        hold(self.session, windows_path(exe), self.addCleanup, for_deletion=True)
        program = self.session.start_program(exe)
        self.addCleanup(program.kill)
        words = self.session.probe("message", SHARING_VIOLATION)["text"]
        self.assertEndsByRuntimeError(self.session, program, f"运行时出错!\r\n\r\n错误代码：{SHARING_VIOLATION}\r\n\r\n"
                                      f"错误信息：无法读取安装程序文件：{words}")


@test_per_row(CORRUPT_LAYOUTS, "check_broken_layout")
class BrokenLayoutTest(SessionTestCase):
    def check_broken_layout(self, broken):
        """A broken layout shows the error box, and the process exits with -1 once it is answered."""
        _, change, text = broken
        with open(self.installer, "rb") as f:
            original = f.read()
        data = with_layout(original, self.installer, change)
        exe = os.path.join(self.session.files.name, "broken", "VelkorinSetup.exe")
        os.makedirs(os.path.dirname(exe))
        with open(exe, "wb") as f:
            f.write(data)
        program = self.session.start_program(exe)
        self.addCleanup(program.kill)
        self.assertEndsByRuntimeError(self.session, program, text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
