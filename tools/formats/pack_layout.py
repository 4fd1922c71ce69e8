#!/usr/bin/env python3
"""Packs the layout description and the pictures it names into one blob.

    pack_layout.py LAYOUT.txt OUT.bin [--header IDS.h] [--names IDS.json] [--depfile OUT.d]
    pack_layout.py --format FOLDER

--format writes the blob's numbers and limits (layout_format.h) and each
kind's settings record field by field with its defaults (layout_fields.h)
for the reader, shell/layout.cpp: this file is where they are set. The
packer refuses a layout the reader would.

Source: sections "[window ID]" start a window; "[KIND]" sections list its
entries in layout order, the window's own entry first. Lines are "key = value";
"#" starts a comment. Texts are UTF-8 here and GBK in the blob; pictures are
file names beside the source, stored whole.

Blob (little-endian): MAGIC, VERSION, the size of everything before the
files and the files' size, window count; per window its id, entry count and
entries; then the files. An entry: id, kind, name, left, top, width, height,
flags (FLAGS), tab order, pointer, tag, accessible name, parent, binding
count, bindings (event, handler name), settings record. A text is a u32
length counting its NUL, the bytes and the NUL; bytes are a u32 length and
the bytes. A settings record is bytes holding the kind's fields in order; it
may stop after any field, and the rest keep their defaults. A file field is
where the file lies among the files and its size, two u32 (0, 0 for none).
The window's own entry comes first and only there, with a window identifier
(WINDOW_ID_BITS); no entry has a parent.

The files come after everything else, so that the program can read the
windows before it expands them, and the first frame's come first (the first
file of the window and of each visible entry: the background, a button's
normal picture, a label's font), so that it shows its window having
expanded only those; it expands the rest after the first frame.

An entry may have a "role", which is not packed: the header and the names
file give the program's code and the tests each entry's identifiers under
that role, so they are written in the layout alone; the names file also
gives its rectangle and the files its settings name, for the tests and the
artwork (places() gives the same from the source). The depfile lists the
files the blob was packed from, for the build.
"""
import argparse
import itertools
import json
import os
import struct
import sys

MAGIC, VERSION = b"VLAY", 2
# The blob's header: MAGIC, VERSION, where the files begin, their size.
HEADER_SIZE = len(MAGIC) + 12
KINDS = {"window": 0, "PicBox": 1, "PicBtn": 2, "TransLabel": 3}
# An entry's flags: (key, the reader's name, bit).
FLAGS = [("visible", "FlagVisible", 1), ("disabled", "FlagDisabled", 2), ("tabstop", "FlagTabStop", 4)]
# What the reader's tables hold: windows, entries of a window (its own
# included), bindings of an entry.
MAX_WINDOWS, MAX_ENTRIES, MAX_BINDINGS = 4, 16, 4
# A window's identifier has only its low WINDOW_ID_BITS bits; a control's has one above them.
WINDOW_ID_BITS = 28
# The colour that sets none.
NO_COLOUR = 0xFF000000

# Settings fields of each kind, in record order: (key, type, the member of
# the kind's settings in shell/layout.h that the reader fills, the default
# that a record which stops before the field leaves; "" for a file is none).
SETTINGS = {
    "window": [("state", "u32", "state", 1),  # centred
               ("title", "text", "title", ""), ("back-colour", "u32", "backColour", NO_COLOUR),
               ("picture", "file", "picture", ""), ("drag-by-client", "u32", "dragByClient", 0),
               ("close-on-escape", "u32", "closeOnEscape", 0)],
    "PicBox": [("back-colour", "u32", "backColour", NO_COLOUR), ("picture", "file", "picture", "")],
    "PicBtn": [("mode", "u32", "mode", 0), ("down", "u32", "down", 0), ("key-colour", "u32", "keyColour", NO_COLOUR),
               ("normal", "file", "pictures[PictureNormal]", ""), ("over", "file", "pictures[PictureOver]", ""),
               ("pressed", "file", "pictures[PicturePressed]", ""),
               ("disabled-picture", "file", "pictures[PictureDisabled]", "")],
    "TransLabel": [("effect", "u32", "effect", 0), ("text-colour", "u32", "textColour", 0),
                   ("align", "u32", "horizontalAlign", 0), ("valign", "u32", "verticalAlign", 1),  # middle
                   ("multi-line", "u32", "multiLine", 0), ("font", "file", "font", ""),
                   ("text", "text", "text", "透明标签")],
}
# How the reader takes a field of each type.
FIELD_TYPES = {"u32": "FieldU32", "text": "FieldText", "file": "FieldFile"}

