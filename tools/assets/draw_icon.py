#!/usr/bin/python3
"""Draws the program icon: assets/icon.ico, and its labelled preview docs/icon.png.

The icon is a dark-blue power symbol: a square outline with rounded corners,
open at the top, with a vertical bar standing in the gap.

The ICO holds nine images, in this order:
    256, 48, 32, 16 px square at 8 bits per pixel (palettised BMP + AND mask)
    256, 48, 32, 24, 16 px square at 32 bits per pixel with alpha
The two 256-px images are stored PNG-compressed (the standard Vista+ form):
the 32-bpp one as 8-bit RGBA, the 8-bpp one as 8-bit palette with index 0
transparent; every other image is an uncompressed BMP (BITMAPINFOHEADER with
doubled height, XOR bitmap, 1-bpp AND mask).

PIL only draws the pictures; the ICO container is written here with `struct`
because PIL's ICO writer cannot make 8-bpp entries.  Sizes 16, 24 and 32 are
hand-aligned pixel art (no partial pixels); 48 and 256 are drawn 16x larger
and box-filtered down, so their straight edges, which lie on whole pixels,
stay crisp while the rounded parts are anti-aliased.

The output is byte-identical on every run (no time stamps, fixed order).

Usage: /usr/bin/python3 tools/assets/draw_icon.py [--ico PATH] [--preview PATH]
"""
import argparse
import io
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (size, bits per pixel, stored as PNG) in directory order.
ENTRIES = [
    (256, 8, True), (48, 8, False), (32, 8, False), (16, 8, False),
    (256, 32, True), (48, 32, False), (32, 32, False), (24, 32, False),
    (16, 32, False),
]

# Dark blue, a little lighter at the top of the symbol than at the bottom.
TOP_COLOUR = (0x1F, 0x4E, 0xA3)
BOTTOM_COLOUR = (0x0B, 0x25, 0x5E)
GRADIENT_STEPS = 32  # shades of the gradient; keeps the 8-bpp palette small

# ---------------------------------------------------------------- geometry --

# Hand-aligned pixel art for the small sizes.  All numbers are pixel indices,
# inclusive.  'box' is the square's outer edge, 'stroke' its line width,
# 'gap' the columns cut out of its top edge and 'bar' the bar's columns and
# rows.  'radius' is the outer corner radius in pixels (about 0.17 of the side,
# as at the large sizes): a pixel of the outline is kept when its centre lies
# inside that rounded corner, so the corners are whole pixels too.
PIXEL_ART = {
    16: dict(box=(1, 1, 14, 14), stroke=2, gap=(5, 10), bar=(7, 8, 0, 8),
             radius=2.75),
    24: dict(box=(1, 2, 21, 22), stroke=3, gap=(7, 15), bar=(10, 12, 1, 12),
             radius=4.1),
    32: dict(box=(2, 2, 29, 29), stroke=4, gap=(10, 21), bar=(14, 17, 1, 16),
             radius=5.5),
}

# Continuous geometry for the large sizes, in pixels of that size: the
# square's outer edge, line width, outer corner radius, the clearance between
# the bar and the ends of the top edge, and the bar's top and bottom.  The bar
# and the two ends of the top edge have round caps.  Every straight edge lies
# on a whole pixel (the bar is centred on the middle of the side and its width
# is even), so only the curves are anti-aliased.
LARGE = {
    256: dict(left=20, top=28, right=236, bottom=244, stroke=30, radius=44,
              clearance=26, bar_top=8, bar_bottom=140),
    48: dict(left=4, top=5, right=44, bottom=45, stroke=6, radius=8,
             clearance=5, bar_top=1, bar_bottom=26),
}
SUPERSAMPLE = 16


def pixel_art_mask(size):
    """Binary coverage (0 or 255) of the hand-aligned symbol, as a list of rows."""
    p = PIXEL_ART[size]
    x0, y0, x1, y1 = p['box']
    s = p['stroke']
    on = [[False] * size for _ in range(size)]
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            inside = x0 + s <= x <= x1 - s and y0 + s <= y <= y1 - s
            on[y][x] = not inside
    g0, g1 = p['gap']
    for y in range(y0, y0 + s):
        for x in range(g0, g1 + 1):
            on[y][x] = False
    # round the outer corners: clear the pixels whose centres lie outside
    # the corner circle
    r = p['radius']
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            # distance of the pixel centre from the nearest corner's circle centre
            dx = max(x0 + r - (x + 0.5), (x + 0.5) - (x1 + 1 - r), 0)
            dy = max(y0 + r - (y + 0.5), (y + 0.5) - (y1 + 1 - r), 0)
            if dx * dx + dy * dy > r * r:
                on[y][x] = False
    bx0, bx1, by0, by1 = p['bar']
    for y in range(by0, by1 + 1):
        for x in range(bx0, bx1 + 1):
            on[y][x] = True
    img = Image.new('L', (size, size), 0)
    img.putdata([255 if v else 0 for row in on for v in row])
    return img


