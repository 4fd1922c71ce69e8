#!/usr/bin/python3
"""Checks of the ten pictures in assets/ that the installer window is made of.

Plain unittest, standard library only (the BMP files are read with struct):

    /usr/bin/python3 tests/assets/test_pictures.py
    /usr/bin/python3 -m unittest discover -s tests/assets -p 'test_*.py'

The pictures are made by tools/assets/draw_artwork.py; rerun it after changing the
artwork.
"""

import os
import struct
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")

WINDOW_W, WINDOW_H = 500, 364

# file -> (width, height), as the window and its buttons need them; the expected values on purpose, not
# read from the layout
PICTURES = {
    "background.bmp": (500, 364),
    "banner.bmp": (500, 112),
    "install_normal.bmp": (283, 131),
    "install_over.bmp": (283, 131),
    "close_normal.bmp": (34, 36),
    "close_over.bmp": (34, 36),
    "minimise_normal.bmp": (33, 30),
    "minimise_over.bmp": (33, 30),
    "finish_normal.bmp": (283, 122),
    "finish_over.bmp": (283, 122),
}

# button -> (left, top, width, height) of its rectangle in the window
BUTTON_RECTS = {
    "install": (115, 219, 283, 125),
    "close": (465, 1, 34, 32),
    "minimise": (432, 0, 33, 30),
    "finish": (118, 219, 279, 117),
}

# buttons whose normal picture must repeat the background beneath them
INVISIBLE_UNTIL_HOVERED = ("install", "close", "minimise")

FILE_HEADER = struct.Struct("<2sIHHI")          # bfType bfSize res1 res2 bfOffBits
INFO_HEADER = struct.Struct("<IiiHHIIiiII")     # BITMAPINFOHEADER


class Bmp:
    """A parsed 24-bit BMP file; pixel(x, y) counts y from the top."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.raw = f.read()
        self.name = os.path.basename(path)
        (self.signature, self.file_size, _, _, self.offset) = FILE_HEADER.unpack_from(self.raw, 0)
        (self.header_size, self.width, self.height, self.planes, self.bpp, self.compression,
         self.image_size, _, _, self.colours_used, _) = INFO_HEADER.unpack_from(self.raw, FILE_HEADER.size)
        self.stride = (abs(self.width) * 3 + 3) & ~3

    def pixel(self, x, y):
        row = self.height - 1 - y if self.height > 0 else y
        i = self.offset + row * self.stride + 3 * x
        b, g, r = self.raw[i:i + 3]
        return (r, g, b)


_CACHE = {}


def load(name):
    if name not in _CACHE:
        _CACHE[name] = Bmp(os.path.join(ASSETS, name))
    return _CACHE[name]


def visible_part(button):
    """Picture pixels (px, py) that lie inside the button's rectangle and the window."""
    left, top, w, h = BUTTON_RECTS[button]
    pic_w, pic_h = PICTURES[button + "_normal.bmp"]
    for py in range(min(h, pic_h)):
        for px in range(min(w, pic_w)):
            wx, wy = left + px, top + py
            if 0 <= wx < WINDOW_W and 0 <= wy < WINDOW_H:
                yield px, py, wx, wy


class PictureFilesTest(unittest.TestCase):

    def test_every_picture_is_a_24_bit_uncompressed_bottom_up_bmp_of_its_size(self):
        for name, (want_w, want_h) in sorted(PICTURES.items()):
            with self.subTest(picture=name):
                path = os.path.join(ASSETS, name)
                self.assertTrue(os.path.isfile(path), "%s: expected the file %s, found none" % (name, path))
                bmp = load(name)
                stride = (want_w * 3 + 3) & ~3
                checks = [
                    ("signature", b"BM", bmp.signature),
                    ("info header size (BITMAPINFOHEADER)", 40, bmp.header_size),
                    ("width", want_w, bmp.width),
                    ("height (positive: bottom-up rows)", want_h, bmp.height),
                    ("planes", 1, bmp.planes),
                    ("bits per pixel", 24, bmp.bpp),
                    ("compression (BI_RGB)", 0, bmp.compression),
                    ("colours used (no palette)", 0, bmp.colours_used),
                    ("bfSize against the file's length", len(bmp.raw), bmp.file_size),
                    ("pixel data offset", 14 + 40, bmp.offset),
                    ("file length = offset + %d rows of %d bytes" % (want_h, stride),
                     bmp.offset + stride * want_h, len(bmp.raw)),
                ]
                for what, expected, got in checks:
                    self.assertEqual(expected, got, "%s: %s: expected %r, got %r" % (name, what, expected, got))
                self.assertIn(bmp.image_size, (0, stride * want_h),
                              "%s: biSizeImage: expected 0 or %d, got %d" % (name, stride * want_h, bmp.image_size))


class ButtonPicturesTest(unittest.TestCase):

    def test_normal_pictures_repeat_the_background_beneath_them(self):
        background = load("background.bmp")
        for button in INVISIBLE_UNTIL_HOVERED:
            name = button + "_normal.bmp"
            with self.subTest(picture=name):
                picture = load(name)
                wrong = []
                for px, py, wx, wy in visible_part(button):
                    want, got = background.pixel(wx, wy), picture.pixel(px, py)
                    if want != got:
                        wrong.append((px, py, wx, wy, want, got))
                if wrong:
                    px, py, wx, wy, want, got = wrong[0]
                    self.fail("%s: expected every pixel inside the button rectangle %r to equal the "
                              "background under it; %d differ, the first at picture (%d, %d) = window "
                              "(%d, %d): expected RGB %r from background.bmp, got %r"
                              % (name, BUTTON_RECTS[button], len(wrong), px, py, wx, wy, want, got))

    def test_finish_normal_picture_differs_from_the_background_beneath_it(self):
        background, picture = load("background.bmp"), load("finish_normal.bmp")
        differing = sum(1 for px, py, wx, wy in visible_part("finish")
                        if background.pixel(wx, wy) != picture.pixel(px, py))
        self.assertGreater(differing, 0, "finish_normal.bmp: expected its caption to differ from the "
                           "background under button rectangle %r, got 0 differing pixels"
                           % (BUTTON_RECTS["finish"],))

    def test_mouse_over_pictures_differ_from_normal_inside_the_button(self):
        for button in BUTTON_RECTS:
            with self.subTest(button=button):
                normal, over = load(button + "_normal.bmp"), load(button + "_over.bmp")
                differing = sum(1 for px, py, _, _ in visible_part(button)
                                if normal.pixel(px, py) != over.pixel(px, py))
                self.assertGreater(differing, 0, "%s_over.bmp: expected it to differ from %s_normal.bmp "
                                   "inside the button rectangle %r, got 0 differing pixels"
                                   % (button, button, BUTTON_RECTS[button]))

    def test_mouse_over_changes_lie_inside_the_shown_part_of_the_button(self):
        # a glow or glyph drawn into the clipped margin of a picture would be cut off on screen
        for button in BUTTON_RECTS:
            with self.subTest(button=button):
                normal, over = load(button + "_normal.bmp"), load(button + "_over.bmp")
                shown = {(px, py) for px, py, _, _ in visible_part(button)}
                pic_w, pic_h = PICTURES[button + "_normal.bmp"]
                outside = [(px, py) for py in range(pic_h) for px in range(pic_w)
                           if (px, py) not in shown and normal.pixel(px, py) != over.pixel(px, py)]
                self.assertEqual([], outside[:5], "%s_over.bmp: expected no change outside the shown part "
                                 "of the button (rectangle %r), got %d changed pixels, the first listed"
                                 % (button, BUTTON_RECTS[button], len(outside)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