# The accessible name is what a screen reader says for the entry: the words on its face.
COMMON = ["id", "name", "rect", "visible", "disabled", "tabstop", "taborder", "pointer", "tag", "accessible-name",
          "parent"]


class LayoutError(Exception):
    pass


def u32(value):
    if not 0 <= value <= 0xFFFFFFFF:
        raise LayoutError(f"{value} does not fit an unsigned 32-bit field")
    return struct.pack("<I", value)


def i32(value):
    if not -0x80000000 <= value <= 0x7FFFFFFF:
        raise LayoutError(f"{value} does not fit a signed 32-bit field")
    return struct.pack("<i", value)


def is_window_id(value):
    return value >> WINDOW_ID_BITS == 0


def number(text):
    return int(text, 0)


def text(value):
    data = value.encode("gbk") + b"\0"
    return u32(len(data)) + data


def blob(data):
    return u32(len(data)) + data


def parse(path):
    """Returns [(window id, [(kind, {key: value}, [(event, handler)])])]."""
    windows = []
    entry = None
    with open(path, encoding="utf-8") as source:
        for number_, line in enumerate(source, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number_}"
            if line.startswith("["):
                head = line.strip("[]").split()
                if head[0] == "window" and len(head) == 2:
                    windows.append((number(head[1]), []))
                elif head[0] in KINDS and len(head) == 1 and windows:
                    entry = (head[0], {}, [])
                    windows[-1][1].append(entry)
                else:
                    raise LayoutError(f"{where}: unknown section {line}")
                continue
            if entry is None or "=" not in line:
                raise LayoutError(f"{where}: expected key = value inside an entry")
            key, value = (part.strip() for part in line.split("=", 1))
            if key.startswith("event "):
                entry[2].append((number(key[6:]), "" if value == "-1" else value))
            elif key in entry[1]:
                raise LayoutError(f"{where}: {key} given twice")
            else:
                entry[1][key] = value
    return windows


def pack_settings(kind, fields, files):
    schema = SETTINGS[kind]
    keys = [key for key, *_ in schema]
    unknown = set(fields) - set(keys) - set(COMMON) - {"role"}
    if unknown:
        raise LayoutError(f"{kind}: unknown settings {sorted(unknown)}")
    given = [i for i, key in enumerate(keys) if key in fields]
    if given and given != list(range(given[-1] + 1)):
        raise LayoutError(f"{kind}: settings can only be left out from the end: {keys}")
    record = b""
    for key, kind_, _, _ in schema[: given[-1] + 1 if given else 0]:
        value = fields[key]
        if kind_ == "u32":
            record += u32(number(value))
        elif kind_ == "text":
            record += text(value)
        else:
            record += b"".join(u32(part) for part in files.get(key, (0, 0)))
    return blob(record)


def rect_of(kind, fields):
    rect = [number(part) for part in fields["rect"].split(",")]
    if len(rect) != 4:
        raise LayoutError(f"{kind} {fields['name']}: rect is left, top, width, height")
    return rect


