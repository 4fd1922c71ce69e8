#!/usr/bin/python3
"""The installer's first frame, for the same-frame floor to build in:

    floor_frame.py LAYOUT.txt OUT.h OUT.rc OUT.d

Reads the layout as the packer does (tools/formats/pack_layout.py) and writes the
window's size, its controls (kind, identifier, rectangle, visible flag, their
pictures) in layout order, the label's text as UTF-16, and a resource script
that carries every picture the installer decodes; OUT.d names the pictures
for the build. A setting the layout leaves out has the packer's default,
which the reader is built with.

The floor draws each shown picture once at its window's corner and the label's
text black, on one line, left-aligned and vertically centred in the default
GUI font. A layout that the installer would draw otherwise (a picture smaller
than its window, a key colour, a pressed or disabled button, a label's font,
colour, alignment or effect) stops the build, so the floor never shows
another frame than the installer's.
"""
import os
import struct
import sys

from tools.formats import pack_layout

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The settings that the floor draws as the installer does only at these values,
# given or at their defaults.
DRAWN_AS = {
    "window": {"state": 1},  # centred
    "PicBox": {},
    "PicBtn": {"mode": 0, "down": 0, "key-colour": 0xFF000000, "disabled": 0},
    "TransLabel": {"effect": 0, "text-colour": 0, "align": 0, "valign": 1, "multi-line": 0, "font": ""},
}
# The pictures of each kind in the order the installer decodes them; the first is the one shown.
PICTURES = {"window": ["picture"], "PicBox": ["picture"], "PicBtn": ["normal", "over", "pressed", "disabled-picture"],
            "TransLabel": []}


class FrameError(Exception):
    pass


def picture_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    if len(head) < 26 or head[:2] != b"BM":
        raise FrameError(f"{path}: not a BMP file")
    width, height = struct.unpack("<ii", head[18:26])
    return width, abs(height)


def setting(kind, fields, key):
    """What the layout gives for key (a text), or else the setting's default, as the reader is built with it."""
    if key in fields:
        return fields[key]
    return {key_: default for key_, _, _, default in pack_layout.SETTINGS[kind]}[key]


def frame(layout):
    """(width, height, children, pictures, label text): children as (kind, id, rect, visible, first picture,
    picture count, name) in layout order; pictures as file paths, resource 1 the first."""
    windows = pack_layout.parse(layout)
    if len(windows) != 1:
        raise FrameError(f"{layout}: {len(windows)} windows, the floor shows one")
    folder = os.path.dirname(layout)
    entries = windows[0][1]
    pictures, children, text = [], [], None
    for number, (kind, fields, _) in enumerate(entries):
        name = fields.get("name") or kind
        for key, drawn in DRAWN_AS[kind].items():
            value = setting(kind, fields, key)
            if (pack_layout.number(value) if isinstance(drawn, int) and isinstance(value, str) else value) != drawn:
                raise FrameError(f"{name}: {key} = {value}, which the floor does not draw")
        if (number == 0) != (kind == "window"):
            raise FrameError(f"{name}: the window's own entry comes first, and only it")
        rect = pack_layout.rect_of(kind, fields)
        files = [fields[key] for key in PICTURES[kind] if fields.get(key)]
        visible = pack_layout.number(fields["visible"])
        if PICTURES[kind]:
            if not files or files[0] != fields.get(PICTURES[kind][0]):
                raise FrameError(f"{name}: no {PICTURES[kind][0]} picture to show")
            width, height = picture_size(os.path.join(folder, files[0]))
            if (visible or number == 0) and (width < rect[2] or height < rect[3]):
                raise FrameError(f"{name}: its {width} x {height} picture leaves part of its window unpainted")
        if kind == "TransLabel":
            if text is not None:
                raise FrameError(f"{name}: a second label")
            text = setting(kind, fields, "text")
        first = len(pictures) + 1
        pictures += [os.path.join(folder, f) for f in files]
        children.append((kind, pack_layout.number(fields["id"]), rect, visible, first, len(files), name))
    window = children.pop(0)
    return window[2][2], window[2][3], children, pictures, text or ""


def header(width, height, children, pictures, text, source):
    wide = "".join(f"\\x{unit:04X}" for unit in struct.unpack(f"<{len(text.encode('utf-16-le')) // 2}H",
                                                               text.encode("utf-16-le")))
    lines = [f"/* Made by bench/floor_frame.py from {source}: the installer's first frame. Not to be edited. */",
             f"enum {{ FrameWidth = {width}, FrameHeight = {height}, FrameControls = {len(children)}, "
             f"FramePictures = {len(pictures)} }};",
             f'static const WCHAR frameLabelText[] = L"{wide}";',
             "/* In layout order, the top of the stacking first; picture 1 is the window's. */",
             "static const struct Child frameChildren[] = {"]
    for kind, id_, rect, visible, first, count, name in children:
        kind_name = "ChildLabel" if kind == "TransLabel" else "ChildPicture"
        lines.append(f"    {{{kind_name}, 0x{id_:08X}, {', '.join(map(str, rect))}, {visible}, {first}, {count}}},"
                     f" /* {name} */")
    return "\n".join(lines + ["};"]) + "\n"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    layout, out_h, out_rc, out_d = sys.argv[1:]
    try:
        width, height, children, pictures, text = frame(layout)
    except (FrameError, pack_layout.LayoutError, OSError, ValueError, KeyError) as error:
        sys.exit(f"floor_frame: {error}")
    source = os.path.relpath(layout, ROOT)
    with open(out_h, "w", encoding="utf-8") as f:
        f.write(header(width, height, children, pictures, text, source))
    with open(out_rc, "w", encoding="utf-8") as f:
        f.write("".join(f'{n} RCDATA "{path}"\n' for n, path in enumerate(pictures, 1)))
    with open(out_d, "w", encoding="utf-8") as f:
        f.write(f"{out_h}: " + " ".join(sorted(set(pictures))) + "\n")


if __name__ == "__main__":
    main()
