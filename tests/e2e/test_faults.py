#!/usr/bin/python3
"""The installer on machines where things go wrong, one row per situation.

A row arranges the machine, runs the installer as a person would and checks
what it leaves: the files of the install (listed as trees), everything else
in the places it writes to unchanged, the lines of the failure box or no box,
and the exit code once the finish button or Escape has ended the program.
A row with colours is about the window alone: it checks those areas of it
on screen and ends it with Escape, installing nothing.
"""
import hashlib
import os
import shutil
import struct
import tempfile
import unittest
from collections import namedtuple

import pefile

from tools.formats.pack_block import HEADER, field_at
from tools.formats.seal_installer import seal
from tools.testing import carried
from tools.testing.harness import installer, poll, signed_installer, test_per_row, windows_path
from tools.testing.places import (ACCESS_DENIED, ALREADY_EXISTS, AWAY, BANNER_LEFT, DAMAGED_TEXT, DESKTOP_LINK_TEXT,
                                  EARLIER_STEP, EXE_TEXT, FOLDER_IN_THE_WAY, FOLDER_NAME, FOLDER_TEXT, INSTALL_CENTRE,
                                  INSTALL_RECT, LINK_NAME, MENU_FOLDER_TEXT, MENU_LINK_TEXT, OLD_BYTES, PATH_NOT_FOUND,
                                  PROGRAM_FILES, PROGRAM_NAME, READ_ONLY_FILE, ROOT_PROFILE, SHARING_VIOLATION,
                                  TARGET, InstallTestCase, Unprivileged, drive_c, exe_text, folder_text, hold,
                                  link_fields, mount_tmpfs, mount_without_inodes, picture, profile_text, put_on_share,
                                  read_bytes, shown_path, temporary, write_bytes)

FILE_EXISTS, DISK_FULL = 80, 112
FILENAME_TOO_LONG = 206
CLASS_NOT_REGISTERED = 0x80040154
NO_DESKTOP = "无法确定桌面文件夹"
NO_PROGRAMS = "无法确定开始菜单程序文件夹"
SHELL_LINK_CLASS = "HKLM\\Software\\Classes\\CLSID\\{00021401-0000-0000-C000-000000000046}"
COLOR_BTNFACE = 15
BLACK = (0, 0, 0)
FOLDER = "folder"
EARLIER = "the earlier build"
PAYLOAD_FILE = "the payload"
USERS = "a user's own file"
USER_BYTES = b"a user's own file\n"

# The places of the install as Windows writes them.
PF, DESKTOP_LINK, MENU = (shown_path(text) for text in (FOLDER_TEXT, DESKTOP_LINK_TEXT, MENU_FOLDER_TEXT))
MENU_LINK = shown_path(MENU_LINK_TEXT)


def ansi_path(size, folder="很长的路径" * 2):
    """A Program Files value of size bytes under C:\\ in the installer's ANSI code page, UTF-8 (its manifest
    asks for it; a Chinese character takes three bytes), in folders of at most 30 bytes, ending in ASCII to
    make up the count."""
    path = "C:"
    while size - len(path.encode()) > 31:
        path += "\\" + folder
    return path + "\\" + "x" * (size - len(path.encode()) - 1)


LONG_PROGRAM_FILES = ansi_path(261)
# Program Files values where the executable's path is 258 bytes, which fits MAX_PATH with its NUL, and
# 260 bytes in Chinese or in ASCII and 263 bytes, which do not, while the install folder (244 to 247 bytes)
# still does.
FITS_PROGRAM_FILES, OVER_PROGRAM_FILES = ansi_path(233), ansi_path(238)
JUST_OVER_PROGRAM_FILES, ASCII_OVER_PROGRAM_FILES = ansi_path(235), ansi_path(235, "long-ascii-folder")
# A link's line where the link cannot point at the executable's path: the target is what fails.
TARGET_UNUSABLE = "目标程序的路径无法使用"


def link(target):
    return f"link to {target}"


def install_folder(program_files):
    """The install folder as Windows writes it, for a ProgramFiles value."""
    return shown_path(folder_text(program_files))


def installed(folder, exe=PAYLOAD_FILE):
    """The trees of a whole install into folder, the links pointing at its executable."""
    target = link(folder + "\\" + PROGRAM_NAME)
    return {folder: FOLDER, folder + "\\" + PROGRAM_NAME: exe, DESKTOP_LINK: target, MENU: FOLDER, MENU_LINK: target}


