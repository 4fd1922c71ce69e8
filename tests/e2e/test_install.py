#!/usr/bin/python3
"""The install procedure behind the install button, driven as a person would:
what lands on disk, what the window shows afterwards, and what the user is
told when steps fail.

A place that may not be written is a read-only bind mount of itself
(tools/testing/places.py says why). Each test starts from a machine without
an installation.
"""
import ctypes
import os
import select
import shutil
import struct
import threading
import time
import unittest

from tools.testing.harness import WINDOW_CLASS, poll
from tools.testing.places import (ACCESS_DENIED, BANNER_ID, BOX_TITLE, DESKTOP_LINK_TEXT, EXE_TEXT, FINISH_ID,
                                  INSTALL_CENTRE, PROGRAM_NAME, SHARING_VIOLATION, InstallTestCase, drive_c,
                                  read_bytes, temporary)

IN_MOVED_FROM, IN_MOVED_TO = 0x40, 0x80
FAN_CLOEXEC, FAN_CLASS_CONTENT, FAN_MARK_ADD = 0x1, 0x4, 0x1
FAN_CLOSE_WRITE, FAN_OPEN_PERM, FAN_EVENT_ON_CHILD = 0x8, 0x10000, 0x08000000
FAN_ALLOW, FAN_DENY = 0x1, 0x2
# struct fanotify_event_metadata: its length, version, reserved, header length, mask, fd, pid.
FAN_EVENT = struct.Struct("IBBHQii")
AT_FDCWD = -100
_libc = ctypes.CDLL(None, use_errno=True)
_libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]
BANNER_RECT = (0, 224, 500, 112)  # the part of 图片框1 inside the window
# Strips of the install button that the finish button leaves uncovered.
UNCOVERED = [(116, 280), (200, 340)]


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


