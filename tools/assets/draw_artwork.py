#!/usr/bin/python3
"""Draws the ten pictures that the installer embeds.

Run:  PYTHONPATH=. /usr/bin/python3 -m tools.assets.draw_artwork

Needs Debian's python3-pil and fonts-wqy-zenhei.  Rewrites the ten pictures
that assets/layout.txt names (MainWindow's background, the installing banner
of 图片框1, the normal and mouse-over pictures of the four buttons 图形按钮1
to 4) as 24-bit uncompressed BMP files (BITMAPINFOHEADER, BI_RGB, bottom-up
rows), and docs/artwork.png, a labelled contact sheet of all ten.
The output is byte-identical on every run: nothing random, no time stamps.

How the button pictures are made: the whole 500 x 364 window is rendered once
per state (normal, install/finish face lit, close glyph red, minimise glyph
blue, finish caption) and each button picture is cropped from the rendering
of its state at the button's place in assets/layout.txt, at the size of its
pictures.  So the normal pictures of install, close and minimise repeat the
background exactly, and the finish face lies exactly on the install face
beneath it.

Smooth shapes (logo, rounded faces, the cross) are drawn as coverage masks at
4x and reduced with a box filter; text is drawn at 1x with FreeType's
anti-aliasing at whole-pixel origins, and 1-pixel lines are drawn at 1x, so
glyphs and lines stay on the pixel grid.
"""

import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from tools.formats.pack_layout import parse, places

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
DOCS = os.path.join(ROOT, "docs")
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

# Each entry of the layout by its role: its rectangle and the files it names.
LAYOUT = places(parse(os.path.join(ASSETS, "layout.txt")))
W, H = LAYOUT["MainWindow"]["rect"][2:]   # MainWindow client area = background picture
SS = 4                   # supersampling factor for shapes

# The size of each button's pictures, by the button's role.
PICTURE_SIZES = {
    "InstallButton": (283, 131),
    "CloseButton": (34, 36),
    "MinimiseButton": (33, 30),
    "FinishButton": (283, 122),
}

# ---------------------------------------------------------------- palette
GROUND_LIGHT = (64, 88, 128)     # slate blue, top left
GROUND_MID = (34, 50, 80)
GROUND_DARK = (14, 22, 40)       # navy, bottom
FRAME = (0, 0, 0)
LOGO_GREEN = (104, 190, 64)
LOGO_ORANGE = (247, 148, 29)
LOGO_RED = (228, 58, 50)
LOGO_BLUE_TOP = (170, 222, 255)
LOGO_BLUE_BOTTOM = (92, 172, 238)
NAME_GREY = (222, 226, 232)
VERSION_GREY = (176, 186, 200)
BADGE_RED = (214, 44, 38)
SLOGAN_GREY = (160, 170, 186)
SLOGAN_RED = (236, 64, 52)
FACE_TOP = (40, 88, 166)
FACE_BOTTOM = (18, 48, 112)
FACE_EDGE = (70, 120, 194)
CAPTION_GREY = (214, 220, 230)
CAPTION_WHITE = (255, 255, 255)
GLYPH_GREY = (168, 178, 194)
SEPARATOR_GREY = (112, 126, 148)
CLOSE_RED = (240, 62, 54)
MINIMISE_BLUE = (52, 160, 255)
NOTE_WHITE = (255, 255, 255)
NOTE_RED = (240, 60, 52)
BANNER_TOP = (40, 62, 104)
BANNER_BOTTOM = (16, 28, 56)
BANNER_TEXT = (242, 245, 250)

# Install face: centred in the part of 图形按钮1 that 图形按钮4 covers
# (columns 118..396, rows 219..335); its glow (about 10 px) and shadow stay
# inside both buttons, so the lit pictures are never clipped.
FACE = (146, 238, 368, 318)     # left, top, right (exclusive), bottom (exclusive)
FACE_RADIUS = 12