def pack_entry(kind, fields, bindings, files, first):
    """The entry, the window's own when first; LayoutError for what the reader would refuse."""
    where = f"{kind} {fields.get('name', '')}"
    missing = [key for key in COMMON if key not in fields]
    if missing:
        raise LayoutError(f"{where}: missing {missing}")
    rect, entry_id = rect_of(kind, fields), number(fields["id"])
    if first != (kind == "window"):
        raise LayoutError(f"{where}: the window's own entry comes first in its window, and only there")
    if first != is_window_id(entry_id):
        raise LayoutError(f"{where}: id {entry_id:#x} is not a {'window' if first else 'control'}'s "
                          f"(a window's has only its low {WINDOW_ID_BITS} bits)")
    if rect[2] < 0 or rect[3] < 0:
        raise LayoutError(f"{where}: a negative width or height")
    if number(fields["parent"]):
        raise LayoutError(f"{where}: parent is not 0, and no kind is a container")
    if len(bindings) > MAX_BINDINGS:
        raise LayoutError(f"{where}: {len(bindings)} events bound, more than the {MAX_BINDINGS} the reader holds")
    flags = sum(bit for key, _, bit in FLAGS if number(fields[key]))
    out = u32(entry_id) + u32(KINDS[kind]) + text(fields["name"])
    out += b"".join(i32(value) for value in rect)
    out += u32(flags) + i32(number(fields["taborder"])) + i32(number(fields["pointer"]))
    out += text(fields["tag"]) + text(fields["accessible-name"]) + u32(number(fields["parent"]))
    out += u32(len(bindings)) + b"".join(i32(event) + text(handler) for event, handler in bindings)
    return out + pack_settings(kind, fields, files)


def place_files(windows, folder):
    """The files' bytes, joined, the first frame's first, and where each file field's bytes lie among them
    (place, size), as {(window, entry): {key: (place, size)}} by their numbers in layout order."""
    fields = []
    for w, (_, entries) in enumerate(windows):
        for e, (kind, entry, _) in enumerate(entries):
            named = named_files(kind, entry)
            shown = kind == "window" or number(entry["visible"])
            fields += [(not (shown and i == 0), (w, e), key, name) for i, (key, name) in enumerate(named.items())]
    placed, data = {}, b""
    for _, entry, key, name in sorted(fields, key=lambda field: field[0]):
        with open(os.path.join(folder, name), "rb") as file:
            content = file.read()
        placed.setdefault(entry, {})[key] = (len(data), len(content))
        data += content
    return data, placed


def pack(windows, folder):
    if len(windows) > MAX_WINDOWS:
        raise LayoutError(f"{len(windows)} windows, more than the {MAX_WINDOWS} the reader holds")
    data, placed = place_files(windows, folder)
    out = u32(len(windows))
    for w, (window_id, entries) in enumerate(windows):
        if not 1 <= len(entries) <= MAX_ENTRIES:
            raise LayoutError(f"window {window_id:#x}: {len(entries)} entries, where the reader holds 1 (its own) "
                              f"to {MAX_ENTRIES}")
        out += u32(window_id) + u32(len(entries))
        for e, (kind, fields, bindings) in enumerate(entries):
            out += pack_entry(kind, fields, bindings, placed.get((w, e), {}), e == 0)
    return MAGIC + u32(VERSION) + u32(HEADER_SIZE + len(out)) + u32(len(data)) + out + data


def named_files(kind, fields):
    """{key: file name} of the files that the entry's settings name."""
    return {key: fields[key] for key, type_, *_ in SETTINGS[kind] if type_ == "file" and fields.get(key)}


def roles(windows):
    """Returns [(role, window id, entry id, name, kind, fields)] for the entries that have a role."""
    found = []
    for window_id, entries in windows:
        for kind, fields, _ in entries:
            if "role" in fields:
                if not fields["role"].isidentifier():
                    raise LayoutError(f"{kind} {fields['name']}: role {fields['role']!r} is not an identifier")
                found.append((fields["role"], window_id, number(fields["id"]), fields["name"], kind, fields))
    names = [role for role, *_ in found]
    if len(set(names)) != len(names):
        raise LayoutError(f"a role is given twice: {names}")
    return found


def places(windows):
    """Each entry that has a role, by its role: its identifiers, name, rectangle (left, top, width, height)
    and the files its settings name ({key: file name})."""
    return {role: {"window": window_id, "control": entry_id, "name": name,
                   "rect": rect_of(kind, fields), "files": named_files(kind, fields)}
            for role, window_id, entry_id, name, kind, fields in roles(windows)}