def own_names(left):
    """The names beside a temporary under which the installer makes files of its own, to clear it with."""
    return [left[:-1] + last for last in "{}[]"]


def without_desktop_link(files, **added):
    return dict({path: what for path, what in files.items() if path != DESKTOP_LINK}, **added)


def links_only(folder):
    """The trees when the install folder could not be made: the links still point at its executable."""
    return {path: what for path, what in installed(folder).items() if not path.startswith(folder)}


# A row's box may show a path shortened in the middle only where the row says so (shortened): its lines are wider
# than the box may be. Where lnkinfo cannot read the links' item list as the shell wrote it, the row says so
# (item_list) and the links' other fields are checked.
Row = namedtuple("Row", "situation arrange env failures files colours shortened item_list",
                 defaults=((), False, True))

ROWS = [
    Row("Program Files read-only", "read_only_program_files", None,
        [("创建安装文件夹", FOLDER_TEXT, ACCESS_DENIED), ("写入程序文件", EXE_TEXT, EARLIER_STEP)],
        links_only(PF)),
    # The executable cannot be written because its folder could not be made: that is what its line says.
    Row("a file where the install folder goes", "file_at_folder", None,
        [("创建安装文件夹", FOLDER_TEXT, ALREADY_EXISTS), ("写入程序文件", EXE_TEXT, EARLIER_STEP)],
        dict(links_only(PF), **{PF: EARLIER})),
    Row("executable held open", "hold_earlier_exe", None, [("写入程序文件", EXE_TEXT, SHARING_VIOLATION)],
        installed(PF, EARLIER)),
    Row("earlier installation under a Program Files not writable", "earlier_exe_under_read_only_program_files",
        None, [("写入程序文件", EXE_TEXT, ACCESS_DENIED)], installed(PF, EARLIER)),
    Row("Start-menu programs folder not writable", "read_only_programs", None,
        [("创建开始菜单文件夹", MENU_FOLDER_TEXT, ACCESS_DENIED), ("创建开始菜单快捷方式", MENU_LINK_TEXT, EARLIER_STEP)],
        {path: what for path, what in installed(PF).items() if not path.startswith(MENU)}),
    Row("earlier Start-menu link under a programs folder not writable", "earlier_menu_link_under_read_only_programs",
        None, [("创建开始菜单快捷方式", MENU_LINK_TEXT, ACCESS_DENIED)], dict(installed(PF), **{MENU_LINK: EARLIER})),
    Row("disk full during the write", "full_disk", {"ProgramFiles": "R:\\"},
        [("写入程序文件", exe_text("R:\\"), DISK_FULL)], installed(install_folder("R:\\"), EARLIER)),
    Row("desktop folder read-only", "read_only_desktop", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, ACCESS_DENIED)],
        {path: what for path, what in installed(PF).items() if path != DESKTOP_LINK}),
    # The suffix alone would name the root of the current drive: nothing may land there.
    Row("Start-menu programs folder missing", "remove_programs", None,
        [("创建开始菜单文件夹", None, NO_PROGRAMS), ("创建开始菜单快捷方式", None, NO_PROGRAMS)],
        {path: what for path, what in installed(PF).items() if not path.startswith(MENU)}),
    # Wine's shell names a link's parts from the desktop folder, which is gone: the Start-menu link has none.
    Row("desktop a dangling link", "dangle_desktop", None, [("创建桌面快捷方式", None, NO_DESKTOP)],
        {path: what for path, what in installed(PF).items() if path != DESKTOP_LINK}, item_list=False),
    # Whatever stands at the target refuses any user: no hint to run as administrator.
    # A read-only file at the temporary's name is named there, and stays: no right lifts it, no hint.
    Row("the executable's temporary read-only", "read_only_temporary", None,
        [("写入程序文件", temporary(EXE_TEXT), READ_ONLY_FILE)],
        dict({path: what for path, what in installed(PF).items() if path != TARGET}, **{temporary(TARGET): EARLIER})),
    Row("executable read-only", "read_only_exe", None, [("写入程序文件", EXE_TEXT, READ_ONLY_FILE)],
        installed(PF, EARLIER)),
    Row("desktop link read-only", "read_only_desktop_link", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, READ_ONLY_FILE)], installed(PF)),
    Row("a folder where the executable goes", "folder_at_exe", None,
        [("写入程序文件", EXE_TEXT, FOLDER_IN_THE_WAY)], installed(PF, FOLDER)),
    Row("a folder where the desktop link goes", "folder_at_desktop_link", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, FOLDER_IN_THE_WAY)],
        dict(installed(PF), **{DESKTOP_LINK: FOLDER})),
    # Replaced, never written through: the user's files keep their bytes.
    Row("executable and desktop link symbolic links to a user's files", "symlinks_at_targets", None, [],
        installed(PF)),
    Row("temporary files left by a killed install", "killed_install", None, [], installed(PF)),
    # Four installs killed each between making a file of its own to clear a temporary with and using it: every
    # name of the installer's own beside the temporaries taken by such a file, empty. They go, and the install
    # does its work.
    Row("files of the installer's own left by four killed installs", "own_names_left", None, [], installed(PF)),
    # A name planted at a temporary goes, never the file it names: the user's files keep their bytes.
    Row("the temporaries hard links to a user's files", "hard_links_at_temporaries", None, [], installed(PF)),
    Row("the temporaries symbolic links to a user's files", "symlinks_at_temporaries", None, [], installed(PF)),
    # The shell's link object missing: its HRESULT, which the system has no words for, in hex.
    Row("link object not registered", "unregister_shell_link", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, CLASS_NOT_REGISTERED),
         ("创建开始菜单快捷方式", MENU_LINK_TEXT, CLASS_NOT_REGISTERED)],
        {PF: FOLDER, TARGET: PAYLOAD_FILE, MENU: FOLDER}, shortened=True),
    # A temporary left by a killed install goes through a file of the installer's own made new beside it;
    # where none can be made, the step fails for the system's reason, and nothing else is touched: a refusing
    # folder is a matter of rights, a full disk is named at the temporary, which takes an inode.
    Row("a temporary link left on a read-only desktop", "leftover_on_read_only_desktop", None,
        [("创建桌面快捷方式", DESKTOP_LINK_TEXT, ACCESS_DENIED)],
        without_desktop_link(installed(PF), **{temporary(DESKTOP_LINK): EARLIER})),
    Row("a temporary link left on a desktop without free inodes", "leftover_on_desktop_without_inodes", None,
        [("创建桌面快捷方式", temporary(DESKTOP_LINK_TEXT), DISK_FULL)],
        without_desktop_link(installed(PF), **{temporary(DESKTOP_LINK): EARLIER})),
    # The user's files at those names, one of them reached through a symbolic link on the desktop, stay.
    Row("temporaries left, every name of the installer's own beside them taken", "own_names_taken", None,
        [("写入程序文件", temporary(EXE_TEXT), FILE_EXISTS), ("创建桌面快捷方式", temporary(DESKTOP_LINK_TEXT), FILE_EXISTS)],
        dict({path: what for path, what in installed(PF).items() if path not in (DESKTOP_LINK, TARGET)},
             **{temporary(TARGET): EARLIER, temporary(DESKTOP_LINK): EARLIER},
             **{name: USERS for name in own_names(temporary(TARGET)) + own_names(temporary(DESKTOP_LINK))[1:]},
             **{own_names(temporary(DESKTOP_LINK))[0]: "symbolic link to notes.txt"})),
    # Without it the install folder is "/Velkorin" on the installer's own drive.
    Row("ProgramFiles unset", "own_drive_only", {"ProgramFiles": None}, [], installed(install_folder("M:\\"))),
    # Wine names a program started from a share "UNC\\server\\share\\…", which it cannot open as it is.
    Row("the installer started from a share", "from_share", None, [], installed(PF)),
    # A link holds no target longer than MAX_PATH: its line names the target as what fails, the executable's
    # line why. The long paths are shortened in the middle in the box.
    Row("ProgramFiles longer than 260 bytes", None, {"ProgramFiles": LONG_PROGRAM_FILES},
        [("创建安装文件夹", folder_text(LONG_PROGRAM_FILES), PATH_NOT_FOUND),
         ("写入程序文件", exe_text(LONG_PROGRAM_FILES), FILENAME_TOO_LONG),
         ("创建桌面快捷方式", DESKTOP_LINK_TEXT, TARGET_UNUSABLE),
         ("创建开始菜单快捷方式", MENU_LINK_TEXT, TARGET_UNUSABLE)],
        {MENU: FOLDER}, shortened=True),
    # lnkinfo reads the parts' names in another code page than the installer's, UTF-8.
    Row("ProgramFiles of 233 bytes: the executable's path fits", "long_program_files",
        {"ProgramFiles": FITS_PROGRAM_FILES}, [], installed(install_folder(FITS_PROGRAM_FILES)), item_list=False),
] + [
    Row(f"ProgramFiles of {situation}: the executable's path does not fit", "long_program_files",
        {"ProgramFiles": value},
        [("写入程序文件", exe_text(value), FILENAME_TOO_LONG),
         ("创建桌面快捷方式", DESKTOP_LINK_TEXT, TARGET_UNUSABLE),
         ("创建开始菜单快捷方式", MENU_LINK_TEXT, TARGET_UNUSABLE)],
        {install_folder(value): FOLDER, MENU: FOLDER}, shortened=True)
    for situation, value in (("235 bytes", JUST_OVER_PROGRAM_FILES), ("235 bytes in ASCII", ASCII_OVER_PROGRAM_FILES),
                             ("238 bytes", OVER_PROGRAM_FILES))
] + [
    Row("a second install over the first", "install_once", None, [], installed(PF)),
    Row("an earlier, different executable in place", "earlier_exe", None, [], installed(PF)),
    Row("pictures that are not BMPs: the background and the install button's", "bad_pictures", None, [], {},
        [(BANNER_LEFT, "button face"), (INSTALL_RECT, "black")]),
]

