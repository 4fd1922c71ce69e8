#!/usr/bin/python3
"""What a screen reader finds of the installer and what it can press, read from another process
through Microsoft Active Accessibility (the probe's acc, act and acchit), as a reader reads it:
each window's client object, which the window gives itself (WM_GETOBJECT).

Under Wine there is no screen reader, so what NVDA, JAWS or Narrator would say is not seen here,
only what the objects answer."""
import json
import os
import time
import unittest

from tools.testing.harness import WINDOW_CLASS, configuration, control_id, poll, test_per_row
from tools.testing.places import ACCESSIBLE_NAMES, AWAY, BOX_TITLE, FINISH_ID, INSTALL_CENTRE, InstallTestCase

ROLE_CLIENT, ROLE_LINK, ROLE_GRAPHIC, ROLE_PUSH_BUTTON = 10, 30, 40, 43
FOCUSED, INVISIBLE, FOCUSABLE, LINKED, ALERT_MEDIUM = 0x4, 0x8000, 0x100000, 0x400000, 0x8000000
S_OK, DISP_E_MEMBERNOTFOUND = "0x00000000", "0x80020003"
# A press that ends the installer: Wine's COM writes the answer from another thread of the installer,
# which the end of the process may overtake; the call then fails as the process is gone.
ENDED = [S_OK, "0x800706be", "0x80010108"]
PRESS, OPEN = "按下", "打开"
# Each element by its role in the layout: role, state and default action at start, and where they
# differ after the install. The finish button shows once the install has run, the banner only while
# it runs.
AT_START = {
    "MainWindow": (ROLE_CLIENT, FOCUSABLE | FOCUSED, None),
    "NoteLabel": (ROLE_LINK, LINKED, OPEN),
    "BannerBox": (ROLE_GRAPHIC, INVISIBLE, None),
    "FinishButton": (ROLE_PUSH_BUTTON, INVISIBLE, None),
    "MinimiseButton": (ROLE_PUSH_BUTTON, 0, PRESS),
    "CloseButton": (ROLE_PUSH_BUTTON, 0, PRESS),
    "InstallButton": (ROLE_PUSH_BUTTON, 0, PRESS),
}
# The finish button, which tells the reader the install is done, lies over the install button, which no press of
# the pointer at its middle reaches any more.
AFTER_INSTALL = dict(AT_START, FinishButton=(ROLE_PUSH_BUTTON, ALERT_MEDIUM, PRESS),
                     InstallButton=(ROLE_PUSH_BUTTON, 0, None))
# What has no default action, and a hidden button, refuse a reader's press.
REFUSING = ["MainWindow", "BannerBox", "FinishButton"]
# The window's size, to which the controls' places are clipped.
WINDOW_SIZE = (500, 364)
EVENT_SYSTEM_ALERT, EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE = "0x0002", "0x8002", "0x8003"
OBJID_CLIENT = -4