def depfile(windows, target, layout):
    """The make rule that ties the blob to the layout and every file it names."""
    folder = os.path.dirname(os.path.abspath(layout))
    files = [os.path.abspath(layout)] + [os.path.join(folder, name) for _, entries in windows
                                         for kind, fields, _ in entries for name in named_files(kind, fields).values()]
    return f"{os.path.abspath(target)}: " + " ".join(dict.fromkeys(files)) + "\n"


def header(windows, source):
    lines = [f"// Made by tools/formats/pack_layout.py from {source}: each window and control by",
             "// its role, as the layout names it. Not to be edited.",
             "#pragma once", '#include "shell/runtime.h"', ""]
    found = roles(windows)
    for role, window_id, entry_id, *_ in found:
        if is_window_id(entry_id):
            lines.append(f"constexpr uint32_t {role}Id = 0x{window_id:08X};")
    for role, window_id, entry_id, name, *_ in found:
        comment = f"  // {name}" if name else ""
        lines.append(f"constexpr ControlRef {role} = {{0x{window_id:08X}, 0x{entry_id:08X}}};{comment}")
    return "\n".join(lines) + "\n"


def capital(name):
    return name[0].upper() + name[1:]


def kind_name(kind):
    return "Kind" + capital(kind)


def format_header():
    assert sorted(KINDS.values()) == list(range(len(KINDS))), "the reader finds a kind's fields by its number"
    magic = int.from_bytes(MAGIC, "little")
    return "\n".join([
        "// Made by tools/formats/pack_layout.py --format: the layout description's numbers.",
        "// Not to be edited.",
        "#pragma once", "#include <stdint.h>", "",
        f'constexpr uint32_t LayoutMagic = 0x{magic:08X}u /* "{MAGIC.decode()}" */, LayoutVersion = {VERSION};',
        f"constexpr uint32_t LayoutHeaderSize = {HEADER_SIZE};",
        f"constexpr uint32_t MaxWindows = {MAX_WINDOWS}, MaxEntries = {MAX_ENTRIES}, MaxBindings = {MAX_BINDINGS};",
        f"constexpr uint32_t WindowIdBits = {WINDOW_ID_BITS};",
        f"constexpr uint32_t NoColour = 0x{NO_COLOUR:08X}u;", "",
        "enum ControlKind : uint32_t {", *(f"    {kind_name(kind)} = {value}," for kind, value in KINDS.items()), "};",
        f"constexpr uint32_t KindCount = {len(KINDS)};", "",
        "enum EntryFlag : uint32_t {", *(f"    {name} = {bit}," for _, name, bit in FLAGS), "};", ""])


def text_array(kind, member):
    """The array that holds a text field's default, so that sizeof counts its bytes as the compiler stores them."""
    return f"{capital(kind)}{capital(member)}Default"


def in_record_order(kind, schema):
    """Checks that the kind's settings are its record's fields, in order, and nothing else, so that its defaults
    can be given in that order."""
    settings, mirror = capital(kind) + "Settings", capital(kind) + "RecordOrder"
    types = {"u32": "uint32_t", "text": "Bytes", "file": "Bytes"}
    checks = [f"sizeof({settings}) == sizeof({mirror})"] + [
        f"offsetof({settings}, {member}) == offsetof({mirror}, f{i})" for i, (_, _, member, _) in enumerate(schema)]
    return [f"struct {mirror} {{", *(f"    {types[type_]} f{i};" for i, (_, type_, *_) in enumerate(schema)), "};",
            "static_assert(" + " &&\n                  ".join(checks) + ",",
            f'              "{settings}: its record\'s fields in order, and nothing else");']


def defaults(kind, schema):
    """The kind's settings at their defaults, given in the record's order, which is the members' (in_record_order);
    the fields of one array member (pictures[...]) are its elements in order."""
    settings = capital(kind) + "Settings"
    values = []
    for _, type_, member, default in schema:
        if type_ == "text":
            array = text_array(kind, member)
            value = f"{{(const uint8_t*){array}, sizeof {array} - 1}}" if default else '{(const uint8_t*)"", 0}'
        elif type_ == "file":
            assert default == "", "a file field's default is no file"
            value = "{nullptr, 0}"
        else:
            value = f"(decltype({settings}::{member})){default if default < 256 else f'0x{default:X}u'}"
        values.append((member.split("[")[0], "[" in member, value))
    members = [", ".join(value for *_, value in group) if not element else
               "{" + ", ".join(value for *_, value in group) + "}"
               for (_, element), group in ((key, list(group)) for key, group in
                                           itertools.groupby(values, key=lambda value: value[:2]))]
    return f"const {settings} {capital(kind)}Defaults = {{{', '.join(members)}}};"