LAYOUT = "layout"
# A stored block with its size before it (shell/carried/blocks.S; shell/carried/packed.h describes the block). Each change is
# given those bytes; these are the places in them that the changes take.
SIZE_AT = 0
EXPANDED_SIZE_AT = carried.SIZE.size + field_at("ExpandedSize")
CRC_AT = carried.SIZE.size + field_at("ExpandedCrc")
STREAM = carried.SIZE.size + HEADER.size
# More than the 2 GiB of address space of a 32-bit process.
PAST_THE_HEAP = 3 << 30


def flip(where):
    def change(block):
        block[where(len(block))] ^= 0x10
    return change


def add_to(offset, delta):
    def change(block):
        struct.pack_into("<I", block, offset, struct.unpack_from("<I", block, offset)[0] + delta)
    return change


def put(offset, value):
    def change(block):
        struct.pack_into("<I", block, offset, value)
    return change


def in_block(which, change):
    """A change of the image through the bytes of one of its stored blocks, from the block's size on."""
    def damage(image, blocks):
        at, length = blocks[which]
        block = image[at - carried.SIZE.size:at + length]
        change(block)
        image[at - carried.SIZE.size:at + length] = block
    return damage


def in_payload(change):
    """A change of the image through the bytes of the payload's stored block after the image, from its header
    on; its stream begins at HEADER.size."""
    def damage(image, blocks):
        at, length = carried.payload_block(image)
        block = image[at:at + length]
        change(block)
        image[at:at + length] = block
    return damage