class AccessibilityTest(InstallTestCase):
    def act(self, role):
        """A reader's press of the element: the HRESULT of its object's accDoDefaultAction."""
        return self.session.probe("act", WINDOW_CLASS, "window" if role == "MainWindow" else control_id(role))["hr"]

    def assertReads(self, expected, after):
        read = self.read_accessible()
        for role, (want_role, want_state, want_action) in expected.items():
            element = read[role]
            got = (element["hr"], element.get("name"), element.get("role"), element.get("state"),
                   element.get("action"))
            want = (S_OK, ACCESSIBLE_NAMES[role], want_role, want_state, want_action)
            self.assertEqual(want, got, f"expected {role}'s object (HRESULT, name, role, state, default "
                             f"action) {after}")
        return read

    def test_every_element_is_read_with_its_name_role_state_and_action(self):
        self.start()
        self.session.move_to(self.window, *AWAY)
        before = self.session.client_image(self.window)
        read = self.assertReads(AT_START, "at start")
        window = self.session.window()
        self.assertEqual("", window["title"], "expected the window's own text to stay empty")
        frame = read["MainWindow"]["frame"]
        self.assertEqual(("0x00000000", ACCESSIBLE_NAMES["MainWindow"]), (frame["hr"], frame.get("name")),
                         "expected the window's own object named as the window")
        # Each lies where it shows, the label and the banner clipped to the window, as their presses are.
        x0, y0 = window["client"][:2]
        for child in window["children"]:
            left, top, width, height = child["rect"]
            shown = [x0 + left, y0 + top, min(width, WINDOW_SIZE[0] - left), min(height, WINDOW_SIZE[1] - top)]
            element = next(e for e in read.values() if e["id"] == child["id"])
            self.assertEqual(shown, element["location"], f"expected the object of {child['id']} where it shows")
        # Its children and what lies under a point are the standard object's.
        listed = [child["id"] for child in window["children"]]
        self.assertEqual(listed, read["MainWindow"]["listed"], "expected the window's object to list its "
                         "controls, top first")
        hit = self.session.probe("acchit", WINDOW_CLASS, *INSTALL_CENTRE)
        self.assertEqual((S_OK, control_id("InstallButton")), (hit["hr"], hit["hit"]),
                         "expected the install button under its centre")
        # A reader changes nothing a person sees, and takes the focus from nobody.
        self.assertEqual(window["hwnd"], window["focus"], "expected the focus left on the window")
        self.assertEqual(before.tobytes(), self.session.client_image(self.window).tobytes(),
                         "expected the window's pixels unchanged by the reader")

    def test_a_readers_press_of_the_install_button_installs_and_the_finish_button_ends_with_0(self):
        self.start()
        self.assertEqual(S_OK, self.act("InstallButton"), "expected the install button to take the press")
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.assertReads(AFTER_INSTALL, "after the install")
        # The pointer reaches its uncovered strips still (test_install.py); a reader presses none.
        self.assertEqual(DISP_E_MEMBERNOTFOUND, self.act("InstallButton"), "expected the covered install button to "
                         "refuse a press")
        time.sleep(1)  # time for an install, if one had been started
        self.assertReads(AFTER_INSTALL, "after the refused press")
        self.assertIn(self.act("FinishButton"), ENDED, "expected the finish button to take the press")
        self.assertEqual(0, self.program.exit_code(10), "expected exit code 0 after the finish button")

    def test_what_has_no_action_and_a_hidden_button_refuse(self):
        self.start()
        for role in REFUSING:
            with self.subTest(role=role):
                self.assertEqual(DISP_E_MEMBERNOTFOUND, self.act(role), f"expected {role} to refuse a press")
        time.sleep(1)  # time for an install, if one had been started
        self.assertFalse(self.children()[FINISH_ID]["visible"], "expected the finish button still hidden")
        self.assertFalse(os.path.exists(self.folder), "expected nothing installed")
        self.assertIsNone(self.program.exit_code(0.1), "expected the installer still running")

    def test_a_press_runs_after_the_readers_call_and_nothing_is_pressed_while_a_box_is_up(self):
        self.read_only(self.program_files)
        self.start()
        # Run inside the call, the install would keep the reader waiting until its box was answered.
        self.assertEqual(S_OK, self.act("InstallButton"), "expected the install button to take the press")
        self.session.probe("msgbox", BOX_TITLE, 15)
        for role in ("InstallButton", "CloseButton"):
            with self.subTest(role=role):
                self.assertEqual(DISP_E_MEMBERNOTFOUND, self.act(role), f"expected {role} to refuse a press "
                                 "while the box is up")
        self.read_box()
        self.assertEqual(S_OK, self.act("MinimiseButton"), "expected a press taken again once the box is gone")
        self.assertTrue(poll(lambda: self.session.window()["iconic"], timeout=5), "expected the window minimised")
        self.assertFalse(os.path.exists(self.folder), "expected one install, which Program Files refused")

    def test_a_readers_open_of_the_note_opens_the_download_page_and_keys_stay_as_they_were(self):
        address = configuration()["download_page_address"]
        log = self.session.logging_browser()
        self.start()
        self.assertEqual(S_OK, self.act("NoteLabel"), "expected the note to take the open")
        self.assertTrue(poll(lambda: os.path.exists(log), timeout=10), "expected the download page opened")
        time.sleep(1)  # time for a second opening, if one were coming
        with open(log) as f:
            self.assertEqual([address], f.read().splitlines(), "expected the download page opened once")
        # No control took the focus: Enter and Tab do nothing, Escape closes.
        self.assertEqual(self.window["hwnd"], self.session.window()["focus"], "expected the focus on the window")
        self.session.key(self.window, "Return", "Tab", "Return")
        time.sleep(1)
        self.assertFalse(os.path.exists(self.folder), "expected Enter and Tab to press nothing")
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(10), "expected exit code 0 after Escape")


# What a reader hears of an install, the events that name the installer's elements as a reader fetches them:
# (situation, the arrangement of the test case, the events as (event, element's role, name) in order).
HEARD = [
    ("an install done", lambda case: None,
     [(EVENT_OBJECT_SHOW, "BannerBox"), (EVENT_OBJECT_HIDE, "BannerBox"), (EVENT_OBJECT_SHOW, "FinishButton"),
      (EVENT_SYSTEM_ALERT, "FinishButton")]),
    ("an install that fails", lambda case: case.read_only(case.program_files),
     [(EVENT_OBJECT_SHOW, "BannerBox"), (EVENT_OBJECT_HIDE, "BannerBox"), (EVENT_SYSTEM_ALERT, "box")]),
]


@test_per_row(HEARD, "check_heard")
class EventsTest(InstallTestCase):
    """A reader hears what a person sees: an out-of-context event hook of another process (the probe's events)
    gets the events a reader speaks on, and from each the object it names. Wine raises no show or hide events of
    its own, so those seen here are the installer's."""

    def check_heard(self, row):
        _, arrange, expected = row
        arrange(self)
        self.start()
        hook = self.session.start_program(os.environ["E2E_PROBE"], arguments=["events", WINDOW_CLASS, "30"])
        self.addCleanup(hook.kill)
        self.assertTrue(poll(lambda: "hooked" in hook.output(), timeout=15), "expected the hook set")
        self.session.click(self.window, *INSTALL_CENTRE)
        ids = {control_id(role): role for role in ACCESSIBLE_NAMES}

        def heard():
            events = [json.loads(line) for line in hook.output().splitlines() if line.startswith('{"event"')]
            return [(e["event"], "box" if e["class"] == "#32770" else ids.get(e["id"]), e.get("name"))
                    for e in events if e["event"] in (EVENT_SYSTEM_ALERT, EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE)
                    and e["object"] == OBJID_CLIENT]

        names = dict(ACCESSIBLE_NAMES, box=BOX_TITLE)
        want = [(event, role, names[role]) for event, role in expected]
        self.assertTrue(poll(lambda: len(heard()) >= len(want), timeout=20), f"expected {want}, heard {heard()}")
        time.sleep(1)  # time for events that should not come
        self.assertEqual(want, heard(), "expected the reader to hear these, in this order")


if __name__ == "__main__":
    unittest.main(verbosity=2)
