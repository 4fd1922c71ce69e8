#!/usr/bin/python3
"""The harness against a window program of its own (fixtures/plain_window.c), so
that a fault of the installer is never mistaken for one of the harness."""
import os
import re
import tempfile
import unittest

from PIL import Image

from tools.testing.harness import WINDOW_CLASS, E2ETestCase, Session, compare_to_bmp, poll

WINDOW_COLOUR = (0x20, 0x60, 0xA0)
CHILD_COLOUR = (0xE0, 0x80, 0x10)
CHILD_ID = "0x16010002"
CHILD_RECT = [115, 219, 283, 125]
WS_POPUP, WS_CAPTION, WS_THICKFRAME = 0x80000000, 0x00C00000, 0x00040000


def fixture_exe():
    exe = os.environ.get("E2E_FIXTURE")
    if not exe:
        raise unittest.SkipTest("E2E_FIXTURE is not set; run this test through ctest")
    return exe


def fixture_picture():
    """What the fixture paints: its colour, and the child's over it."""
    picture = Image.new("RGB", (500, 364), WINDOW_COLOUR)
    left, top, width, height = CHILD_RECT
    picture.paste(CHILD_COLOUR, (left, top, left + width, top + height))
    return picture


class CompareToBmpTest(E2ETestCase):
    """The pixel comparison itself, on pictures made here."""

    def test_differences_are_counted_and_the_first_located(self):
        with tempfile.TemporaryDirectory() as folder:
            bmp = os.path.join(folder, "expected.bmp")
            fixture_picture().save(bmp)
            screen = Image.new("RGB", (700, 500), (0, 0, 0))
            screen.paste(fixture_picture(), (50, 40))
            screen.putpixel((50 + 130, 40 + 230), (1, 2, 3))
            screen.putpixel((50 + 10, 40 + 300), (4, 5, 6))
            cases = [
                # screen origin, BMP region, expected (count, total, first difference)
                ((50, 40), None, (2, 500 * 364, ((180, 270), (1, 2, 3), (130, 230), CHILD_COLOUR))),
                ((50 + 115, 40 + 219), (115, 219, 283, 125),
                 (1, 283 * 125, ((180, 270), (1, 2, 3), (130, 230), CHILD_COLOUR))),
                ((50, 40), (0, 0, 500, 200), (0, 500 * 200, None)),
                ((45, 40), (0, 0, 10, 10), (50, 100, ((45, 40), (0, 0, 0), (0, 0), WINDOW_COLOUR))),
            ]
            for origin, region, expected in cases:
                with self.subTest(origin=origin, region=region):
                    got = compare_to_bmp(screen, *origin, bmp, region)
                    self.assertEqual(expected, got, f"expected {expected}, got {got}")
            with self.assertRaises(AssertionError) as failure:
                self.assertMatchesBmp(screen, 50, 40, bmp)
            self.assertIn("2 of 182000 differ, the first at (180, 270)", str(failure.exception))


