#!/usr/bin/python3
"""A distributor's own payload and host, by the installer that ctest
other_payload_tree built: the first install of test_install.py, the executable
byte for byte that tree's PAYLOAD_FILE, and a press on the note, which opens
the page on that tree's host; both take what they expect from its
configuration."""
import unittest

import test_controls
import test_install
from tools.testing.places import InstallTestCase


# Taken from their classes, which stay out of this module, or all their tests would run here.
WALK = test_install.InstallTest.test_first_install_puts_everything_in_place_and_the_finish_button_ends_it
PRESS = test_controls.NoteTest.test_a_press_anywhere_on_the_visible_note_opens_the_page_once


class OtherPayloadInstallTest(InstallTestCase):
    test_first_install = WALK


class OtherHostNoteTest(test_controls.NoteCase):
    test_a_press_opens_the_other_host = PRESS


if __name__ == "__main__":
    unittest.main()