def fields_header():
    lines = ["// Made by tools/formats/pack_layout.py --format: each kind's settings record, field",
             "// by field in record order, as the members of its settings that the reader",
             "// fills, and the settings at the defaults that a record which stops early",
             "// leaves. Not to be edited.",
             "#pragma once", "#include <stddef.h>", "", '#include "shell/layout.h"', "",
             "enum FieldType : uint8_t {", *(f"    {name}," for name in FIELD_TYPES.values()), "};", "",
             "struct SettingsField {", "    uint8_t at;", "    FieldType type;", "};", "",
             "struct KindFields {", "    const SettingsField* fields;", "    uint32_t count;", "};", ""]
    for kind, schema in SETTINGS.items():
        settings = capital(kind) + "Settings"
        lines.append(f"constexpr SettingsField {capital(kind)}Fields[] = {{")
        lines += [f"    {{offsetof({settings}, {member}), {FIELD_TYPES[type_]}}},  // {key}"
                  for key, type_, member, _ in schema]
        lines.append("};")
        for _, type_, member, _ in schema:
            size = "4" if type_ == "u32" else "sizeof(Bytes)"
            lines.append(f'static_assert(sizeof({settings}::{member}) == {size}, "{settings}::{member}");')
        lines += in_record_order(kind, schema)
        lines.append("")
    lines.append("// By ControlKind.")
    lines.append("constexpr KindFields SettingsFields[] = {")
    for kind in sorted(KINDS, key=KINDS.get):
        lines.append(f"    {{{capital(kind)}Fields, {len(SETTINGS[kind])}}},")
    lines += ["};", "", "// What a record leaves out: each kind's settings at their defaults. Texts are GBK,",
              "// as the installer's every text; an empty one needs no array."]
    lines += [f"constexpr char {text_array(kind, member)}[] = {json.dumps(default, ensure_ascii=False)};"
              for kind, schema in SETTINGS.items() for _, type_, member, default in schema
              if type_ == "text" and default]
    lines += [defaults(kind, schema) for kind, schema in SETTINGS.items()]
    return "\n".join(lines) + "\n"


def names(windows):
    return json.dumps(places(windows), ensure_ascii=False, indent=1) + "\n"


def main():
    if sys.argv[1:2] == ["--format"] and len(sys.argv) == 3:
        for name, content in (("layout_format.h", format_header()), ("layout_fields.h", fields_header())):
            with open(os.path.join(sys.argv[2], name), "w", encoding="utf-8") as out:
                out.write(content)
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("layout")
    parser.add_argument("blob")
    parser.add_argument("--header", help="the C++ header of the roles' identifiers")
    parser.add_argument("--names", help="the same identifiers as JSON, with the rectangles and files, for the tests")
    parser.add_argument("--depfile", help="the files the blob is packed from, as a make rule")
    args = parser.parse_args()
    try:
        windows = parse(args.layout)
        data = pack(windows, os.path.dirname(args.layout))
        outputs = [(args.blob, data, "wb")]
        source = os.path.relpath(args.layout, os.path.join(os.path.dirname(__file__), "..", ".."))
        if args.header:
            outputs.append((args.header, header(windows, source), "w"))
        if args.names:
            outputs.append((args.names, names(windows), "w"))
        if args.depfile:
            outputs.append((args.depfile, depfile(windows, args.blob, args.layout), "w"))
    except (LayoutError, OSError, ValueError) as error:
        sys.exit(f"pack_layout: {error}")
    for path, content, mode in outputs:
        with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as out:
            out.write(content)


if __name__ == "__main__":
    main()