def large_mask(size):
    """Anti-aliased coverage of the symbol, drawn SUPERSAMPLE times larger."""
    g = {name: value * SUPERSAMPLE for name, value in LARGE[size].items()}
    big = size * SUPERSAMPLE
    img = Image.new('L', (big, big), 0)
    d = ImageDraw.Draw(img)
    w = g['stroke']
    cx = big / 2.0
    # square outline: outer rounded square minus inner rounded square
    d.rounded_rectangle((g['left'], g['top'], g['right'] - 1, g['bottom'] - 1),
                        radius=g['radius'], fill=255)
    d.rounded_rectangle((g['left'] + w, g['top'] + w,
                         g['right'] - w - 1, g['bottom'] - w - 1),
                        radius=max(g['radius'] - w, 0), fill=0)
    # the gap in the top edge, with round caps on both ends of the edge
    half_gap = w / 2.0 + g['clearance'] + w / 2.0  # bar half + clearance + cap
    d.rectangle((cx - half_gap, g['top'], cx + half_gap - 1, g['top'] + w),
                fill=0)
    cap_y = g['top'] + w / 2.0
    for cap_x in (cx - half_gap, cx + half_gap):
        d.ellipse((cap_x - w / 2.0, cap_y - w / 2.0,
                   cap_x + w / 2.0 - 1, cap_y + w / 2.0 - 1), fill=255)
    # the bar: a capsule standing in the gap
    d.rounded_rectangle((cx - w / 2.0, g['bar_top'],
                         cx + w / 2.0 - 1, g['bar_bottom'] - 1),
                        radius=w / 2.0, fill=255)
    return img.resize((size, size), Image.BOX)


def coverage(size):
    return pixel_art_mask(size) if size in PIXEL_ART else large_mask(size)


def shade(index):
    t = index / (GRADIENT_STEPS - 1)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP_COLOUR, BOTTOM_COLOUR))


def shade_index_of_row(size, y):
    """Which gradient shade row y gets: the gradient spans the whole side."""
    return min(GRADIENT_STEPS - 1, (y * GRADIENT_STEPS) // size)


def rgba_image(size):
    """The symbol as an RGBA picture (straight alpha)."""
    mask = coverage(size)
    rgba = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    alpha = mask.load()
    px = rgba.load()
    for y in range(size):
        r, g, b = shade(shade_index_of_row(size, y))
        for x in range(size):
            a = alpha[x, y]
            if a:
                px[x, y] = (r, g, b, a)
    return rgba


# ------------------------------------------------------------ ICO encoding --

# 8-bpp palette: index 0 is black (the colour under every transparent pixel),
# indices 1..GRADIENT_STEPS the gradient shades, the rest black.
PALETTE = [(0, 0, 0)] + [shade(i) for i in range(GRADIENT_STEPS)]
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))