class Gate:
    """Holds every open of a file in a folder until it is lifted (fanotify permission events, which need
    root): a step of the install that writes there waits, with everything before it done. The wineserver
    makes the opens, so every Wine process of the prefix waits with it: nothing but the screen can be asked
    while an open is held."""

    def __init__(self, folder):
        self.fd = _libc.fanotify_init(FAN_CLOEXEC | FAN_CLASS_CONTENT, os.O_RDONLY)
        if self.fd < 0 or _libc.fanotify_mark(self.fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                              folder.encode()) < 0:
            raise OSError(ctypes.get_errno(), f"cannot hold the opens in {folder}")

    def reached(self, timeout):
        """Whether an open is held, within timeout seconds."""
        return bool(select.select([self.fd], [], [], timeout)[0])

    def lift(self):
        """Lets every open go on, the held ones too: the kernel allows them when the group goes."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


class Scanner:
    """A real-time scanner, as far as Wine can show one: the moment the file NAME in a folder is written and
    closed, the scanner has it, open with no sharing for hold_ms milliseconds (or until the test ends), so
    that no other program may open, move or delete it meanwhile.

    Its hook in the file system is fanotify's (permission events, root): from the file's close on it turns
    away every other open of it, as a scanner's filter does, until its program, hold_file, holds the file.
    That program opens the file through a hard link outside the folder, which the hook does not watch: the
    wineserver makes every open, so the hook could not hold one open back while letting another through."""

    def __init__(self, test, folder, name, hold_ms=None):
        self.fd = _libc.fanotify_init(FAN_CLOEXEC | FAN_CLASS_CONTENT, os.O_RDONLY)
        if self.fd < 0 or _libc.fanotify_mark(self.fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_CLOSE_WRITE |
                                              FAN_EVENT_ON_CHILD, AT_FDCWD, folder.encode()) < 0:
            raise OSError(ctypes.get_errno(), f"cannot watch the opens in {folder}")
        self.name = name
        env = {"HOLD_FILE": "C:\\scanner\\" + name}
        self.view = drive_c(test.session.prefix, env["HOLD_FILE"])
        os.makedirs(os.path.dirname(self.view))
        test.addCleanup(shutil.rmtree, os.path.dirname(self.view))
        if hold_ms:
            env["HOLD_MS"] = str(hold_ms)
        self.program = test.session.start_program(os.environ["E2E_HOLD_FILE"], env)
        test.addCleanup(self.program.kill)
        self.turned_away = 0
        self.stopped = False
        self.thread = threading.Thread(target=self.watch)
        self.thread.start()
        test.addCleanup(self.stop)  # before the installer is ended: an open waits for the hook's answer

    def watch(self):
        linked = False
        while not self.stopped and "held" not in self.program.output():
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            data, offset = os.read(self.fd, 4096), 0
            while offset < len(data):
                length, _, _, _, mask, fd, _ = FAN_EVENT.unpack_from(data, offset)
                offset += length
                path = os.readlink(f"/proc/self/fd/{fd}")
                ours = os.path.basename(path) == self.name
                if ours and mask & FAN_CLOSE_WRITE and not linked:
                    os.link(path, self.view)
                    linked = True
                if mask & FAN_OPEN_PERM:
                    away = ours and linked and "held" not in self.program.output()
                    self.turned_away += away
                    os.write(self.fd, struct.pack("iI", fd, FAN_DENY if away else FAN_ALLOW))
                os.close(fd)
        # Every open goes on from here, one waiting too: the kernel allows them when the group goes.
        os.close(self.fd)

    def stop(self):
        self.stopped = True
        self.thread.join()

    def assertScanned(self, test, released):
        """The scanner turned opens away, held the file, and let it go if it was to."""
        output = self.program.output()
        test.assertTrue(self.turned_away and "held" in output and ("released" in output) == released,
                        f"expected the scanner to turn opens away ({self.turned_away}) and hold the file"
                        f"{', then let it go' if released else ''}; it said {output!r}")


class InstallTest(InstallTestCase):
    def test_first_install_puts_everything_in_place_and_the_finish_button_ends_it(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.assertEqual(FINISH_ID, self.session.hit(*INSTALL_CENTRE), "expected the finish button on top")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after a click on the finish button")

    def test_a_payload_larger_than_the_window_its_expansion_keeps_installs_byte_identical(self):
        exe, payload = self.carrying()
        self.start(exe=exe)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled(payload=payload)
        self.assertFinishShown()

    def test_a_close_sent_while_a_large_payload_is_written_is_answered_and_waits_for_the_install(self):
        """A click right after the first frame, then a close request sent as the banner shows: the window
        answers it before the finish button shows, while the payload is written, and ends once the install is
        done, the payload in place whole."""
        exe, payload = self.carrying()
        self.start(exe=exe)
        close = self.session.start_probe("sendduring", WINDOW_CLASS, "close", BANNER_ID, FINISH_ID)
        self.addCleanup(close.kill)
        self.assertTrue(poll(lambda: "waiting" in close.output(), timeout=20), "expected the probe to wait")
        self.session.click(self.window, *INSTALL_CENTRE)
        answer = close.answer()
        self.assertEqual((True, False), (answer["answered"], answer["done"]), f"expected the close answered "
                         f"while the install worked, before the finish button showed: {answer}")
        self.assertEqual(0, self.program.full_exit_code(30), "expected an orderly end once the install was done")
        self.assertTrue(read_bytes(self.exe) == payload, "expected the executable byte-identical to the payload")
        self.assertLinks()

    def test_banner_shows_while_the_steps_run(self):
        os.makedirs(self.folder)
        self.start()
        gate = Gate(self.folder)
        self.addCleanup(gate.lift)  # before the installer is ended: a held open keeps it
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertTrue(gate.reached(15), "expected the executable's step to open a file in the install folder")
        self.assertScreenShows(BANNER_RECT, "banner")
        gate.lift()
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()

    def test_a_scanner_holding_the_new_executable_for_a_second_delays_the_install_only(self):
        os.makedirs(self.folder)
        scanner = Scanner(self, self.folder, temporary(PROGRAM_NAME), hold_ms=1000)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.assertEqual(0, scanner.program.exit_code(), "expected the scanner to end once it let go")
        scanner.assertScanned(self, released=True)

    def test_uncovered_strips_and_a_double_click_run_the_install_again(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        renames = Renames(self.folder, PROGRAM_NAME)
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
    """A failing step is listed in the box and the steps after it still run; the rows of situations are the
    fault matrix's (test_faults.py)."""

    def assertFailedInstall(self, failures):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box(failures), self.read_box())
        self.assertFinishShown(False)

    def test_a_scanner_holding_the_new_executable_longer_fails_the_step_at_the_temporary(self):
        """The move gives up after about two seconds; the temporary is named, as what stands in the way, with
        the system's words for it, and no administrator's hint: no right lifts a scanner's hold."""
        os.makedirs(self.folder)
        scanner = Scanner(self, self.folder, temporary(PROGRAM_NAME))
        self.assertFailedInstall([("写入程序文件", temporary(EXE_TEXT), SHARING_VIOLATION)])
        scanner.assertScanned(self, released=False)
        self.assertEqual([temporary(PROGRAM_NAME)], os.listdir(self.folder), "expected the held temporary alone in "
                         "the install folder, no executable and no file beside it")
        self.assertTrue(read_bytes(temporary(self.exe)) == self.payload, "expected the held temporary whole")
        self.assertLinks()

    def test_a_scanner_holding_the_new_executable_ten_seconds_fails_the_step_in_time_the_window_answering(self):
        """The step waits for a scanner 4 s at most, its clean-up included: the window answers meanwhile, and the
        box comes while the scanner still holds the temporary."""
        os.makedirs(self.folder)
        scanner = Scanner(self, self.folder, temporary(PROGRAM_NAME), hold_ms=10000)
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertAnswering(3, "while the step waits for the scanner")
        box = self.read_box()
        self.assertNotIn("released", scanner.program.output(), "expected the box while the scanner still held")
        self.assertEqual(self.expected_box([("写入程序文件", temporary(EXE_TEXT), SHARING_VIOLATION)]), box)

    def test_a_scanner_letting_go_as_the_clean_up_begins_leaves_the_executable_named(self):
        """The move gave up while the scanner held the temporary, which the clean-up then removes: the box names
        what stands in the end, the executable's path, and nothing is left in the folder."""
        os.makedirs(self.folder)
        scanner = Scanner(self, self.folder, temporary(PROGRAM_NAME))
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        # The file of the installer's own that the clean-up moves over the temporary.
        own = os.path.join(self.folder, PROGRAM_NAME[:-1] + "{")
        self.assertTrue(poll(lambda: os.path.exists(own), timeout=15, interval=0.005), "expected the clean-up")
        scanner.program.kill()
        self.assertEqual(self.expected_box([("写入程序文件", EXE_TEXT, SHARING_VIOLATION)]), self.read_box())
        self.assertEqual([], os.listdir(self.folder), "expected nothing left in the install folder")

    def test_keys_typed_while_the_steps_run_do_not_answer_the_box(self):
        """Escape, Enter and Space pressed while the install works stay queued; the box that follows is
        answered only by a key pressed while it is up."""
        os.makedirs(self.folder)
        self.read_only(os.path.dirname(self.desktop_link))
        self.start()
        gate = Gate(self.folder)
        self.addCleanup(gate.lift)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertTrue(gate.reached(15), "expected the executable's step to open a file in the install folder")
        self.session.key(self.window, "Escape", "Return", "space")
        gate.lift()
        box = self.session.probe("msgbox", BOX_TITLE, 15)
        time.sleep(1)
        still = self.session.probe("msgbox", BOX_TITLE, 0)
        self.assertEqual(box["hwnd"], still["hwnd"], "expected the box still up after the keys typed before it")
        self.assertEqual(self.expected_box([("创建桌面快捷方式", DESKTOP_LINK_TEXT, ACCESS_DENIED)]), self.read_box())


if __name__ == "__main__":
    unittest.main()
