#!/usr/bin/python3
"""The picture buttons, the note label and the window handlers of the installer,
driven through the X server as a person would."""
import os
import subprocess
import time
import unittest

from PIL import Image

from tools.testing.harness import (WINDOW_CLASS, E2ETestCase, Session, SessionTestCase, compare_to_bmp,
                                   configuration, control_id, installer, poll)
from tools.testing.places import FINISH_ID, FINISH_RECT, INSTALL_CENTRE, InstallTestCase, picture

LABEL_ID = control_id("NoteLabel")
# The buttons visible at start: identifier, rectangle, their two pictures.
BUTTONS = [
    (control_id("InstallButton"), (115, 219, 283, 125), "install"),
    (control_id("CloseButton"), (465, 1, 34, 32), "close"),
    (control_id("MinimiseButton"), (432, 0, 33, 30), "minimise"),
]
BACKGROUND_POINT = (20, 150)
# Where the pointer jumps to, in client coordinates, when it leaves a button
# straight through the window edge nearest to it: no move over the window's
# background comes in between.
EDGE_EXITS = {
    "install": [("down", (256, 380))],
    "close": [("up", (482, -16)), ("right", (516, 17))],
    "minimise": [("up", (448, -16))],
    "finish": [("down", (257, 380))],
}


def centre(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


class ControlsTest(SessionTestCase):
    def setUp(self):
        self.program = self.session.start_program(self.installer)
        self.addCleanup(self.program.kill)
        self.window = self.session.wait_window(self.program)

    def child(self, control_id):
        window = self.session.window()
        if window is None:
            self.fail(f"expected the installer's window, it is gone (exit status {self.program.exit_code(1)}): "
                      f"{self.program.output()}")
        for child in window["children"]:
            if child["id"] == control_id:
                return child
        self.fail(f"expected a child {control_id}, the window has none")

    def assertShows(self, rect, name):
        """The button's rectangle on screen equals its picture there, once the repaint has come."""
        left, top, width, height = rect
        x0, y0 = self.window["client"][:2]
        region = (0, 0, width, height)
        poll(lambda: compare_to_bmp(self.session.screenshot(), x0 + left, y0 + top, picture(name), region)[0] == 0,
             timeout=5)
        self.assertMatchesBmp(self.session.screenshot(), x0 + left, y0 + top, picture(name), region)

    def capture(self):
        return self.session.window()["capture"]


class ButtonTest(ControlsTest):
    def test_hover_shows_the_mouse_over_picture_and_leaving_the_normal_one(self):
        for button_id, rect, name in BUTTONS:
            with self.subTest(button=name):
                self.session.move_to(self.window, *centre(rect))
                self.assertShows(rect, name + "_over")
                self.assertEqual(self.child(button_id)["hwnd"], self.capture(),
                                 "expected the hovered button to hold the mouse capture")
                self.session.move_to(self.window, *BACKGROUND_POINT)
                self.assertShows(rect, name + "_normal")
                self.assertIsNone(self.capture(), "expected the capture given up once the pointer left")

    def test_press_moved_out_and_released_outside_gives_no_click(self):
        install_id, rect, name = BUTTONS[0]
        hwnd = self.child(install_id)["hwnd"]
        self.session.move_to(self.window, *centre(rect))
        self.assertShows(rect, name + "_over")
        self.session.press()
        self.assertShows(rect, name + "_normal")  # no pressed picture
        self.session.move_to(self.window, *BACKGROUND_POINT)
        self.assertShows(rect, name + "_normal")
        self.assertEqual(hwnd, self.capture(), "expected the capture kept while the button is held outside")
        self.session.move_to(self.window, *centre(rect))
        self.assertEqual(hwnd, self.capture(), "expected the capture kept on the way back in")
        self.session.move_to(self.window, *BACKGROUND_POINT)
        self.session.release()
        self.assertTrue(poll(lambda: self.capture() is None, timeout=5), "expected the release to give up the capture")
        time.sleep(1)
        self.assertFalse(self.child(FINISH_ID)["visible"], "expected no install: the release was outside")
        self.assertIsNone(self.program.exit_code(0.1), "expected the installer still running")

    def test_close_button_ends_the_process_with_exit_code_0(self):
        _, rect, _ = BUTTONS[1]
        self.session.click(self.window, *centre(rect))
        self.assertEqual(0, self.program.exit_code(5), "expected the process to end at once with exit code 0")

    def test_minimise_and_restore_from_the_taskbar(self):
        _, rect, _ = BUTTONS[2]
        before = self.session.window()
        self.session.click(self.window, *centre(rect))
        self.assertTrue(poll(lambda: self.session.window()["iconic"], timeout=5), "expected the window minimised")
        self.session.probe("restore", WINDOW_CLASS)
        after = poll(lambda: (lambda w: w if not w["iconic"] else None)(self.session.window()), timeout=5)
        self.assertIsNotNone(after, "expected SC_RESTORE to bring the window back")
        self.assertEqual(before["rect"], after["rect"], "expected the window back where it was")
        self.assertEqual([(c["id"], c["visible"]) for c in before["children"]],
                         [(c["id"], c["visible"]) for c in after["children"]],
                         "expected the same controls visible")
        # Every button shows its normal picture, which repeats the background;
        # the label's rows hold its text.
        x0, y0 = after["client"][:2]
        region = (0, 0, 500, 344)
        poll(lambda: compare_to_bmp(self.session.screenshot(), x0, y0, picture("background"), region)[0] == 0,
             timeout=5)
        self.assertMatchesBmp(self.session.screenshot(), x0, y0, picture("background"), region)


class EdgeTest(InstallTestCase):
    """A hovered button that the pointer leaves through the window's edge; the finish button shows only
    after an install."""

    def assertLeavesThroughTheEdge(self, control_id, rect, name):
        hwnd = self.children()[control_id]["hwnd"]
        for edge, point in EDGE_EXITS[name]:
            with self.subTest(button=name, edge=edge):
                self.session.move_to(self.window, *BACKGROUND_POINT)
                self.session.move_to(self.window, *centre(rect))
                self.assertScreenShows(rect, name + "_over")
                self.assertEqual(hwnd, self.session.window()["capture"],
                                 "expected the hovered button to hold the mouse capture")
                self.session.move_to(self.window, *point)
                self.assertScreenShows(rect, name + "_normal")
                self.assertTrue(poll(lambda: self.session.window()["capture"] is None, timeout=5),
                                f"expected no capture once the pointer left {edge}, got "
                                f"{self.session.window()['capture']}")

    def test_buttons_at_start(self):
        self.start()
        for button_id, rect, name in BUTTONS:
            self.assertLeavesThroughTheEdge(button_id, rect, name)

    def test_finish_button_hovered_after_an_install(self):
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertLeavesThroughTheEdge(FINISH_ID, FINISH_RECT, "finish")


class TaskbarTest(E2ETestCase):
    """Under a Wine desktop with a taskbar (the desktop named "shell" has one),
    the minimised window comes back from its taskbar button. The probe cannot
    see into that desktop, so the screen alone tells."""

    def test_restore_from_the_taskbar_button(self):
        exe = installer()
        with Session() as session:
            desktop = subprocess.Popen(["wine", "explorer", "/desktop=shell,1024x768", exe],
                                       cwd=os.path.dirname(exe), env=session.env())
            self.addCleanup(desktop.wait, 30)  # it ends with the session's Wine processes
            left, top = (1024 - 500) // 2, (768 - 364) // 2
            ground = picture("background")
            shown = lambda: compare_to_bmp(session.screenshot(), left, top, ground, (0, 0, 500, 344))[0] == 0
            self.assertTrue(poll(shown, timeout=20), "expected the window centred on the Wine desktop")
            session.xdotool("mousemove", "--sync", left + 448, top + 15)
            session.xdotool("click", 1)
            self.assertTrue(poll(lambda: not shown(), timeout=5), "expected the minimise button to hide the window")
            session.xdotool("mousemove", "--sync", 140, 758)  # the first taskbar button
            session.xdotool("click", 1)
            session.xdotool("mousemove", "--sync", 5, 5)
            self.assertTrue(poll(shown, timeout=5), "expected the taskbar button to restore the window in place")


class NoteCase(ControlsTest):
    """What the shell opens is logged by a browser of the test's own, the one
    Wine's browser launcher is told to use in this prefix; the page expected is
    the build's configuration's."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.address = configuration()["download_page_address"]
        cls.log = cls.session.logging_browser()

    def opened(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def assertOpensOnce(self, act, what):
        if os.path.exists(self.log):
            os.remove(self.log)
        act()
        poll(self.opened, timeout=10)
        time.sleep(1.5)  # time for a second opening, if one were coming
        self.assertEqual([self.address], self.opened(), f"expected {what} to open the download page once")


class NoteTest(NoteCase):
    def test_label_draws_black_text_at_its_left_edge_over_the_untouched_note(self):
        x0, y0 = self.window["client"][:2]
        left, top = 144, 344
        screen = self.session.screenshot().crop((x0 + left, y0 + top, x0 + 500, y0 + 364)).load()
        ground = Image.open(picture("background")).convert("RGB").crop((left, top, 500, 364)).load()
        text = []
        for y in range(20):
            for x in range(500 - left):
                if screen[x, y] != ground[x, y]:
                    self.assertEqual((0, 0, 0), screen[x, y],
                                     f"expected the background or black text at ({left + x}, {top + y}), "
                                     f"got {screen[x, y]} where the background is {ground[x, y]}")
                    text.append((x, y))
        self.assertTrue(text, "expected the label's black text over the note")
        self.assertLessEqual(min(x for x, _ in text), 3, "expected the text at the label's left edge")
        self.assertGreaterEqual(min(y for _, y in text), 6, "expected the text centred in 32 rows, not at the top")

    def test_a_press_anywhere_on_the_visible_note_opens_the_page_once(self):
        before = self.session.window()["rect"]
        for x, y in [(144, 344), (499, 363), (300, 355)]:
            with self.subTest(point=(x, y)):
                self.assertEqual(LABEL_ID, self.session.hit(x, y))
                self.assertOpensOnce(lambda: self.session.click(self.window, x, y), f"a press at ({x}, {y})")
        self.assertEqual(before, self.session.window()["rect"], "expected a press on the note not to move the window")

    def test_modifier_keys_and_a_double_click_open_it_once_too(self):
        def with_key(key):
            def act():
                self.session.move_to(self.window, 300, 355)
                self.session.xdotool("keydown", key)
                try:
                    self.session.xdotool("click", 1)
                finally:
                    self.session.xdotool("keyup", key)
            return act

        for key in ["ctrl", "shift", "alt"]:
            with self.subTest(key=key):
                self.assertOpensOnce(with_key(key), f"a press with {key} held")
        with self.subTest("double click"):
            self.assertOpensOnce(lambda: self.session.double_click(self.window, 300, 355), "a double click")


class WindowOperationsTest(E2ETestCase):
    """window_tests builds MainWindow in a process of its own; it needs this display."""

    def test_window_tests(self):
        exe = os.environ.get("E2E_WINDOW_TESTS")
        if not exe:
            raise unittest.SkipTest("E2E_WINDOW_TESTS is not set; run this test through ctest")
        with Session() as session:
            program = session.start_program(exe)
            code = program.exit_code(120)
            self.assertEqual(0, code, f"expected window_tests to pass, it ended with {code}:\n{program.output()}")


if __name__ == "__main__":
    unittest.main()