def cut_payload(image, blocks):
    """A download cut short in the middle of the payload."""
    at, length = carried.payload_block(image)
    del image[at + length // 2:]


def flip_at(where):
    """A change of the image at the file offset that where(image) finds."""
    def damage(image, blocks):
        image[where(image)] ^= 0x10
    return damage


def handler_code(name):
    """The first byte of the code of the handler of that name, which runs only when its event comes: found
    through the handler table, whose entry (name, event, click, press) points at the name."""
    def where(image):
        pe = pefile.PE(data=bytes(image), fast_load=True)
        base = pe.OPTIONAL_HEADER.ImageBase
        text = name.encode() + b"\0"
        assert image.count(text) == 1, f"expected the name {name} once in the installer"
        pointer = struct.pack("<I", base + pe.get_rva_from_offset(image.index(text)))
        assert image.count(pointer) == 1, f"expected one pointer at the name {name}, the handler table's"
        click, = struct.unpack_from("<I", image, image.index(pointer) + 8)
        return pe.get_offset_from_rva(click - base)
    return where


def largest_icon_image(image):
    """The middle byte of the largest image of the icon resource."""
    pe = pefile.PE(data=bytes(image))
    icons = next(entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries
                 if entry.id == pefile.RESOURCE_TYPE["RT_ICON"])
    data = max((language.data.struct for entry in icons.directory.entries for language in entry.directory.entries),
               key=lambda data: data.Size)
    return pe.get_offset_from_rva(data.OffsetToData + data.Size // 2)


def section_name(name):
    """The second letter of a section's name in its header, which no loader reads."""
    def where(image):
        pe = pefile.PE(data=bytes(image), fast_load=True)
        return next(section for section in pe.sections if section.Name.rstrip(b"\0") == name).get_file_offset() + 1
    return where


# A damaged download: (what, the change to its stored bytes).
BLOCK_DAMAGE = [
    ("a byte changed in the middle of the compressed layout", in_block(LAYOUT, flip(lambda n: (STREAM + n) // 2))),
    ("a byte changed near the end of the compressed layout", in_block(LAYOUT, flip(lambda n: n - 3))),
    ("a byte changed in the layout's stored CRC", in_block(LAYOUT, flip(lambda n: CRC_AT))),
    ("the layout's stored expanded size too large", in_block(LAYOUT, add_to(EXPANDED_SIZE_AT, 1))),
    ("the layout cut by a byte", in_block(LAYOUT, add_to(SIZE_AT, -1))),
    # What the first frame needs no part of, but its size is the image's to tell.
    ("the download cut in the middle of the payload", cut_payload),
    ("a byte added after the payload", lambda image, blocks: image.append(0)),
    ("the payload's stored stream size 8 bytes short", in_payload(add_to(field_at("StreamSize"), -8))),
]

# A damaged payload, of some MB, which the image does not hold: found as it is expanded at the click, the
# earlier build left in place. As it comes, the seal of the whole file finds it once the stream is read; sealed
# again, the expansion itself (the decoder, the record's header, its CRC, its end mark). (what, the change.)
PAYLOAD_DAMAGE = [
    ("a byte changed in the middle of the payload's stream", in_payload(flip(lambda n: (HEADER.size + n) // 2))),
    ("a byte changed near the end of the payload's stream", in_payload(flip(lambda n: n - 3))),
    ("the payload's stored CRC changed", in_payload(add_to(field_at("ExpandedCrc"), 1))),
    ("the payload's stored expanded size one too small", in_payload(add_to(field_at("ExpandedSize"), -1))),
    ("the payload's stored expanded size one too large", in_payload(add_to(field_at("ExpandedSize"), 1))),
]
DAMAGED_PAYLOADS = [(what, change, False) for what, change in PAYLOAD_DAMAGE[:2]] + [
    (what + ", the copy sealed again", change, True) for what, change in PAYLOAD_DAMAGE]

# A copy of an installer (the built one, or the one ctest signing signed), changed. As it comes, the check of the
# whole file finds the change before anything is read from it; sealed again as the build seals, the block's own
# check has to, or the heap refuses the block what its header asks for.
Damaged = namedtuple("Damaged", "situation change sealed text installer", defaults=(False, DAMAGED_TEXT, installer))

DAMAGED_COPIES = [Damaged(what, change) for what, change in BLOCK_DAMAGE] + [
    Damaged("a byte changed in the code: the install button's handler", flip_at(handler_code("OnInstallClick"))),
    Damaged("a byte changed in the resources: the icon's largest image", flip_at(largest_icon_image)),
    Damaged("a byte changed in a section header: the name of .rdata", flip_at(section_name(b".rdata"))),
    Damaged("the signed installer, a byte changed in the install button's handler",
            flip_at(handler_code("OnInstallClick")), installer=signed_installer),
] + [Damaged(what + ", the copy sealed again", change, True) for what, change in BLOCK_DAMAGE] + [
    Damaged("the layout's stored expanded size past what a 32-bit heap gives, the copy sealed again",
            in_block(LAYOUT, put(EXPANDED_SIZE_AT, PAST_THE_HEAP)), True,
            f"运行时出错!\r\n\r\n错误信息：分配 {PAST_THE_HEAP} 字节内存失败!\r\n"),
]


class FaultCase(InstallTestCase):
    """A row's test: the machine arranged, the installer run, what it shows and leaves checked."""

    def arrange_places(self):
        """The places a row watches, on a machine without an installation; its drives join them."""
        # The places the installer writes to, by their Windows names.
        self.profile = profile_text(self.wine_user)
        self.roots = {PROGRAM_FILES: self.program_files,
                      self.profile: drive_c(self.session.prefix, self.profile),
                      self.profile + "\\Desktop": os.path.join(self.session.prefix, "home")}
        self.exe_copy = (None, None)

    # Arrangements of the rows.

    def read_only_program_files(self):
        self.read_only(self.program_files)

    def hold_earlier_exe(self):
        write_bytes(self.exe, OLD_BYTES)
        hold(self.session, TARGET, self.addCleanup)

    def full_disk(self):
        """R: is a tmpfs too small for the payload, holding an earlier build."""
        folder = tempfile.mkdtemp(prefix="full-disk-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(os.rmdir, folder)
        size = 16 << 10
        self.assertGreater(len(self.payload), size, "expected a payload larger than the full disk")
        mount_tmpfs(folder, f"size={size}", self.unmount_at_end)
        write_bytes(os.path.join(folder, FOLDER_NAME, PROGRAM_NAME), OLD_BYTES)
        self.drive("R", folder)
        self.roots["R:"] = folder

    def earlier_exe_under_read_only_program_files(self):
        self.earlier_exe()
        self.read_only_program_files()

    def read_only_desktop(self):
        self.read_only(self.roots[self.profile + "\\Desktop"])

    def read_only_programs(self):
        self.read_only(self.programs)

    def earlier_menu_link_under_read_only_programs(self):
        write_bytes(self.menu_link, OLD_BYTES)
        self.read_only_programs()

    def remove_programs(self):
        """Without the folder the shell names no Start-menu folder; the installer runs from a drive of its own,
        whose root is watched."""
        os.rename(self.programs, self.programs + "-off")
        self.addCleanup(os.rename, self.programs + "-off", self.programs)
        self.own_drive_only()

    def dangle_desktop(self):
        """The prefix's Desktop, a link to the home folder, pointing at nothing."""
        desktop = os.path.join(self.roots[self.profile], "Desktop")
        target = os.readlink(desktop)
        os.remove(desktop)
        os.symlink(target + "-missing", desktop)
        self.addCleanup(os.symlink, target, desktop)
        self.addCleanup(os.remove, desktop)
        self.own_drive_only()

    def read_only_exe(self):
        write_bytes(self.exe, OLD_BYTES)
        os.chmod(self.exe, 0o444)

    def read_only_temporary(self):
        write_bytes(temporary(self.exe), OLD_BYTES)
        os.chmod(temporary(self.exe), 0o444)

    def read_only_desktop_link(self):
        self.install_once()
        os.chmod(self.desktop_link, 0o444)

    def folder_at_exe(self):
        os.makedirs(self.exe)

    def file_at_folder(self):
        write_bytes(self.folder, OLD_BYTES)

    def from_share(self):
        self.exe_copy = put_on_share(self.session, self.installer, self.addCleanup)

    def folder_at_desktop_link(self):
        os.makedirs(self.desktop_link)

    def user_files_at(self, place_link, temporaries=False):
        """A user's own files on the desktop, each named also by the desktop link or the executable, or by
        its temporary, through place_link(file, name)."""
        desktop = self.roots[self.profile + "\\Desktop"]
        os.makedirs(self.folder, exist_ok=True)
        for name, at in (("notes.txt", self.desktop_link), ("tool.dat", self.exe)):
            write_bytes(os.path.join(desktop, name), f"the user's own {name}\n".encode())
            self.addCleanup(os.remove, os.path.join(desktop, name))
            place_link(os.path.join(desktop, name), temporary(at) if temporaries else at)

    def symlinks_at_targets(self):
        self.user_files_at(os.symlink)

    def hard_links_at_temporaries(self):
        self.user_files_at(os.link, temporaries=True)

    def symlinks_at_temporaries(self):
        self.user_files_at(os.symlink, temporaries=True)

    def killed_install(self):
        """What an install killed while writing leaves: a whole temporary executable, a temporary link."""
        write_bytes(temporary(self.exe), self.payload[:109568])
        write_bytes(temporary(self.desktop_link), b"L" + bytes(75))

    def own_names_left(self):
        for left in (temporary(self.exe), temporary(self.desktop_link)):
            write_bytes(left, OLD_BYTES)
            for name in own_names(left):
                write_bytes(name, b"")

    def leftover_on_read_only_desktop(self):
        write_bytes(temporary(self.desktop_link), OLD_BYTES)
        self.read_only_desktop()

    def leftover_on_desktop_without_inodes(self):
        """The desktop a tmpfs whose inodes are all taken, one by the temporary link."""
        folder = tempfile.mkdtemp(prefix="no-inodes-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(os.rmdir, folder)
        mount_without_inodes(folder, self.unmount_at_end,
                             lambda at: write_bytes(os.path.join(at, temporary(LINK_NAME)), OLD_BYTES))
        desktop = os.path.join(self.roots[self.profile], "Desktop")
        target = os.readlink(desktop)
        os.remove(desktop)
        os.symlink(folder, desktop)
        self.addCleanup(os.symlink, target, desktop)
        self.addCleanup(os.remove, desktop)
        self.roots[self.profile + "\\Desktop"] = folder

    def own_names_taken(self):
        """Temporaries left beside the executable and the desktop link, and at every name the installer would
        clear them with a user's file; on the desktop the first name is a symbolic link to the user's notes."""
        desktop = self.roots[self.profile + "\\Desktop"]
        notes, link_temporary = os.path.join(desktop, "notes.txt"), temporary(self.desktop_link)
        for left in (temporary(self.exe), link_temporary):
            write_bytes(left, OLD_BYTES)
            for name in own_names(left)[left == link_temporary:]:
                write_bytes(name, USER_BYTES)
        write_bytes(notes, b"the user's own notes\n")
        os.symlink("notes.txt", own_names(link_temporary)[0])
        for path in [notes] + own_names(link_temporary):
            self.addCleanup(os.remove, path)

    def unregister_shell_link(self):
        exported = os.path.join(self.session.files.name, "shell-link.reg")
        self.session.wine("reg", "export", SHELL_LINK_CLASS, windows_path(exported), "/y")
        self.session.wine("reg", "delete", SHELL_LINK_CLASS, "/f")
        self.addCleanup(self.session.wine, "reg", "import", windows_path(exported))

    def long_program_files(self):
        """The folders above the install folder, which the installer does not make."""
        value = self.row.env["ProgramFiles"]
        folder = drive_c(self.session.prefix, value)
        os.makedirs(folder)
        self.addCleanup(shutil.rmtree, drive_c(self.session.prefix, "\\".join(value.split("\\")[:2])))
        self.roots[value] = folder

    def own_drive_only(self):
        self.exe_copy = self.own_drive()
        self.roots["M:"] = os.path.dirname(self.exe_copy[0])

    def earlier_exe(self):
        write_bytes(self.exe, OLD_BYTES)

    def bad_pictures(self):
        """A copy of the installer whose background and install button pictures lost their "BM"."""
        def change(layout):
            for name in ("background", "install_normal"):
                at = layout.index(read_bytes(picture(name)))
                layout[at:at + 2] = b"XX"
        data = carried.with_layout(read_bytes(self.installer), self.installer, change)
        exe = os.path.join(self.session.files.name, "bad-pictures", os.path.basename(self.installer))
        write_bytes(exe, data)
        self.exe_copy = (exe, None)

    # What is on disk.

    def describe(self, path):
        if os.path.islink(path):
            return f"symbolic link to {os.readlink(path)}"
        if os.path.isdir(path):
            return FOLDER
        data = read_bytes(path)
        known = {self.payload: PAYLOAD_FILE, OLD_BYTES: EARLIER, USER_BYTES: USERS}
        if data in known:
            return known[data]
        if path.endswith(".lnk"):
            return link(link_fields(path).get("Local path"))
        return f"{len(data)} bytes, sha1 {hashlib.sha1(data).hexdigest()}"

    def snapshot(self):
        """Every file and folder under the roots, by Windows name, with what it holds."""
        files = {}
        for name, root in self.roots.items():
            for folder, folders, names in os.walk(root):
                for entry in folders + names:
                    path = os.path.join(folder, entry)
                    files[name + "\\" + os.path.relpath(path, root).replace("/", "\\")] = self.describe(path)
        return files

    def localised(self, row):
        """The row with the profile folder of the session's user in its paths."""
        def here(text):
            return text.replace(ROOT_PROFILE + "\\", self.profile + "\\") if isinstance(text, str) else text

        return row._replace(failures=[tuple(map(here, failure)) for failure in row.failures],
                            files={here(path): here(what) for path, what in row.files.items()})

    def run_row(self, row):
        self.row = row
        self.arrange_places()
        row = self.localised(row)
        if row.arrange:
            getattr(self, row.arrange)()
        before = self.snapshot()
        self.start(row.env, *self.exe_copy)
        if row.colours:
            self.session.move_to(self.window, *AWAY)
            for rect, colour in row.colours:
                self.assertScreenFilled(rect, colour)
            self.session.key(self.window, "Escape")
            after = "Escape"
        elif row.failures:
            self.session.click(self.window, *INSTALL_CENTRE)
            box = self.read_box()
            if row.shortened:
                self.assertBoxShows(row.failures, box)
            else:
                self.assertEqual(self.expected_box(row.failures), box, "expected these lines, every path whole")
            self.assertFinishShown(False)
            self.session.key(self.window, "Escape")
            after = "Escape after the box"
        else:
            self.session.click(self.window, *INSTALL_CENTRE)
            self.wait_finish_shown()
            self.assertFinishShown()
            self.session.click(self.window, *INSTALL_CENTRE)
            after = "a click on the finish button"
        code = self.program.exit_code()
        self.assertEqual(0, code, f"expected exit code 0 after {after}, got {code}")
        self.assertEqual(1, self.program.processes(), "expected the installer to start no other process")
        expected = {path: what for path, what in before.items() if not self.install_path(path)}
        expected.update(row.files)
        self.assertFilesEqual(expected, self.snapshot())
        for name, what in row.files.items():
            if what.startswith(link("")):
                self.assertLink(self.unix_path(name), what[len(link("")):], row.item_list)

    def unix_path(self, name):
        """The Unix path of a file by its Windows name, below the deepest root that holds it."""
        root = max((root for root in self.roots if name.startswith(root + "\\")), key=len)
        return os.path.join(self.roots[root], *name[len(root) + 1:].split("\\"))

    @staticmethod
    def install_path(path):
        """A place the installer writes to, its temporaries and its own names beside them included."""
        names = path.split("\\")
        return FOLDER_NAME in names or names[-1] in [LINK_NAME, temporary(LINK_NAME)] + own_names(temporary(LINK_NAME))

    def assertScreenFilled(self, rect, colour):
        """Every pixel of the client rectangle has the colour, once the paint has come."""
        rgb = tuple(self.session.probe("syscolor", COLOR_BTNFACE)["rgb"]) if colour == "button face" else BLACK
        left, top, width, height = rect

        def colours():
            area = self.session.client_image(self.window).crop((left, top, left + width, top + height))
            return dict((c, n) for n, c in area.getcolors(width * height))

        want = {rgb: width * height}
        poll(lambda: colours() == want, timeout=5)
        self.assertEqual(want, colours(), f"expected {rect} filled with {colour} {rgb}; the colours there "
                         "with their pixel counts are these")

    def assertFilesEqual(self, expected, got):
        lost = {p: w for p, w in expected.items() if got.get(p) != w}
        extra = {p: w for p, w in got.items() if p not in expected}
        if lost or extra:
            lines = [f"  expected {p}: {w}; got {got.get(p, 'nothing')}" for p, w in sorted(lost.items())]
            lines += [f"  unexpected {p}: {w}" for p, w in sorted(extra.items())]
            self.fail("expected the files afterwards to match:\n" + "\n".join(lines))

    def run_damaged(self, copy):
        """A damaged copy shows the runtime's box before any window, ends with -1 and writes nothing."""
        self.arrange_places()
        built = read_bytes(self.installer)
        blocks = {LAYOUT: carried.find(built, carried.layout_blob(self.installer))}
        data = bytearray(read_bytes(copy.installer()))
        copy.change(data, blocks)
        if copy.sealed:
            seal(data)
        exe = os.path.join(self.session.files.name, "damaged", os.path.basename(self.installer))
        write_bytes(exe, data)
        before = self.snapshot()
        program = self.session.start_program(exe)
        self.addCleanup(program.kill)
        self.assertEndsByRuntimeError(self.session, program, copy.text)
        self.assertFilesEqual(before, self.snapshot())


    def run_damaged_payload(self, row):
        """A damaged payload shows the runtime's box at the click, instead of the window, and ends with -1,
        leaving the earlier build in place, no temporary beside it, and nothing else written."""
        _, change, sealed = row
        self.arrange_places()
        self.earlier_exe()
        exe, _ = self.carrying()
        data = bytearray(read_bytes(exe))
        change(data, {})
        if sealed:
            seal(data)
        write_bytes(exe, data)
        before = self.snapshot()
        self.start(exe=exe)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEndsByRuntimeError(self.session, self.program, DAMAGED_TEXT)
        self.assertFilesEqual(before, self.snapshot())


@test_per_row(ROWS, "run_row")
@test_per_row(DAMAGED_COPIES, "run_damaged")
@test_per_row(DAMAGED_PAYLOADS, "run_damaged_payload")
class FaultTest(FaultCase):
    pass


# A damaged copy never reaches the places, for any user: FaultTest runs them.
@test_per_row([row for row in ROWS if "read-only" in row.situation], "run_row")
class UnprivilegedFaultTest(Unprivileged, FaultCase):
    """The rows of read-only places as an unprivileged user, whom Wine refuses what the files' rights refuse:
    root writes to a read-only file whatever its rights say."""


if __name__ == "__main__":
    unittest.main(verbosity=2)
