#!/usr/bin/python3
"""The installer's window as it starts: place, frame, icon, controls, picture,
and what presses and keys do to the window itself, driven under Wine."""
import os
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from tools.testing.harness import E2ETestCase, Session, compare_to_bmp, control_id, installer, poll

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
WS_BORDER, WS_THICKFRAME, WS_CAPTION, WS_SYSMENU = 0x00800000, 0x00040000, 0x00C00000, 0x00080000
WS_EX_TOOLWINDOW, WS_EX_APPWINDOW = 0x00000080, 0x00040000
LABEL, INSTALL, CLOSE, MINIMISE = (control_id(role) for role in ("NoteLabel", "InstallButton", "CloseButton",
                                                                   "MinimiseButton"))
# Top of the stacking first: identifier, rectangle, visible at start.
CHILDREN = [
    (LABEL, [144, 344, 376, 32], True),
    (control_id("BannerBox"), [0, 224, 504, 112], False),
    (control_id("FinishButton"), [118, 219, 279, 117], False),
    (MINIMISE, [432, 0, 33, 30], True),
    (CLOSE, [465, 1, 34, 32], True),
    (INSTALL, [115, 219, 283, 125], True),
]
# The visible buttons' normal pictures, each clipped to its rectangle.
BUTTON_PICTURES = [("install_normal", 115, 219, 283, 125), ("close_normal", 465, 1, 34, 32),
                   ("minimise_normal", 432, 0, 33, 30)]
# What a person sees of the label's rectangle is its own text; the rest is the picture.
PICTURE_REGIONS = [(0, 0, 500, 344), (0, 344, 144, 20)]
SLOGAN = (250, 150)


def started(session):
    program = session.start_program(installer())
    return program, session.wait_window(program)


class ScreenSizeTest(E2ETestCase):
    def test_window_is_centred_on_the_whole_screen(self):
        for size, corner in [((800, 600), [150, 118]), ((1024, 768), [262, 202]), ((1920, 1080), [710, 358])]:
            with self.subTest(size=size), Session(*size) as session:
                _, window = started(session)
                expected = corner + [500, 364]
                self.assertEqual(expected, window["rect"], f"expected the window at {expected} on {size}, "
                                                           f"got {window['rect']}")


class WindowTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(1024, 768)
        cls.session.start()
        cls.addClassCleanup(cls.session.stop)
        # A press on the note opens a web page; no browser of the machine's may come up.
        cls.session.set_browser("/bin/true")

    def setUp(self):
        self.program, self.window = started(self.session)
        self.addCleanup(self.end)

    def end(self):
        self.program.kill()
        self.assertTrue(poll(lambda: self.session.window() is None, timeout=5),
                        f"expected no window once the installer was killed, got {self.session.window()}")

    def assertRunning(self, after):
        self.assertIsNone(self.program.exit_code(0.2), f"expected the installer still running after {after}")

    def test_a_frameless_active_taskbar_window(self):
        window = self.window
        expected = {"rect": [262, 202, 500, 364], "client": [262, 202, 500, 364], "title": "", "owner": None,
                    "visible": True, "iconic": False, "zoomed": False, "foreground": True, "active": True,
                    "focus": window["hwnd"]}
        for name, value in expected.items():
            self.assertEqual(value, window[name], f"expected {name} {value!r}, got {window[name]!r}")
        style, exstyle = int(window["style"], 16), int(window["exstyle"], 16)
        self.assertEqual(0, style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_SYSMENU),
                         f"expected no caption, frame, border or system menu, got style {window['style']}")
        self.assertTrue(exstyle & WS_EX_APPWINDOW or not exstyle & WS_EX_TOOLWINDOW,
                        f"expected a taskbar button's extended style, got {window['exstyle']}")

    def test_window_shows_the_program_icon_at_32_and_16_pixels(self):
        # Wine hands the X server the window's icons as _NET_WM_ICON: width, height, ARGB pixels, repeated.
        x_window = self.session._x_window(self.window)
        out = subprocess.run(["xprop", "-id", x_window, "-notype", "32c", "_NET_WM_ICON"], env=self.session.env(),
                             check=True, capture_output=True, text=True).stdout
        self.assertIn("=", out, f"expected the window to have an icon, xprop says: {out}")
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        icons = {}
        while values:
            width, height = values[:2]
            icons[(width, height)], values = values[2:2 + width * height], values[2 + width * height:]
        self.assertEqual([(32, 32), (16, 16)], list(icons), f"expected icons of 32 and 16 pixels, got {list(icons)}")
        for size, pixels in icons.items():
            with Image.open(os.path.join(ASSETS, "icon.ico")) as ico:
                image = ico.ico.getimage(size, 32).convert("RGBA")
            want = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in image.getdata()]
            wrong = [i for i, (got, expected) in enumerate(zip(pixels, want)) if got != expected]
            self.assertFalse(wrong, f"expected the {size} icon to be icon.ico's; {len(wrong)} pixels differ, the "
                                    f"first at {divmod(wrong[0], size[0])[::-1] if wrong else None}")

    def test_controls_in_stacking_order_with_their_places_and_visibility(self):
        got = [(c["id"], c["rect"], c["visible"]) for c in self.window["children"]]
        self.assertEqual(CHILDREN, got, f"expected the children top first as {CHILDREN}, got {got}")

    def test_presses_land_on_the_topmost_visible_control(self):
        for point, expected in [((300, 355), LABEL), ((300, 370), "outside"), ((140, 355), "window"),
                                ((200, 280), INSTALL), ((20, 20), "window"), ((482, 17), CLOSE),
                                ((448, 15), MINIMISE)]:
            with self.subTest(point=point):
                got = self.session.hit(*point)
                self.assertEqual(expected, got, f"expected a press at {point} to reach {expected}, got {got}")

    def test_screen_shows_the_background_with_the_buttons_normal_pictures(self):
        picture = Image.open(os.path.join(ASSETS, "background.bmp")).convert("RGB")
        for name, left, top, width, height in BUTTON_PICTURES:
            button = Image.open(os.path.join(ASSETS, name + ".bmp")).convert("RGB")
            picture.paste(button.crop((0, 0, width, height)), (left, top))
        with tempfile.TemporaryDirectory() as folder:
            expected = os.path.join(folder, "window.bmp")
            picture.save(expected)
            x0, y0 = self.window["client"][:2]
            poll(lambda: all(compare_to_bmp(self.session.screenshot(), x0 + r[0], y0 + r[1], expected, r)[0] == 0
                             for r in PICTURE_REGIONS), timeout=5)
            screen = self.session.screenshot()
            for region in PICTURE_REGIONS:
                self.assertMatchesBmp(screen, x0 + region[0], y0 + region[1], expected, region)

    def drag(self, start, delta, moves=False):
        """Presses at client point start, moves the pointer by delta in steps, releases; gives the window after.

        Where the drag moves the window, each step waits for the system's move loop to follow, so that a
        loaded machine that is slow to start the loop does not shorten the drag.
        """
        self.session.move_to(self.window, *start)
        self.session.press()
        left, top = self.window["client"][:2]
        hwnd = self.window["hwnd"]
        if moves:
            poll(lambda: self.session.window()["capture"] == hwnd, timeout=5)
        for step in range(1, 5):
            dx, dy = delta[0] * step // 4, delta[1] * step // 4
            self.session.xdotool("mousemove", "--sync", left + start[0] + dx, top + start[1] + dy)
            if moves:
                poll(lambda: self.session.window()["rect"][:2] == [left + dx, top + dy], timeout=5)
        self.session.release()
        time.sleep(0.5)
        return self.session.window()

    def test_dragging_the_background_moves_the_window_by_the_drag(self):
        for start, delta in [((20, 20), (40, 30)), (SLOGAN, (-60, 25)), ((140, 355), (30, -50))]:
            with self.subTest(start=start):
                before = self.window["rect"]
                self.window = self.drag(start, delta, moves=True)
                expected = [before[0] + delta[0], before[1] + delta[1], 500, 364]
                self.assertEqual(expected, self.window["rect"], f"expected a drag by {delta} from {start} to move "
                                                                f"the window from {before} to {expected}, "
                                                                f"got {self.window['rect']}")

    def test_dragging_a_button_or_the_note_does_not_move_the_window(self):
        # Released over the background, so that no click follows.
        for start, delta in [((200, 280), (-150, -100)), ((482, 17), (-300, 100)), ((448, 15), (-300, 100)),
                             ((300, 355), (-200, -60))]:
            with self.subTest(start=start):
                before = self.window["rect"]
                after = self.drag(start, delta)
                self.assertEqual(before, after["rect"], f"expected a drag from {start} to leave the window at "
                                                        f"{before}, got {after['rect']}")
                self.assertRunning(f"a drag from {start}")

    def test_enter_tab_arrows_f1_and_alt_space_do_nothing(self):
        before = self.session.window()
        for key in ["Return", "Tab", "shift+Tab", "Left", "Down", "F1", "alt+space"]:
            with self.subTest(key=key):
                self.session.key(self.window, key)
                time.sleep(0.3)
                self.assertRunning(key)
                menus = [w for w in self.session.dump("#32768")["windows"] if w["visible"]]
                self.assertEqual([], menus, f"expected no menu opened by {key}, got {menus}")
                after = self.session.window()
                for name in ["rect", "visible", "iconic", "active", "focus", "children"]:
                    self.assertEqual(before[name], after[name], f"expected {name} unchanged by {key}, "
                                                                f"got {after[name]} for {before[name]}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