# 4x4 Bayer matrix for ordered dithering of the gradients.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def font(size):
    return ImageFont.truetype(FONT_FILE, size, index=0)


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp01(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


def dithered(value, x, y):
    v = int(value + (BAYER[y & 3][x & 3] + 0.5) / 16.0)
    return 0 if v < 0 else 255 if v > 255 else v


def gradient_image(size, colour_at):
    """An RGB image whose pixel (x, y) is colour_at(x, y), ordered-dithered."""
    w, h = size
    data = []
    for y in range(h):
        for x in range(w):
            r, g, b = colour_at(x, y)
            data.append((dithered(r, x, y), dithered(g, x, y), dithered(b, x, y)))
    img = Image.new("RGB", size)
    img.putdata(data)
    return img


def vertical_gradient(size, top, bottom):
    w, h = size
    return gradient_image(size, lambda x, y: lerp(top, bottom, y / max(1, h - 1)))


def solid(colour, size=(W, H)):
    return Image.new("RGB", size, colour)


def mask_4x(draw_fn, size=(W, H)):
    """Coverage mask drawn by draw_fn(ImageDraw, scale) at 4x, reduced to 1x."""
    big = Image.new("L", (size[0] * SS, size[1] * SS), 0)
    draw_fn(ImageDraw.Draw(big), SS)
    return big.reduce(SS)


def mask_1x(draw_fn, size=(W, H)):
    m = Image.new("L", size, 0)
    draw_fn(ImageDraw.Draw(m))
    return m


def scale_mask(mask, factor):
    return mask.point(lambda v: int(v * factor + 0.5))


def paint(img, colour_or_image, mask):
    src = colour_or_image if isinstance(colour_or_image, Image.Image) else solid(colour_or_image, img.size)
    img.paste(src, (0, 0), mask)


def text_runs(img, origin, runs, size, stroke=0):
    """Draws consecutive (text, colour) runs on one line.

    origin is the whole-pixel top-left of the text's layout box; each run
    starts at the rounded end of the previous one, so glyphs keep whole-pixel
    origins.  Returns the x after the last run."""
    f = font(size)
    x, y = origin
    for text, colour in runs:
        m = mask_1x(lambda d: d.text((x, y), text, font=f, fill=255,
                                     stroke_width=stroke, stroke_fill=255), img.size)
        paint(img, colour, m)
        x += int(round(f.getlength(text)))
    return x


def ink_box(text, size, stroke=0):
    """(left, top, right, bottom) of the ink of text drawn at (0, 0)."""
    return font(size).getbbox(text, stroke_width=stroke)


# ---------------------------------------------------------------- background
def ground():
    """Dark slate-blue ground: lighter at the top left, darker at the bottom."""
    def colour_at(x, y):
        u = x / (W - 1)
        v = y / (H - 1)
        t = clamp01(0.78 * v + 0.30 * u - 0.04)
        t = t * t * (3 - 2 * t)                    # smoothstep
        c = lerp(GROUND_LIGHT, GROUND_MID, clamp01(t * 1.6)) if t < 0.625 else \
            lerp(GROUND_MID, GROUND_DARK, clamp01((t - 0.625) / 0.375))
        # a soft light from the top left
        dx, dy = (x - 90) / 360.0, (y - 70) / 260.0
        glow = clamp01(1.0 - (dx * dx + dy * dy) ** 0.5)
        glow = glow * glow * 14.0
        return (c[0] + glow, c[1] + glow * 1.05, c[2] + glow * 1.25)
    return gradient_image((W, H), colour_at)


LOGO_C = (104, 114)      # ring centre
RING_OUT = 50.0
RING_IN = 37.0


def draw_logo(img):
    cx, cy = LOGO_C
    # soft shadow under the ring
    shadow = mask_4x(lambda d, s: d.ellipse(
        [(cx - RING_OUT) * s, (cy - RING_OUT + 3) * s, (cx + RING_OUT) * s, (cy + RING_OUT + 3) * s], fill=255))
    shadow = scale_mask(shadow.filter(ImageFilter.GaussianBlur(4)), 0.45)
    paint(img, (6, 10, 20), shadow)

    # three thick arcs; PIL angles run clockwise from 3 o'clock
    arcs = [(LOGO_GREEN, 138, 250), (LOGO_ORANGE, 258, 370), (LOGO_RED, 18, 130)]
    for colour, a0, a1 in arcs:
        def ring(d, s, a0=a0, a1=a1):
            r = RING_OUT * s
            d.arc([cx * s - r, cy * s - r, cx * s + r, cy * s + r], a0, a1,
                  fill=255, width=int((RING_OUT - RING_IN) * s))
        m = mask_4x(ring)
        # shade each arc: lighter on its outer rim, a touch darker inside
        light = tuple(min(255, int(c * 1.18 + 18)) for c in colour)
        dark = tuple(int(c * 0.80) for c in colour)
        box = (int(cx - RING_OUT) - 1, int(cy - RING_OUT) - 1, int(cx + RING_OUT) + 2, int(cy + RING_OUT) + 2)

        def shade(x, y, colour=colour, light=light, dark=dark):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            t = clamp01((d - RING_IN) / (RING_OUT - RING_IN))
            top = clamp01(0.5 - (y - cy) / (2 * RING_OUT))          # 1 at the top
            base = lerp(dark, colour, clamp01(t * 2.0)) if t < 0.5 else lerp(colour, light, (t - 0.5) * 2.0)
            return lerp(base, light, 0.25 * top)
        layer = solid((0, 0, 0))
        layer.paste(gradient_image((box[2] - box[0], box[3] - box[1]),
                                   lambda x, y: shade(x + box[0], y + box[1])), box[:2])
        paint(img, layer, m)

    # the stylised initial V: two slanted strokes, the right one taller and
    # ending in a pointed swash, light blue with a vertical gradient
    def vee(d, s):
        p = [(-24, -20), (-12.5, -20), (-0.5, 10), (13.5, -26), (26, -26),
             (4.5, 23), (-5.5, 23)]
        k = 0.9
        d.polygon([((cx + k * x) * s, (cy + 1 + k * y) * s) for x, y in p], fill=255)
    m = mask_4x(vee)
    grad = solid((0, 0, 0))
    top, bottom = int(cy - 27), int(cy + 24)
    grad.paste(vertical_gradient((60, bottom - top), LOGO_BLUE_TOP, LOGO_BLUE_BOTTOM), (cx - 30, top))
    shadow = scale_mask(m.filter(ImageFilter.GaussianBlur(2)), 0.55)
    img.paste(solid((8, 14, 30)), (1, 2), shadow)
    paint(img, grad, m)


NAME_SIZE = 44
NAME_ORIGIN = (172, 74)    # top-left of the layout box of "Velkorin"


def draw_name(img):
    x, y = NAME_ORIGIN
    f = font(NAME_SIZE)
    name_end = x + int(round(f.getlength("Velkorin")))
    # soft drop shadow
    sh = mask_1x(lambda d: d.text((x + 1, y + 2), "Velkorin v7.5", font=f, fill=255, stroke_width=1, stroke_fill=255))
    paint(img, (8, 12, 24), scale_mask(sh.filter(ImageFilter.GaussianBlur(1.5)), 0.7))
    text_runs(img, (x, y), [("Velkorin", NAME_GREY)], NAME_SIZE, stroke=1)
    text_runs(img, (name_end + 12, y), [("v7.5", VERSION_GREY)], NAME_SIZE, stroke=0)

    # the edition badge above the right end of the name
    bw, bh = 46, 18
    name_ink = ink_box("Velkorin", NAME_SIZE, 1)
    bx1 = x + name_ink[2] + 2
    bx0 = bx1 - bw
    by1 = y + name_ink[1] - 4
    by0 = by1 - bh
    m = mask_4x(lambda d, s: d.rounded_rectangle([bx0 * s, by0 * s, bx1 * s - 1, by1 * s - 1], radius=4 * s, fill=255))
    paint(img, BADGE_RED, m)
    hi = mask_4x(lambda d, s: d.rounded_rectangle([bx0 * s, by0 * s, bx1 * s - 1, (by0 + bh // 2) * s], radius=4 * s, fill=255))
    paint(img, (240, 92, 80), scale_mask(hi, 0.35))
    label = "专业版"
    lb = ink_box(label, 13)
    lx = bx0 + (bw - (lb[2] - lb[0])) // 2 - lb[0]
    ly = by0 + (bh - (lb[3] - lb[1])) // 2 - lb[1]
    text_runs(img, (lx, ly), [(label, (255, 255, 255))], 13)


SLOGAN_SIZE = 21


def draw_slogan(img):
    x = NAME_ORIGIN[0] + 3
    y = 134
    runs = [("让电脑关机充满", SLOGAN_GREY), ("快", SLOGAN_RED), ("感！", SLOGAN_GREY)]
    text_runs(img, (x, y), runs, SLOGAN_SIZE)


NOTE_SIZE = 13


def draw_note(img):
    # the ink of the 13-px glyphs spans rows 2..14 of the layout box: rows 349..361
    text_runs(img, (148, 347), [("如果无法运行，请您安装", NOTE_WHITE),
                                ("Microsoft .NET Framework4.0", NOTE_RED)], NOTE_SIZE)


def draw_frame(img):
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, W - 1, H - 1], outline=FRAME)


def separator(img, x, y0, y1, colour):
    """A 1-px vertical line at column x, rows y0..y1, fading out at both ends."""
    px = img.load()
    n = y1 - y0
    for y in range(y0, y1 + 1):
        t = (y - y0) / n
        a = clamp01(min(t, 1 - t) * 5.0)
        bg = px[x, y]
        px[x, y] = tuple(int(round(bg[i] + (colour[i] - bg[i]) * a)) for i in range(3))


def draw_minimise(img, colour):
    separator(img, 432, 7, 24, colour if colour != GLYPH_GREY else SEPARATOR_GREY)
    d = ImageDraw.Draw(img)
    d.rectangle([443, 16, 454, 17], fill=colour)     # 12 x 2 dash, on the grid


def draw_close(img, colour):
    sep = colour if colour != GLYPH_GREY else SEPARATOR_GREY
    separator(img, 465, 8, 25, sep)
    separator(img, 498, 8, 25, sep)
    cx, cy, r = 482.5, 17.5, 5.0     # arms through pixel centres: crisp diagonals

    def cross(d, s):
        w = int(1.8 * s)
        d.line([((cx - r) * s, (cy - r) * s), ((cx + r) * s, (cy + r) * s)], fill=255, width=w)
        d.line([((cx - r) * s, (cy + r) * s), ((cx + r) * s, (cy - r) * s)], fill=255, width=w)
    paint(img, colour, mask_4x(cross))


def face_mask(grow=0.0):
    l, t, r, b = FACE

    def rr(d, s):
        d.rounded_rectangle([(l - grow) * s, (t - grow) * s, (r + grow) * s - 1, (b + grow) * s - 1],
                            radius=(FACE_RADIUS + grow) * s, fill=255)
    return mask_4x(rr)


def draw_face(img, caption, lit):
    """The install/finish face: dark-blue rounded rectangle with its caption.
    lit: the mouse-over look, a bright white glow round the edge, white caption."""
    l, t, r, b = FACE
    if lit:
        glow = face_mask(2.0).filter(ImageFilter.GaussianBlur(3.2))
        paint(img, (255, 255, 255), scale_mask(glow, 0.95))
    else:
        sh = face_mask(0.0).filter(ImageFilter.GaussianBlur(3))
        sh_shift = Image.new("L", (W, H), 0)
        sh_shift.paste(sh, (0, 3))
        paint(img, (4, 8, 18), scale_mask(sh_shift, 0.6))
    outer = face_mask(0.0)
    inner = face_mask(-1.0)
    paint(img, (255, 255, 255) if lit else FACE_EDGE, outer)
    grad = solid((0, 0, 0))
    grad.paste(vertical_gradient((r - l, b - t), FACE_TOP, FACE_BOTTOM), (l, t))
    paint(img, grad, inner)
    # glossy upper half
    def gloss(d, s):
        d.rounded_rectangle([(l + 1) * s, (t + 1) * s, (r - 1) * s - 1, ((t + b) / 2) * s],
                            radius=(FACE_RADIUS - 1) * s, fill=255)
    paint(img, (120, 170, 240), scale_mask(mask_4x(gloss), 0.16))
    # 1-px highlight just inside the top edge
    hl = mask_1x(lambda dd: dd.line([l + FACE_RADIUS, t + 1, r - FACE_RADIUS - 1, t + 1], fill=255))
    paint(img, (150, 196, 250), scale_mask(hl, 0.55))

    size = 34
    ib = ink_box(caption, size, 1)
    tx = l + ((r - l) - (ib[2] - ib[0])) // 2 - ib[0]
    ty = t + ((b - t) - (ib[3] - ib[1])) // 2 - ib[1]
    sh = mask_1x(lambda dd: dd.text((tx, ty + 2), caption, font=font(size), fill=255, stroke_width=1, stroke_fill=255))
    paint(img, (6, 16, 44), scale_mask(sh.filter(ImageFilter.GaussianBlur(1.2)), 0.75))
    text_runs(img, (tx, ty), [(caption, CAPTION_WHITE if lit else CAPTION_GREY)], size, stroke=1)


_BASE = None


def base():
    """Everything of the background except the faces and the two glyphs."""
    global _BASE
    if _BASE is None:
        img = ground()
        draw_logo(img)
        draw_name(img)
        draw_slogan(img)
        draw_note(img)
        _BASE = img
    return _BASE.copy()


def window(caption="快速安装", face_lit=False, close=GLYPH_GREY, minimise=GLYPH_GREY):
    """The whole window in one state."""
    img = base()
    draw_face(img, caption, face_lit)
    draw_minimise(img, minimise)
    draw_close(img, close)
    draw_frame(img)
    return img


def banner():
    w, h = 500, 112
    img = vertical_gradient((w, h), BANNER_TOP, BANNER_BOTTOM)
    d = ImageDraw.Draw(img)
    d.line([0, 0, w - 1, 0], fill=(70, 98, 146))          # light top edge
    d.line([0, h - 1, w - 1, h - 1], fill=(8, 14, 30))    # dark bottom edge
    d.line([0, 0, 0, h - 1], fill=FRAME)                  # continue the window's frame
    d.line([w - 1, 0, w - 1, h - 1], fill=FRAME)
    text = "正在安装..."
    size = 38
    ib = ink_box(text, size, 1)
    tx = (w - (ib[2] - ib[0])) // 2 - ib[0]
    ty = (h - (ib[3] - ib[1])) // 2 - ib[1]
    sh = mask_1x(lambda dd: dd.text((tx, ty + 2), text, font=font(size), fill=255, stroke_width=1, stroke_fill=255), (w, h))
    paint(img, (4, 8, 20), scale_mask(sh.filter(ImageFilter.GaussianBlur(1.5)), 0.8))
    text_runs(img, (tx, ty), [(text, BANNER_TEXT)], size, stroke=1)
    return img


def crop(img, role):
    """The button's picture: from its place in the window, at its picture's size."""
    x, y = LAYOUT[role]["rect"][:2]
    w, h = PICTURE_SIZES[role]
    return img.crop((x, y, x + w, y + h))


def file_of(role, key="picture"):
    """The file that the entry's setting names."""
    return LAYOUT[role]["files"][key]


# ---------------------------------------------------------------- output
def bmp_bytes(img):
    """24-bit BI_RGB BMP with BITMAPINFOHEADER and bottom-up rows."""
    img = img.convert("RGB")
    w, h = img.size
    stride = (w * 3 + 3) & ~3
    pad = b"\0" * (stride - w * 3)
    raw = img.tobytes("raw", "BGR")
    rows = [raw[y * w * 3:(y + 1) * w * 3] + pad for y in range(h - 1, -1, -1)]
    pixels = b"".join(rows)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info_header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + pixels


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def contact_sheet(pictures):
    """pictures: list of (file name, image); the small ones are shown 4x."""
    pad, gap = 16, 4
    title_font, label_font = font(18), font(13)
    cells = []
    for name, im in pictures:
        zoom = 4 if im.size[0] < 100 else 1
        shown = im.resize((im.size[0] * zoom, im.size[1] * zoom), Image.NEAREST) if zoom > 1 else im
        lines = [name, "%d × %d%s" % (im.size[0], im.size[1], ", shown 4×" if zoom > 1 else "")]
        text_w = max(int(label_font.getlength(t)) for t in lines)
        cells.append((lines, shown, max(shown.size[0], text_w)))
    rows = [cells[0:2], cells[2:6], cells[6:10]]
    label_h = 2 * 17 + gap
    sheet_w = max(sum(c[2] for c in row) + pad * (len(row) + 1) for row in rows)
    heights = [max(c[1].size[1] for c in row) + label_h + pad for row in rows]
    top = 48
    sheet = Image.new("RGB", (sheet_w, top + sum(heights)), (232, 235, 240))
    d = ImageDraw.Draw(sheet)
    d.text((pad, 14), "Velkorin 7.5 installer: the ten embedded pictures (tools/assets/draw_artwork.py)",
           font=title_font, fill=(30, 36, 48))
    y = top
    for row, rh in zip(rows, heights):
        x = pad
        for lines, shown, cell_w in row:
            d.text((x, y), lines[0], font=label_font, fill=(20, 26, 40))
            d.text((x, y + 17), lines[1], font=label_font, fill=(90, 98, 114))
            d.rectangle([x - 1, y + label_h - 1, x + shown.size[0], y + label_h + shown.size[1]],
                        outline=(150, 156, 170))
            sheet.paste(shown, (x, y + label_h))
            x += cell_w + pad
        y += rh
    return sheet


def main():
    normal = window()
    pictures = [
        (file_of("MainWindow"), normal),
        (file_of("BannerBox"), banner()),
        (file_of("InstallButton", "normal"), crop(normal, "InstallButton")),
        (file_of("InstallButton", "over"), crop(window(face_lit=True), "InstallButton")),
        (file_of("FinishButton", "normal"), crop(window(caption="安装完成"), "FinishButton")),
        (file_of("FinishButton", "over"), crop(window(caption="安装完成", face_lit=True), "FinishButton")),
        (file_of("CloseButton", "normal"), crop(normal, "CloseButton")),
        (file_of("CloseButton", "over"), crop(window(close=CLOSE_RED), "CloseButton")),
        (file_of("MinimiseButton", "normal"), crop(normal, "MinimiseButton")),
        (file_of("MinimiseButton", "over"), crop(window(minimise=MINIMISE_BLUE), "MinimiseButton")),
    ]
    for name, im in pictures:
        write(os.path.join(ASSETS, name), bmp_bytes(im))
    sheet = contact_sheet(pictures)
    path = os.path.join(DOCS, "artwork.png")
    os.makedirs(DOCS, exist_ok=True)
    sheet.save(path, format="PNG", optimize=False, compress_level=9)
    for name, im in pictures:
        print("assets/%s %dx%d" % (name, im.size[0], im.size[1]))
    print("docs/artwork.png %dx%d" % sheet.size)


if __name__ == "__main__":
    main()