def row_bytes(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def and_mask(size, opaque):
    """1-bpp AND mask, bottom-up: bit 1 where the pixel is transparent."""
    stride = row_bytes(size, 1)
    out = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if not opaque(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def bitmapinfoheader(size, bpp, image_bytes, colours):
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0,
                       image_bytes, 0, 0, colours, 0)


def palette_indices(rgba):
    """Rows top-down of palette indices: the row's shade where opaque (alpha
    thresholded at one half), 0 where transparent."""
    size = rgba.width
    px = rgba.load()
    return [[1 + shade_index_of_row(size, y) if px[x, y][3] >= 128 else 0 for x in range(size)]
            for y in range(size)]


def encode_bmp8(rgba):
    """Palettised image: alpha thresholded at one half into the AND mask."""
    size = rgba.width
    rows = palette_indices(rgba)
    stride = row_bytes(size, 8)
    xor = b''.join(bytes(row) + bytes(stride - size) for row in reversed(rows))
    mask = and_mask(size, lambda x, y: rows[y][x] != 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    header = bitmapinfoheader(size, 8, len(xor) + len(mask), 256)
    return header + palette + xor + mask


def encode_bmp32(rgba):
    """BGRA image with straight alpha, plus an AND mask of the fully clear pixels."""
    size = rgba.width
    px = rgba.load()
    xor = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
    mask = and_mask(size, lambda x, y: px[x, y][3] != 0)
    header = bitmapinfoheader(size, 32, len(xor) + len(mask), 0)
    return header + bytes(xor) + mask


def encode_png(rgba, bpp):
    """8-bit RGBA for 32 bpp; for 8 bpp the palette, index 0 transparent."""
    buf = io.BytesIO()
    if bpp == 32:
        rgba.save(buf, format='PNG', compress_level=9)
    else:
        image = Image.new('P', rgba.size)
        image.putdata([i for row in palette_indices(rgba) for i in row])
        image.putpalette([c for colour in PALETTE for c in colour])
        image.save(buf, format='PNG', compress_level=9, transparency=0)
    return buf.getvalue()


def build_ico():
    """Returns the ICO file's bytes and the RGBA pictures, in directory order."""
    images, pictures = [], []
    cache = {}
    for size, bpp, png in ENTRIES:
        if size not in cache:
            cache[size] = rgba_image(size)
        rgba = cache[size]
        if png:
            data = encode_png(rgba, bpp)
        elif bpp == 8:
            data = encode_bmp8(rgba)
        else:
            data = encode_bmp32(rgba)
        images.append((size, bpp, data))
        pictures.append(rgba)
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        side = 0 if size >= 256 else size
        # bColorCount is 0 for 8 bpp and up (256 or more colours)
        out += struct.pack('<BBBBHHII', side, side, 0, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return bytes(out), pictures


# ---------------------------------------------------------------- preview --

def load_font(px):
    for path in ('/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc',
                 '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'):
        if os.path.exists(path):
            return ImageFont.truetype(path, px)
    return ImageFont.load_default()


def decode_entries(ico_path):
    """Decodes every image of the written file independently with PIL, in the
    file's directory order (PIL keeps its own, sorted, list of entries)."""
    from PIL import IcoImagePlugin
    with open(ico_path, 'rb') as f:
        raw = f.read()
        f.seek(0)
        ico = IcoImagePlugin.IcoFile(f)
        count = struct.unpack_from('<H', raw, 4)[0]
        offsets = [struct.unpack_from('<I', raw, 6 + 16 * i + 12)[0]
                   for i in range(count)]
        by_offset = {e['offset']: i for i, e in enumerate(ico.entry)}
        return [ico.frame(by_offset[o]).convert('RGBA') for o in offsets]


def checker(w, h, cell=8):
    img = Image.new('RGB', (w, h), (255, 255, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            if (x // cell + y // cell) % 2:
                d.rectangle((x, y, x + cell - 1, y + cell - 1), fill=(204, 204, 204))
    return img


def draw_preview(ico_path, out_path):
    frames = decode_entries(ico_path)
    title_font, label_font = load_font(20), load_font(14)
    backgrounds = [('light', (255, 255, 255)), ('dark', (32, 32, 36)),
                   ('checker (transparent)', None)]
    pad, cell, strip = 16, 256 + 16, 60
    width = pad + 5 * (cell + pad)
    block_h = 2 * (cell + strip)
    height = 56 + len(backgrounds) * (24 + block_h + 8)
    sheet = Image.new('RGB', (width, height), (240, 240, 240))
    d = ImageDraw.Draw(sheet)
    d.text((pad, 16), 'assets/icon.ico: its nine images, each decoded from the '
           'file; small sizes magnified by a whole factor, with a 1:1 copy '
           'beside the label', fill=(0, 0, 0), font=title_font)
    y = 56
    for bg_name, bg in backgrounds:
        d.text((pad, y), 'background: ' + bg_name, fill=(0, 0, 0), font=label_font)
        y += 24
        for n, ((size, bpp, png), frame) in enumerate(zip(ENTRIES, frames)):
            row, col = (0, n) if n < 4 else (1, n - 4)
            x0 = pad + col * (cell + pad)
            y0 = y + row * (cell + strip)

            def tile(w, h):
                return checker(w, h) if bg is None else Image.new('RGB', (w, h), bg)

            big_tile = tile(cell, cell)
            scale = 256 // size
            big = frame.resize((size * scale, size * scale), Image.NEAREST)
            at = (cell - big.width) // 2
            big_tile.paste(big, (at, at), big)
            sheet.paste(big_tile, (x0, y0))
            label = '%d x %d, %d bpp, %s' % (size, size, bpp, 'PNG' if png else 'BMP')
            if scale > 1:
                label += ', x%d' % scale
                small = tile(size + 4, size + 4)
                small.paste(frame, (2, 2), frame)
                sheet.paste(small, (x0 + cell - size - 4, y0 + cell + 4))
            d.text((x0, y0 + cell + 6), label, fill=(0, 0, 0), font=label_font)
        y += block_h + 8
    sheet.save(out_path, format='PNG', compress_level=9)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--ico', default=os.path.join(ROOT, 'assets', 'icon.ico'))
    ap.add_argument('--preview', default=os.path.join(ROOT, 'docs', 'icon.png'),
                    help="labelled preview PNG; '' to skip")
    ap.add_argument('--ascii', action='store_true',
                    help='print the hand-aligned small sizes as text and stop')
    args = ap.parse_args(argv)
    if args.ascii:
        for size in sorted(PIXEL_ART):
            print(size)
            m = pixel_art_mask(size).load()
            for y in range(size):
                print(''.join('#' if m[x, y] else '.' for x in range(size)))
        return 0
    data, _ = build_ico()
    os.makedirs(os.path.dirname(args.ico) or '.', exist_ok=True)
    with open(args.ico, 'wb') as f:
        f.write(data)
    print('wrote %s (%d bytes)' % (args.ico, len(data)))
    if args.preview:
        os.makedirs(os.path.dirname(args.preview) or '.', exist_ok=True)
        draw_preview(args.ico, args.preview)
        print('wrote %s' % args.preview)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
