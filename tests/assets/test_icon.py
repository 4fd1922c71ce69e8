#!/usr/bin/python3
"""Checks assets/icon.ico: its nine images, read with struct from the ICO
directory and from each image's own header (BITMAPINFOHEADER or PNG IHDR),
and a few pixels of each image that show the power symbol.

Run: /usr/bin/python3 tests/assets/test_icon.py   (or python3 -m unittest)
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICO = os.path.join(ROOT, 'assets', 'icon.ico')
GENERATOR = os.path.join(ROOT, 'tools', 'assets', 'draw_icon.py')

PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'

# The directory, in order: (side in pixels, bits per pixel, storage).
EXPECTED_ENTRIES = [
    (256, 8, 'PNG'), (48, 8, 'BMP'), (32, 8, 'BMP'), (16, 8, 'BMP'),
    (256, 32, 'PNG'), (48, 32, 'BMP'), (32, 32, 'BMP'), (24, 32, 'BMP'),
    (16, 32, 'BMP'),
]

# Pixels (x, y from the top-left) that show the symbol at each side: the bar,
# the gap on both sides of the bar, the top edge left of the gap, the left
# side, the bottom edge, the hole inside the square, and the corners.
PROBES = {
    16: dict(opaque=[(7, 4), (8, 8), (3, 1), (1, 8), (14, 8), (8, 13)],
             clear=[(5, 1), (10, 1), (5, 10), (0, 0), (1, 1), (15, 15), (8, 15)]),
    24: dict(opaque=[(11, 5), (11, 1), (4, 3), (2, 12), (20, 12), (11, 21)],
             clear=[(8, 3), (14, 3), (6, 16), (0, 0), (1, 2), (23, 23)]),
    32: dict(opaque=[(15, 6), (16, 1), (6, 3), (3, 16), (28, 16), (16, 27)],
             clear=[(11, 3), (20, 3), (8, 22), (0, 0), (2, 2), (31, 31)]),
    48: dict(opaque=[(24, 10), (8, 7), (6, 25), (41, 25), (24, 42)],
             clear=[(18, 8), (30, 8), (12, 35), (0, 0), (4, 5), (47, 47)]),
    256: dict(opaque=[(128, 60), (40, 43), (35, 136), (220, 136), (128, 229)],
              clear=[(100, 43), (156, 43), (70, 200), (0, 0), (21, 29), (255, 255)]),
}

# Sizes drawn as hand-aligned pixel art: every pixel fully on or fully off.
CRISP_SIDES = (16, 24, 32)


def read_directory(data):
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    entries = []
    for i in range(count):
        w, h, colours, res, planes, bpp, size, offset = struct.unpack_from(
            '<BBBBHHII', data, 6 + 16 * i)
        entries.append(dict(width=w or 256, height=h or 256, colours=colours,
                            reserved=res, planes=planes, bpp=bpp, size=size,
                            offset=offset))
    return (reserved, kind, count), entries


def row_bytes(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def decode_bmp(blob):
    """Returns (side, bpp, pixels) with pixels[y][x] = (r, g, b, opaque/alpha)."""
    (hsize, width, height, planes, bpp, compression, image_size, _, _,
     used, _) = struct.unpack_from('<IiiHHIIiiII', blob, 0)
    side = width
    pos = hsize
    palette = []
    if bpp <= 8:
        n = used or (1 << bpp)
        for i in range(n):
            b, g, r, _ = struct.unpack_from('<BBBB', blob, pos + 4 * i)
            palette.append((r, g, b))
        pos += 4 * n
    xor_stride = row_bytes(side, bpp)
    and_stride = row_bytes(side, 1)
    xor_at, and_at = pos, pos + xor_stride * side
    pixels = []
    for y in range(side):
        src = side - 1 - y  # bottom-up rows
        row = []
        for x in range(side):
            mask_byte = blob[and_at + src * and_stride + (x >> 3)]
            clear = bool(mask_byte & (0x80 >> (x & 7)))
            if bpp == 8:
                r, g, b = palette[blob[xor_at + src * xor_stride + x]]
                a = 0 if clear else 255
            else:
                b, g, r, a = blob[xor_at + src * xor_stride + 4 * x:
                                  xor_at + src * xor_stride + 4 * x + 4]
            row.append((r, g, b, a))
        pixels.append(row)
    return pixels


def png_chunks(blob):
    pos = len(PNG_SIGNATURE)
    while pos < len(blob):
        length, kind = struct.unpack_from('>I4s', blob, pos)
        yield kind, blob[pos + 8:pos + 8 + length]
        pos += 12 + length


def decode_png(blob):
    """Decodes an 8-bit RGBA or 8-bit palette (with tRNS), non-interlaced PNG
    into pixels[y][x] = (r, g, b, a)."""
    ihdr, idat, palette, alphas = None, b'', [], b''
    for kind, body in png_chunks(blob):
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'tRNS':
            alphas = body
        elif kind == b'IDAT':
            idat += body
    width, height, depth, colour, _, _, interlace = ihdr
    assert (depth, interlace) == (8, 0) and colour in (3, 6), ihdr
    raw = zlib.decompress(idat)
    bpp = 4 if colour == 6 else 1
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        if colour == 6:
            rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(width)])
        else:
            rows.append([palette[i] + (alphas[i] if i < len(alphas) else 255,) for i in line])
        prev = line
    return rows


def is_dark_blue(rgb):
    r, g, b = rgb
    return b >= r + 40 and b >= g + 20 and max(r, g, b) <= 0xC0


class IcoFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ICO, 'rb') as f:
            cls.data = f.read()
        cls.header, cls.entries = read_directory(cls.data)

    def image(self, i):
        e = self.entries[i]
        return self.data[e['offset']:e['offset'] + e['size']]

    def expected_images(self):
        """(index, side, bpp, storage) of each expected image that the directory
        holds at its place; a missing or different entry fails its own subtest."""
        for i, (side, bpp, storage) in enumerate(EXPECTED_ENTRIES):
            got = None
            if i < len(self.entries):
                e = self.entries[i]
                got = (e['width'], e['height'], e['bpp'])
            if got != (side, side, bpp):
                with self.subTest(entry=i, side=side, bpp=bpp):
                    self.fail('entry %d (width, height, bpp): expected %r, got %r'
                              % (i, (side, side, bpp), got))
                continue
            yield i, side, bpp, storage

    def test_header(self):
        self.assertEqual(self.header, (0, 1, len(EXPECTED_ENTRIES)),
                         'ICONDIR (reserved, type, count): expected %r, got %r'
                         % ((0, 1, len(EXPECTED_ENTRIES)), self.header))

    def test_directory_entries(self):
        got = [(e['width'], e['height'], e['bpp']) for e in self.entries]
        want = [(s, s, bpp) for s, bpp, _ in EXPECTED_ENTRIES]
        self.assertEqual(got, want, 'directory (width, height, bpp): expected %r, got %r'
                         % (want, got))
        for i, e in enumerate(self.entries):
            with self.subTest(entry=i):
                fields = (e['colours'], e['reserved'], e['planes'])
                self.assertEqual(fields, (0, 0, 1),
                                 'entry %d (bColorCount, bReserved, wPlanes): '
                                 'expected (0, 0, 1), got %r' % (i, fields))

    def test_images_lie_inside_the_file_without_overlap(self):
        end = 6 + 16 * len(self.entries)
        for i, e in enumerate(sorted(self.entries, key=lambda e: e['offset'])):
            with self.subTest(entry=i):
                self.assertGreaterEqual(e['offset'], end,
                                        'image at %d: expected to start at or after %d'
                                        % (e['offset'], end))
                end = e['offset'] + e['size']
        self.assertEqual(end, len(self.data), 'last image end: expected the file size '
                         '%d, got %d' % (len(self.data), end))

    def test_each_image_header(self):
        for i, side, bpp, storage in self.expected_images():
            with self.subTest(entry=i, side=side, bpp=bpp):
                blob = self.image(i)
                if storage == 'PNG':
                    self.assertEqual(blob[:8], PNG_SIGNATURE,
                                     'entry %d: expected a PNG signature, got %r'
                                     % (i, blob[:8]))
                    kind, body = next(png_chunks(blob))
                    w, h, depth, colour = struct.unpack_from('>IIBB', body)
                    got = (kind, w, h, depth, colour)
                    # 8-bit RGBA for 32 bpp, 8-bit palette for 8 bpp
                    want = (b'IHDR', side, side, 8, 6 if bpp == 32 else 3)
                    self.assertEqual(got, want, 'entry %d IHDR (chunk, w, h, depth, '
                                     'colour type): expected %r, got %r' % (i, want, got))
                    continue
                self.assertFalse(blob.startswith(PNG_SIGNATURE),
                                 'entry %d: expected a BMP, got a PNG' % i)
                (hsize, w, h, planes, bits, compression, _, _, _, used,
                 _) = struct.unpack_from('<IiiHHIIiiII', blob, 0)
                got = (hsize, w, h, planes, bits, compression)
                want = (40, side, 2 * side, 1, bpp, 0)
                self.assertEqual(got, want, 'entry %d BITMAPINFOHEADER (size, width, '
                                 'height, planes, bpp, compression): expected %r, got %r'
                                 % (i, want, got))
                colours = (used or 256) if bpp == 8 else used
                want_colours = 256 if bpp == 8 else 0
                self.assertEqual(colours, want_colours, 'entry %d palette size: '
                                 'expected %d, got %d' % (i, want_colours, colours))
                want_len = (40 + 4 * want_colours + row_bytes(side, bpp) * side
                            + row_bytes(side, 1) * side)
                self.assertEqual(len(blob), want_len, 'entry %d length (header, '
                                 'palette, XOR bitmap, AND mask): expected %d, got %d'
                                 % (i, want_len, len(blob)))

    def pixels(self, i):
        blob = self.image(i)
        if blob[:8] == PNG_SIGNATURE:
            return decode_png(blob)
        return decode_bmp(blob)

    def test_each_image_shows_the_power_symbol(self):
        for i, side, bpp, _ in self.expected_images():
            px = self.pixels(i)
            for x, y in PROBES[side]['opaque']:
                with self.subTest(entry=i, side=side, bpp=bpp, pixel=(x, y)):
                    r, g, b, a = px[y][x]
                    self.assertEqual(a, 255, '%d px %d bpp pixel %r: expected opaque, '
                                     'got alpha %d' % (side, bpp, (x, y), a))
                    self.assertTrue(is_dark_blue((r, g, b)), '%d px %d bpp pixel %r: '
                                    'expected dark blue, got #%02x%02x%02x'
                                    % (side, bpp, (x, y), r, g, b))
            for x, y in PROBES[side]['clear']:
                with self.subTest(entry=i, side=side, bpp=bpp, pixel=(x, y)):
                    a = px[y][x][3]
                    self.assertEqual(a, 0, '%d px %d bpp pixel %r: expected '
                                     'transparent, got alpha %d' % (side, bpp, (x, y), a))

    def test_small_sizes_are_crisp_and_agree_across_depths(self):
        masks = {}
        for i, side, bpp, _ in self.expected_images():
            px = self.pixels(i)
            alphas = {p[3] for row in px for p in row}
            if side in CRISP_SIDES:
                with self.subTest(side=side, bpp=bpp):
                    self.assertLessEqual(alphas, {0, 255}, '%d px %d bpp: expected only '
                                         'alpha 0 and 255, got %r'
                                         % (side, bpp, sorted(alphas)))
            # the 8-bpp AND mask is the 32-bpp alpha thresholded at one half
            masks.setdefault(side, {})[bpp] = [[p[3] >= 128 for p in row] for row in px]
        for side, by_bpp in masks.items():
            if 8 in by_bpp and 32 in by_bpp:
                with self.subTest(side=side):
                    diff = sum(a != b for r8, r32 in zip(by_bpp[8], by_bpp[32])
                               for a, b in zip(r8, r32))
                    self.assertEqual(diff, 0, '%d px: expected the 8-bpp mask to match '
                                     'the 32-bpp alpha, got %d pixels apart' % (side, diff))


def have_pil(python):
    return subprocess.run([python, '-c', 'import PIL'], capture_output=True).returncode == 0


PYTHON = '/usr/bin/python3' if os.path.exists('/usr/bin/python3') else sys.executable


@unittest.skipUnless(have_pil(PYTHON), 'the generator needs PIL (python3-pil)')
class GeneratorTest(unittest.TestCase):
    def test_generator_reproduces_the_committed_icon(self):
        with tempfile.TemporaryDirectory() as tmp:
            outs = []
            for n in (1, 2):
                out = os.path.join(tmp, 'icon%d.ico' % n)
                subprocess.run([PYTHON, GENERATOR, '--ico', out, '--preview', ''],
                               check=True, capture_output=True)
                with open(out, 'rb') as f:
                    outs.append(f.read())
        with open(ICO, 'rb') as f:
            committed = f.read()
        self.assertTrue(outs[0] == outs[1], 'two runs of draw_icon.py: expected the '
                        'same bytes, got files that differ')
        self.assertTrue(outs[0] == committed, 'draw_icon.py output: expected the bytes '
                        'of assets/icon.ico (%d bytes), got a different file of %d bytes; '
                        'rerun the generator and commit' % (len(committed), len(outs[0])))


if __name__ == '__main__':
    unittest.main()