class PlainWindowTest(E2ETestCase):
    """One display for all cases; each case starts the fixture afresh."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session(1024, 768)
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.program = self.session.start_program(fixture_exe())
        self.window = self.session.wait_window(self.program)

    def tearDown(self):
        self.end(self.program)

    def end(self, program):
        """Kills the program and waits until its window is gone, so that the next one is not mistaken for it."""
        program.kill()
        self.assertTrue(poll(lambda: self.session.window() is None, timeout=5),
                        f"expected no window once the program was killed, got {self.session.window()}")

    def wait_output(self, pattern, count=1):
        """Waits until the fixture has logged count lines matching pattern, and gives them."""
        def lines():
            found = re.findall(f"^{pattern}$", self.program.output(), re.M)
            return found if len(found) >= count else None
        found = poll(lines, timeout=5)
        self.assertIsNotNone(found, f"expected {count} line(s) {pattern!r} from the fixture, got:\n"
                                    f"{self.program.output()}")
        return found

    def test_dump_describes_the_window_and_its_child(self):
        dump = self.session.dump()
        self.assertEqual([1024, 768], dump["screen"], f"expected screen 1024x768, got {dump['screen']}")
        self.assertEqual(936, dump["acp"], f"expected ANSI code page 936, got {dump['acp']}")
        self.assertEqual(1, len(dump["windows"]), f"expected one window, got {dump['windows']}")
        window = dump["windows"][0]
        expected = {"rect": [262, 202, 500, 364], "client": [262, 202, 500, 364], "title": "", "owner": None,
                    "visible": True, "iconic": False, "zoomed": False, "foreground": True, "active": True,
                    "focus": window["hwnd"], "capture": None}
        for name, value in expected.items():
            self.assertEqual(value, window[name], f"expected {name} {value!r}, got {window[name]!r}")
        style = int(window["style"], 16)
        self.assertEqual(WS_POPUP, style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME),
                         f"expected a popup without caption or frame, got style {window['style']}")
        children = [(c["id"], c["rect"], c["visible"]) for c in window["children"]]
        self.assertEqual([(CHILD_ID, CHILD_RECT, True)], children,
                         f"expected the one child {CHILD_ID} at {CHILD_RECT}, got {children}")

    def test_hit_names_what_a_press_would_reach(self):
        cases = [((200, 280), CHILD_ID), ((115, 219), CHILD_ID), ((397, 343), CHILD_ID),
                 ((114, 219), "window"), ((20, 20), "window"), ((499, 363), "window"),
                 ((300, 370), "outside"), ((-1, 10), "outside")]
        for (x, y), expected in cases:
            with self.subTest(point=(x, y)):
                got = self.session.hit(x, y)
                self.assertEqual(expected, got, f"expected a press at ({x}, {y}) to reach {expected}, got {got}")

    def test_screenshot_shows_what_the_window_paints(self):
        with tempfile.TemporaryDirectory() as folder:
            bmp = os.path.join(folder, "plain_window.bmp")
            fixture_picture().save(bmp)
            left, top = self.window["client"][:2]
            self.assertMatchesBmp(self.session.screenshot(), left, top, bmp)
            self.assertMatchesBmp(self.session.client_image(self.window), 0, 0, bmp)

    def test_clicks_reach_the_child_at_the_client_point(self):
        self.session.click(self.window, 200, 280)
        self.wait_output("press 85 61")
        self.session.double_click(self.window, 120, 230)
        self.wait_output("press 5 11", count=2)
        self.session.move_to(self.window, 300, 300)
        self.session.press()
        self.session.release()
        self.wait_output("press 185 81")

    def test_keys_reach_the_window_with_the_pointer_elsewhere(self):
        self.session.xdotool("mousemove", "--sync", 0, 0)
        self.session.key(self.window, "Escape", "ctrl+a", "F1")
        keys = self.wait_output(r"key \d+ \d", count=4)
        expected = ["key 27 0", "key 17 1", "key 65 1", "key 112 0"]
        self.assertEqual(expected, keys, f"expected Escape, Ctrl, Ctrl+A, F1 as {expected}, got {keys}")

    def test_minimised_window_is_iconic_until_restored(self):
        self.session.key(self.window, "m")
        iconic = poll(lambda: self.session.window()["iconic"], timeout=5)
        self.assertTrue(iconic, f"expected the window iconic after M, got {self.session.window()}")
        self.session.probe("restore", WINDOW_CLASS)
        restored = poll(lambda: not self.session.window()["iconic"], timeout=5)
        window = self.session.window()
        self.assertTrue(restored, f"expected the window restored, got {window}")
        self.assertEqual([262, 202, 500, 364], window["rect"], f"expected it back at its place, got {window['rect']}")

    def test_windows_environment_reaches_the_program(self):
        self.end(self.program)
        for windows_env, expected in [(None, r"C:\Program Files"), ({"ProgramFiles": r"D:\Apps"}, r"D:\Apps"),
                                      ({"ProgramFiles": None}, "unset")]:
            with self.subTest(windows_env=windows_env):
                self.program = self.session.start_program(fixture_exe(), windows_env)
                self.session.wait_window(self.program)
                self.wait_output(re.escape(f"ProgramFiles {expected}"))
                self.end(self.program)

    def test_close_request_from_outside_ends_it_with_its_exit_code(self):
        self.session.probe("close", WINDOW_CLASS)
        code = self.program.exit_code()
        self.assertEqual(3, code, f"expected exit status 3 after WM_CLOSE, got {code}")
        self.wait_output("close 0 0")

    def test_quit_gives_the_exit_code_modulo_256_and_the_probe_the_whole_code(self):
        # One program at a time, so that the probe finds the one each case quits.
        self.end(self.program)
        # Wine gives a code of a low byte 0 but not 0 itself as the exit status 1.
        for posted, expected, whole in [(-1, 255, 0xFFFFFFFF), (7, 7, 7), (0, 0, 0), (0x2A000100, 1, 0x2A000100)]:
            with self.subTest(code=posted):
                program = self.session.start_program(fixture_exe())
                self.session.wait_window(program)
                self.session.probe("quit", WINDOW_CLASS, posted)
                code, full = program.exit_code(), program.full_exit_code()
                self.end(program)
                self.assertEqual((expected, whole), (code, full), f"expected exit status {expected} and exit code "
                                 f"0x{whole:08X} after WM_QUIT {posted}")


class ScreenSizeTest(E2ETestCase):
    """Displays of other sizes, one after another in one test."""

    def test_window_is_centred_on_each_screen(self):
        for size, corner in [((800, 600), [150, 118]), ((1920, 1080), [710, 358])]:
            with self.subTest(size=size), Session(*size) as session:
                program = session.start_program(fixture_exe())
                window = session.wait_window(program)
                screen = session.dump()["screen"]
                self.assertEqual(list(size), screen, f"expected screen {list(size)}, got {screen}")
                self.assertEqual(corner, window["rect"][:2],
                                 f"expected the window at {corner} on {size}, got {window['rect']}")
                pixel = session.screenshot().getpixel((corner[0] + 10, corner[1] + 10))
                self.assertEqual(WINDOW_COLOUR, pixel, f"expected {WINDOW_COLOUR} inside the window, got {pixel}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
