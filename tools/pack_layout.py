#!/usr/bin/env python3
"""Packs the layout description and the pictures it names into one blob.

    pack_layout.py LAYOUT.txt OUT.bin [--header IDS.h] [--names IDS.json]

Source: sections "[window ID]" start a window; "[KIND]" sections list its
entries in layout order, the window's own entry first. Lines are "key = value";
"#" starts a comment. Texts are UTF-8 here and GBK in the blob; pictures are
file names beside the source, stored whole.

Blob (little-endian): "VLAY", version 1, window count; per window its id,
entry count and entries. An entry: id, kind, name, left, top, width, height,
flags (1 visible, 2 disabled, 4 tab stop), tab order, pointer, tag, parent,
binding count, bindings (event, handler name), settings record. A text is a
u32 length counting its NUL, the bytes and the NUL; bytes are a u32 length
and the bytes. A settings record is bytes holding the kind's fields in order;
it may stop after any field, and the rest keep their defaults.

An entry may have a "role", which is not packed: the header and the names
file give the program's code and the tests each entry's identifiers under
that role, so they are written in the layout alone.
"""
import argparse
import json
import os
import struct
import sys

KINDS = {"window": 0, "PicBox": 1, "PicBtn": 2, "TransLabel": 3}

# Settings fields of each kind, in record order: (key, type).
SETTINGS = {
    "window": [("state", "u32"), ("title", "text"), ("back-colour", "u32"), ("picture", "file"),
               ("drag-by-client", "u32"), ("close-on-escape", "u32")],
    "PicBox": [("back-colour", "u32"), ("picture", "file")],
    "PicBtn": [("mode", "u32"), ("down", "u32"), ("key-colour", "u32"), ("normal", "file"),
               ("over", "file"), ("pressed", "file"), ("disabled-picture", "file")],
    "TransLabel": [("effect", "u32"), ("text-colour", "u32"), ("align", "u32"), ("valign", "u32"),
                   ("multi-line", "u32"), ("font", "file"), ("text", "text")],
}

COMMON = ["id", "name", "rect", "visible", "disabled", "tabstop", "taborder", "pointer", "tag", "parent"]


class LayoutError(Exception):
    pass


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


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


def pack_settings(kind, fields, folder):
    schema = SETTINGS[kind]
    keys = [key for key, _ in schema]
    unknown = set(fields) - set(keys) - set(COMMON) - {"role"}
    if unknown:
        raise LayoutError(f"{kind}: unknown settings {sorted(unknown)}")
    given = [i for i, key in enumerate(keys) if key in fields]
    if given and given != list(range(given[-1] + 1)):
        raise LayoutError(f"{kind}: settings can only be left out from the end: {keys}")
    record = b""
    for key, kind_ in schema[: given[-1] + 1 if given else 0]:
        value = fields[key]
        if kind_ == "u32":
            record += u32(number(value))
        elif kind_ == "text":
            record += text(value)
        elif value:
            with open(os.path.join(folder, value), "rb") as picture:
                record += blob(picture.read())
        else:
            record += blob(b"")
    return blob(record)


def pack_entry(kind, fields, bindings, folder):
    missing = [key for key in COMMON if key not in fields]
    if missing:
        raise LayoutError(f"{kind} {fields.get('name', '')}: missing {missing}")
    rect = [number(part) for part in fields["rect"].split(",")]
    if len(rect) != 4:
        raise LayoutError(f"{kind} {fields['name']}: rect is left, top, width, height")
    flags = number(fields["visible"]) | number(fields["disabled"]) << 1 | number(fields["tabstop"]) << 2
    out = u32(number(fields["id"])) + u32(KINDS[kind]) + text(fields["name"])
    out += b"".join(u32(value) for value in rect)
    out += u32(flags) + u32(number(fields["taborder"])) + u32(number(fields["pointer"]))
    out += text(fields["tag"]) + u32(number(fields["parent"]))
    out += u32(len(bindings)) + b"".join(u32(event) + text(handler) for event, handler in bindings)
    return out + pack_settings(kind, fields, folder)


def pack(windows, folder):
    out = b"VLAY" + u32(1)
    out += u32(len(windows))
    for window_id, entries in windows:
        out += u32(window_id) + u32(len(entries))
        for kind, fields, bindings in entries:
            out += pack_entry(kind, fields, bindings, folder)
    return out


def roles(windows):
    """Returns [(role, window id, entry id, name)] for the entries that have a role."""
    found = []
    for window_id, entries in windows:
        for kind, fields, _ in entries:
            if "role" in fields:
                if not fields["role"].isidentifier():
                    raise LayoutError(f"{kind} {fields['name']}: role {fields['role']!r} is not an identifier")
                found.append((fields["role"], window_id, number(fields["id"]), fields["name"]))
    names = [role for role, *_ in found]
    if len(set(names)) != len(names):
        raise LayoutError(f"a role is given twice: {names}")
    return found


def header(windows, source):
    lines = [f"// Made by tools/pack_layout.py from {source}: each window and control by",
             "// its role, as the layout names it. Not to be edited.",
             "#pragma once", '#include "shell/runtime.h"', ""]
    found = roles(windows)
    for role, window_id, entry_id, _ in found:
        if entry_id >> 28 == 0:
            lines.append(f"constexpr uint32_t {role}Id = 0x{window_id:08X};")
    for role, window_id, entry_id, name in found:
        comment = f"  // {name}" if name else ""
        lines.append(f"constexpr ControlRef {role} = {{0x{window_id:08X}, 0x{entry_id:08X}}};{comment}")
    return "\n".join(lines) + "\n"


def names(windows):
    return json.dumps({role: {"window": window_id, "control": entry_id, "name": name}
                       for role, window_id, entry_id, name in roles(windows)}, ensure_ascii=False, indent=1) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("layout")
    parser.add_argument("blob")
    parser.add_argument("--header", help="the C++ header of the roles' identifiers")
    parser.add_argument("--names", help="the same identifiers as JSON, for the tests")
    args = parser.parse_args()
    try:
        windows = parse(args.layout)
        data = pack(windows, os.path.dirname(args.layout))
        outputs = [(args.blob, data, "wb")]
        source = os.path.relpath(args.layout, os.path.join(os.path.dirname(__file__), ".."))
        if args.header:
            outputs.append((args.header, header(windows, source), "w"))
        if args.names:
            outputs.append((args.names, names(windows), "w"))
    except (LayoutError, OSError, ValueError) as error:
        sys.exit(f"pack_layout: {error}")
    for path, content, mode in outputs:
        with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as out:
            out.write(content)


if __name__ == "__main__":
    main()
