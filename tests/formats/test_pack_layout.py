#!/usr/bin/python3
"""The layout packer refuses what the reader (shell/layout.cpp) would refuse,
so that a bad layout stops the build instead of the installer's start.

Run: PYTHONPATH=. /usr/bin/python3 tests/formats/test_pack_layout.py
"""
import copy
import os
import unittest

from tools.formats import pack_layout

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")


def first_control(windows):
    return windows[0][1][1]


def set_field(key, value, entry=first_control):
    def change(windows):
        entry(windows)[1][key] = value
    return change


def bind(count):
    def change(windows):
        first_control(windows)[2][:] = [(0, f"Handler{i}") for i in range(count)]
    return change


# (what, change to the installer's own layout, words of the refusal)
REFUSED = [
    ("a fifth window", lambda w: w.extend(copy.deepcopy(w[0]) for _ in range(4)), "more than the 4"),
    ("seventeen entries", lambda w: w[0][1].extend(copy.deepcopy(w[0][1][1]) for _ in range(10)), "to 16"),
    ("a window without its own entry", lambda w: w[0][1].clear(), "0 entries"),
    ("a control before the window's own entry", lambda w: w[0][1].reverse(), "comes first"),
    ("a second window entry", lambda w: w[0][1].append(copy.deepcopy(w[0][1][0])), "comes first"),
    ("a control with a window's identifier", set_field("id", "0x0FFFFFFF"), "not a control's"),
    ("the window's entry with a control's identifier", set_field("id", "0x10000000", lambda w: w[0][1][0]),
     "not a window's"),
    ("a negative width", set_field("rect", "0, 0, -1, 10"), "negative"),
    ("a negative height", set_field("rect", "0, 0, 10, -1"), "negative"),
    ("a parent", set_field("parent", "1"), "no kind is a container"),
    ("five bindings", bind(5), "more than the 4"),
    ("an identifier past 32 bits", set_field("id", "0x100000000"), "does not fit"),
    ("a left edge past a signed 32-bit one", set_field("rect", "0x80000000, 0, 1, 1"), "does not fit"),
]


class PackerRefusesWhatTheReaderWould(unittest.TestCase):
    def setUp(self):
        self.windows = pack_layout.parse(os.path.join(ASSETS, "layout.txt"))

    def test_the_installers_layout_packs(self):
        self.assertTrue(pack_layout.pack(self.windows, ASSETS).startswith(pack_layout.MAGIC))

    def test_at_the_limits_it_packs(self):
        self.windows[0][1][1:] = [copy.deepcopy(self.windows[0][1][1]) for _ in range(pack_layout.MAX_ENTRIES - 1)]
        bind(pack_layout.MAX_BINDINGS)(self.windows)
        self.windows += [copy.deepcopy(self.windows[0]) for _ in range(pack_layout.MAX_WINDOWS - 1)]
        pack_layout.pack(self.windows, ASSETS)

    def test_refused(self):
        for what, change, words in REFUSED:
            with self.subTest(what):
                windows = copy.deepcopy(self.windows)
                change(windows)
                with self.assertRaises(pack_layout.LayoutError) as raised:
                    pack_layout.pack(windows, ASSETS)
                self.assertIn(words, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
