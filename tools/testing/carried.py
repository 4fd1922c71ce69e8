#!/usr/bin/python3
"""The blocks a built installer carries compressed (tools/formats/pack_block.py): the
layout description in its image, after its 32-bit size (shell/carried/blocks.S), and
the payload record after the image (tools/formats/seal_installer.py), found in the
installer and put back changed. A copy changed on purpose is sealed again as the
build seals, so that what it holds, not the check of the whole file, meets the
installer."""
import os
import shutil
import struct
import tempfile

from tools.formats.pack_block import (HEADER, LAYOUT_TUNING, PAYLOAD_TUNING, file_chunks, pack, record_chunks,
                                      write_block)
from tools.formats.seal_installer import HEADERS_LIMIT, place_payload, seal, seal_file, sealed_parts

SIZE = struct.Struct("<I")  # the layout's size, before it


def layout_blob(installer):
    """The layout description the build packed for this installer, beside it in the build folder."""
    with open(os.path.join(os.path.dirname(installer), "layout.bin"), "rb") as f:
        return f.read()


def find(image, expanded):
    """Where the stored layout of these expanded bytes lies in the image, and its length."""
    stored = pack(expanded, **LAYOUT_TUNING)
    assert image.count(stored) == 1, f"expected the stored block of {len(expanded)} bytes once in the installer"
    at = image.index(stored)
    assert SIZE.unpack_from(image, at - SIZE.size)[0] == len(stored), "expected the block's size before it"
    return at, len(stored)


def payload_block(image):
    """Where the payload's stored block lies, after the image, and its length: its header and stream."""
    _, at, _ = sealed_parts(bytes(image[:HEADERS_LIMIT]), len(image))
    stream = HEADER.unpack_from(image, at)[2]
    return at, HEADER.size + stream


def replace(image, at, length, stored):
    """Puts another stored block in place of the one at `at`; the room after a shorter one is left unused."""
    assert len(stored) <= length, f"a changed block of {len(stored)} bytes does not fit the {length} of the old"
    image[at:at + length] = stored + bytes(length - len(stored))
    SIZE.pack_into(image, at - SIZE.size, len(stored))


# A small change to the data can make the build's stream a little longer; one
# of these encoder settings, the first that fits, puts it in the old place.
TUNINGS = [{}] + [{"nice_len": n, "depth": d} for n in (273, 272, 271, 270, 268) for d in (0, 50, 100, 500)]


def fitting(expanded, length):
    """The stored block of the expanded bytes in the first tuning that fits length bytes, or the last tried."""
    for tuning in TUNINGS:
        stored = pack(expanded, **LAYOUT_TUNING, **tuning)
        if len(stored) <= length:
            break
    return stored


def with_layout(image, installer, change):
    """A sealed copy of the installer image whose layout description `change` changed in place (a bytearray)."""
    image = bytearray(image)
    blob = layout_blob(installer)
    at, length = find(image, blob)
    layout = bytearray(blob)
    change(layout)
    replace(image, at, length, fitting(bytes(layout), length))
    seal(image)
    return image


def write_with_payload(installer, path, payload, **tuning):
    """Writes to path a sealed copy of the installer that carries the payload file's bytes instead, stored as
    the build stores them (tuning, as pack_block takes it, for a dictionary smaller than the payload or a
    quicker stream); the payload is read and the copy written a chunk at a time."""
    with open(installer, "rb") as f, open(path, "w+b") as out, open(payload, "rb") as source, \
            tempfile.TemporaryFile() as stored:
        shutil.copyfileobj(f, out)
        write_block(record_chunks(os.fstat(source.fileno()).st_size, file_chunks(source)), stored,
                    **dict(PAYLOAD_TUNING, **tuning))
        stored.seek(0)
        place_payload(out, stored)
        seal_file(out)
