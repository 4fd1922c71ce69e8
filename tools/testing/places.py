#!/usr/bin/python3
"""What the install tests share: where the installer puts things in the run's
prefix, the texts it shows, and a test case that starts it and reads its box.

The names, paths and texts that the tests expect of the installer are
written apart from the installer's own on purpose (install/targets.cpp, the
texts of install/ and shell/): they are the tests' oracles, what a user is
to see, so that a change of one in the program fails the tests until it is
made here too. Each is written once: here what more than one suite expects,
in its suite what one alone does. The identifiers and places of the controls
are the layout's, read from the build (layout_entry, control_id); tests that
check the layout against their own tables keep those values on purpose.

Wine runs as root here, which ignores file permissions, so a place that may
not be written is a read-only bind mount of itself; Wine reports that as
access refused. A read-only file refuses only a user other than root, whom
the sessions of Unprivileged tests run Wine as.
"""
import errno
import os
import pwd
import random
import re
import shutil
import struct
import subprocess
import tempfile
from collections import namedtuple

from tools.testing import carried
from tools.testing.harness import (IDOK, WINDOW_CLASS, Session, SessionTestCase, compare_to_bmp, configuration,
                                   control_id, layout_entry, poll)
from tools.testing.prefixes import copy, unprivileged, unprivileged_user

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
# The executable the build carries, PAYLOAD_FILE.
PAYLOAD = configuration()["payload_file"]
DESCRIPTION = "实现计算机快速关机"
FINISH_ID, BANNER_ID = control_id("FinishButton"), control_id("BannerBox")
INSTALL, FINISH, BANNER = (layout_entry(role) for role in ("InstallButton", "FinishButton", "BannerBox"))
INSTALL_RECT, FINISH_RECT = tuple(INSTALL["rect"]), tuple(FINISH["rect"])
INSTALL_CENTRE = (INSTALL_RECT[0] + INSTALL_RECT[2] // 2, INSTALL_RECT[1] + INSTALL_RECT[3] // 2)
# The banner's rows left of both buttons, where only the background lies beneath.
BANNER_LEFT = (BANNER["rect"][0], BANNER["rect"][1], INSTALL_RECT[0] - BANNER["rect"][0], BANNER["rect"][3])
# The pictures by the name picture() takes, as the layout names their files.
BACKGROUND = os.path.splitext(layout_entry("MainWindow")["files"]["picture"])[0]
INSTALL_NORMAL, FINISH_NORMAL = (os.path.splitext(entry["files"]["normal"])[0] for entry in (INSTALL, FINISH))
AWAY = (20, 150)
# What a screen reader is told each element is called, by its role in the layout: the words on its face,
# the window's the product's.
ACCESSIBLE_NAMES = {"MainWindow": "Velkorin 7.5 安装程序",
                    "NoteLabel": "如果无法运行，请您安装Microsoft .NET Framework4.0", "BannerBox": "正在安装...",
                    "FinishButton": "安装完成", "MinimiseButton": "最小化", "CloseButton": "关闭",
                    "InstallButton": "快速安装"}
BOX_TITLE = "安装未完成"
# How long the window may take to answer a message sent to it while the install waits: it looks for messages
# at least every 100 ms, and the bound leaves room for a loaded machine.
ANSWER_BOUND_MS = 500
# The runtime's box for a damaged installer.
DAMAGED_TEXT = "运行时出错!\r\n\r\n错误信息：安装程序已损坏，请重新下载。\r\n"
# What helps where a folder refused, and where the user declined the system's prompt for the rights.
ADMINISTRATOR_LINE = "请使用管理员账户重试。"
PROMPT_LINE = "请重试，并在系统询问是否允许更改时选择“是”。"
# Before the installer's own path, on a line of its own, where the elevated run could not start from it.
OWN_FILE_LINE = "安装程序文件："
# The causes the program words itself, where it says more than the system would.
READ_ONLY_FILE = "该文件为只读文件"
HIDDEN_FILE = "该文件为隐藏或系统文件"
FOLDER_IN_THE_WAY = "此处已有同名文件夹"
EARLIER_STEP = "上一步未能完成"
CANCELLED = 1223
ACCESS_DENIED, PATH_NOT_FOUND, SHARING_VIOLATION, ALREADY_EXISTS = 5, 3, 32, 183
SW_SHOW = 5
HAS_ID_LIST, HAS_LINK_INFO = 0x01, 0x02
OLD_BYTES = b"an earlier build of the application\n" * 64
# A payload made at test time: some MB of bytes that do not compress, stored with a dictionary of 1 MiB, so
# that its expansion keeps a window smaller than its output and it is read, expanded and written in many
# pieces; the quickest encoder settings, since the tests time nothing.
LARGE_PAYLOAD = 4 << 20
LARGE_TUNING = {"preset": 1, "dict_size": 1 << 20}

# What the install is called: its folder (in Program Files and in the Start menu), the program, the links.
FOLDER_NAME, PROGRAM_NAME, LINK_NAME = "Velkorin", "Quorvane7.5.exe", "Velkorin7.5.lnk"
# The system's Program Files, as Wine gives it; the Start menu's programs folder in a profile.
PROGRAM_FILES = "C:\\Program Files"
PROGRAMS_FOLDERS = ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")


def profile_text(user):
    """The profile folder of the Wine user of that name, which Wine names after the Unix user."""
    return "C:\\users\\" + user


def folder_text(program_files):
    """The install folder's path as the installer builds it from ProgramFiles' value: the value, then the
    suffix."""
    return program_files + "/" + FOLDER_NAME


def exe_text(program_files):
    return folder_text(program_files) + "/" + PROGRAM_NAME


def temporary(path):
    """The temporary beside a target that the installer writes its bytes to first: the last character "~"."""
    return path[:-1] + "~"


# The paths as the installer builds them for root, whose profile the rows of other users replace.
ROOT_PROFILE = profile_text("root")
FOLDER_TEXT, EXE_TEXT = folder_text(PROGRAM_FILES), exe_text(PROGRAM_FILES)
DESKTOP_LINK_TEXT = ROOT_PROFILE + "\\Desktop\\/" + LINK_NAME
PROGRAMS_TEXT = "\\".join((ROOT_PROFILE,) + PROGRAMS_FOLDERS) + "\\"
MENU_FOLDER_TEXT = PROGRAMS_TEXT + "/" + FOLDER_NAME
MENU_LINK_TEXT = MENU_FOLDER_TEXT + "/" + LINK_NAME


def shown_path(text):
    """A path text as the box shows it, as Windows writes it: backslashes, a run of separators as one but
    for the two that begin a network path."""
    text = text.replace("/", "\\")
    lead = "\\\\" if text.startswith("\\\\") else ""
    return lead + re.sub(r"\\+", lambda _: "\\", text[len(lead):])


# The executable's path as Windows writes it, where the links point.
TARGET = shown_path(EXE_TEXT)


def drive_c(prefix, text):
    """The Unix path in prefix of a path text on C:, which is the prefix's drive_c."""
    return os.path.join(prefix, "drive_c", *text[3:].split("\\"))


# Where the installer puts things in a prefix, as Unix paths.
InstallPaths = namedtuple("InstallPaths", "program_files programs folder exe desktop_link menu_folder menu_link")


def install_paths(prefix, user):
    """The places of an install in prefix for the Wine user of that name; the desktop is the prefix's home."""
    program_files = drive_c(prefix, PROGRAM_FILES)
    programs = os.path.join(drive_c(prefix, profile_text(user)), *PROGRAMS_FOLDERS)
    folder, menu_folder = os.path.join(program_files, FOLDER_NAME), os.path.join(programs, FOLDER_NAME)
    return InstallPaths(program_files, programs, folder, os.path.join(folder, PROGRAM_NAME),
                        os.path.join(prefix, "home", LINK_NAME), menu_folder, os.path.join(menu_folder, LINK_NAME))


def picture(name):
    return os.path.join(ASSETS, name + ".bmp")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def link_fields(path):
    """The link's fields as lnkinfo, a reader independent of the shell that wrote it, gives them, with its item
    list's parts as "Items" (a volume's name, a folder's or file's). Two read from the file where the format
    ([MS-SHLLINK]) puts them: the show command (offset 0x3C), which lnkinfo 20181227 shows as 0, and the
    local path of the link's information, which the link object writes in its process's ANSI code page:
    UTF-8, the installer's, for which lnkinfo has no code page."""
    out = subprocess.run(["lnkinfo", path], capture_output=True, text=True, check=True).stdout
    fields = {"Items": []}
    for line in out.splitlines():
        name, sep, value = line.strip().partition(":")
        name, value = name.strip(), value.strip()
        if sep and name in ("Volume name", "Name"):
            fields["Items"].append(value)
        if sep and name not in fields:
            fields[name] = value
    data = read_bytes(path)
    flags, fields["Show command"] = struct.unpack_from("<I", data, 0x14)[0], struct.unpack_from("<I", data, 0x3C)[0]
    if flags & HAS_LINK_INFO:
        info = 0x4C + (2 + struct.unpack_from("<H", data, 0x4C)[0] if flags & HAS_ID_LIST else 0)
        at = info + struct.unpack_from("<I", data, info + 16)[0]
        fields["Local path"] = data[at:data.index(b"\0", at)].decode()
    return fields


def mount_read_only(folder, at, undo):
    """Mounts the folder at `at` read-only, which refuses root too, as Wine runs here; undo(at) is called as
    soon as there is a mount to undo."""
    subprocess.run(["mount", "--bind", folder, at], check=True)
    undo(at)
    subprocess.run(["mount", "-o", "remount,bind,ro", at], check=True)


def mount_tmpfs(at, options, undo):
    """Mounts a tmpfs with these options (its size, its inodes) at `at`, a small disk for a fault; undo(at) is
    called as soon as there is a mount to undo."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", at], check=True)
    undo(at)


def mount_without_inodes(at, undo, leave):
    """Mounts a tmpfs at `at` whose inodes are all taken once leave(at) has written what the fault needs there."""
    mount_tmpfs(at, "size=64k,nr_inodes=8", undo)
    leave(at)
    for i in range(64):
        try:
            write_bytes(os.path.join(at, f"fill-{i}"), b"")
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
            return
    raise RuntimeError(f"{at} still has free inodes")


def put_on_share(session, exe, add_cleanup):
    """Copies exe to a folder that Wine gives as the share \\\\server\\share: Wine maps \\\\SERVER\\SHARE to its
    prefix's dosdevices/unc/SERVER/SHARE. Gives the copy's Unix and Windows paths, for start."""
    share = tempfile.mkdtemp(prefix="share-", dir=os.path.dirname(session.prefix))
    add_cleanup(shutil.rmtree, share)
    shutil.copy(exe, share)
    servers = os.path.join(session.prefix, "dosdevices", "unc", "server")
    os.makedirs(servers)
    add_cleanup(shutil.rmtree, os.path.dirname(servers))
    os.symlink(share, os.path.join(servers, "share"))
    name = os.path.basename(exe)
    return os.path.join(share, name), "\\\\server\\share\\" + name


def hold(session, path, add_cleanup, for_deletion=False):
    """Holds the file at the path text open from a second program until the test ends: with no sharing, as a
    running application does, or for its deletion, sharing everything, as a program that may remove it."""
    env = {"HOLD_FILE": path}
    if for_deletion:
        env["HOLD_FOR"] = "delete"
    helper = session.start_program(os.environ["E2E_HOLD_FILE"], env)
    add_cleanup(helper.kill)
    if not poll(lambda: "held" in helper.output(), timeout=15):
        raise AssertionError(f"expected the helper to hold {path}; it said {helper.output()!r}")


class Unprivileged:
    """Makes the session of a SessionTestCase one as the unprivileged user velkorin-e2e, in a copy of the
    prefix made for that user: root ignores file permissions, so only such a user meets a read-only file as
    a user does. ctest makes that prefix for these tests alone (the fixture wine_unprivileged)."""

    ctest_fixtures = ("wine_unprivileged",)

    @classmethod
    def new_session(cls):
        return Session(prefix=copy(unprivileged(os.environ["E2E_MADE_PREFIX"])), user=unprivileged_user())


class InstallTestCase(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        prefix = cls.session.prefix
        # Wine names the profile folder after the Unix user.
        cls.wine_user = pwd.getpwuid(cls.session.user[0]).pw_name if cls.session.user else "root"
        (cls.program_files, cls.programs, cls.folder, cls.exe, cls.desktop_link, cls.menu_folder,
         cls.menu_link) = install_paths(prefix, cls.wine_user)
        cls.payload = read_bytes(PAYLOAD)

    def setUp(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.menu_folder, ignore_errors=True)
        if os.path.isdir(self.desktop_link) and not os.path.islink(self.desktop_link):
            shutil.rmtree(self.desktop_link)
        elif os.path.lexists(self.desktop_link):
            os.remove(self.desktop_link)
        if os.path.lexists(temporary(self.desktop_link)):
            os.remove(temporary(self.desktop_link))

    def start(self, windows_env=None, exe=None, windows_exe=None):
        """Starts the installer, or the copy exe, which windows_exe may name on a drive other than Z:."""
        self.program = self.session.start_program(exe or self.installer, windows_env, windows_exe)
        self.addCleanup(self.program.kill)
        self.window = self.session.wait_window(self.program)

    def children(self):
        return {child["id"]: child for child in self.session.window()["children"]}

    def install_once(self):
        """A whole install, ended by the finish button with exit code 0."""
        self.start()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected the install to end with exit code 0")

    def carrying(self, base=None, size=LARGE_PAYLOAD):
        """A copy of the installer, or of the build base, in a folder of its own in the session's files, that
        carries a payload of size bytes made now; its path and the payload."""
        folder = tempfile.mkdtemp(dir=self.session.files.name)
        payload, exe = os.path.join(folder, "payload.bin"), os.path.join(folder, os.path.basename(self.installer))
        write_bytes(payload, random.Random(size).randbytes(size))
        carried.write_with_payload(base or self.installer, exe, payload, **LARGE_TUNING)
        return exe, read_bytes(payload)

    def wait_finish_shown(self):
        if not poll(lambda: self.children()[FINISH_ID]["visible"], timeout=15):
            self.fail("expected the finish button shown after the install, it stayed hidden")

    def damaged_copy(self):
        """A copy of the installer, in the session's files, with a byte of its compressed layout changed."""
        image = bytearray(read_bytes(self.installer))
        at, length = carried.find(image, carried.layout_blob(self.installer))
        image[at + length // 2] ^= 0x10
        exe = os.path.join(self.session.files.name, "damaged", os.path.basename(self.installer))
        write_bytes(exe, image)
        return exe

    def assertNamesRead(self, msg):
        """A screen reader reads each element by the name it is to have."""
        names = {role: element.get("name") for role, element in self.read_accessible().items()}
        self.assertEqual(ACCESSIBLE_NAMES, names, msg)

    def read_accessible(self):
        """What a screen reader reads of the window and its controls, by role: each element as the probe
        gives it (acc), the window's with the elements its object lists."""
        answer = self.session.probe("acc", WINDOW_CLASS)
        elements = {child["id"]: child for child in answer["children"]}
        return {role: answer["window"] if role == "MainWindow" else elements[control_id(role)]
                for role in ACCESSIBLE_NAMES}

    def assertAnswering(self, seconds, during):
        """For seconds, the window answers each message sent to it within ANSWER_BOUND_MS, and the system's hang
        check never takes it for hung."""
        ping = self.session.probe("ping", WINDOW_CLASS, seconds)
        self.assertTrue(ping["answered"] and not ping["hung"] and ping["longest_ms"] < ANSWER_BOUND_MS,
                        f"expected the window to answer within {ANSWER_BOUND_MS} ms and never be taken for hung "
                        f"{during}: {ping}")

    def read_box(self):
        """The failure box's text, once it is shown and lies on the screen; then presses its OK button."""
        box = self.session.probe("msgbox", BOX_TITLE, 15)
        self.session.probe("ok", BOX_TITLE)
        self.assertEqual(self.window["hwnd"], box["owner"], "expected the box owned by the main window")
        # By its identifier: its caption is the system's, in the system's language.
        self.assertEqual([IDOK], [button["id"] for button in box["buttons"]], f"expected an OK button only, "
                         f"got {box['buttons']}")
        left, top, width, height = box["rect"]
        screen_width, screen_height = box["screen"]
        self.assertTrue(0 <= left and left + width <= screen_width and height <= screen_height,
                        f"expected the box {box['rect']} on the screen of {box['screen']}")
        return box["text"]

    def reason(self, what):
        """The words after a path: a cause given as text, or the system's text for an error code, or the
        code itself where the system has none (an HRESULT in hex)."""
        if isinstance(what, str):
            return what
        try:
            return self.session.probe("message", what)["text"].rstrip("\r\n ")
        except AssertionError:
            return f"错误代码 0x{what:08X}" if what >> 31 else f"错误代码 {what}"

    def expected_lines(self, failures, administrator=False, own_file=None):
        """The box's lines for failed steps given as (name, path text or None, error code or cause): a line
        of a step with a path as (before the path, the path as Windows writes it, after it), the others as
        texts; then the installer's own file where the steps failed for it. A refusal by the prompt's cancel
        brings its hint; one by access denied the administrator's only where an administrator's run could
        lift it (administrator): a machine-wide step refused to a run without those rights."""
        lines = ["以下步骤未能完成："]
        for name, path, what in failures:
            reason = self.reason(what)
            lines.append((f"{name}：", shown_path(path), f"（{reason}）") if path else f"{name}：{reason}")
        if own_file:
            lines.append((OWN_FILE_LINE, own_file, ""))
        codes = [what for _, _, what in failures]
        lines += [line for code, line in ((CANCELLED, PROMPT_LINE), (ACCESS_DENIED, ADMINISTRATOR_LINE))
                  if code in codes and (code != ACCESS_DENIED or administrator)]
        return lines

    def expected_box(self, failures, administrator=False, own_file=None):
        """The box text for failed steps whose lines all fit: every path whole."""
        return "\r\n".join(line if isinstance(line, str) else "".join(line)
                            for line in self.expected_lines(failures, administrator, own_file))

    def assertBoxShows(self, failures, text):
        """The box lists the failed steps; a path may be shortened in the middle, as head…tail of it."""
        expected = self.expected_lines(failures)
        got = text.split("\r\n")

        def matches(want, line):
            if isinstance(want, str):
                return want == line
            before, path, after = want
            if not (line.startswith(before) and line.endswith(after)):
                return False
            shown = line[len(before):len(line) - len(after)]
            head, cut, tail = shown.partition("…")
            return shown == path or (cut and head and tail and path.startswith(head) and path.endswith(tail) and
                                     len(head) + len(tail) < len(path))

        if len(expected) != len(got) or not all(map(matches, expected, got)):
            self.assertEqual(self.expected_box(failures), text, "expected these lines, a path whole or "
                             "shortened in the middle")

    def assertScreenShows(self, rect, name):
        """The rectangle on screen equals the picture, once the repaint has come: a control's picture from
        its corner, the background picture at the same place."""
        left, top, width, height = rect
        region = rect if name == BACKGROUND else (0, 0, width, height)
        x, y = self.window["client"][0] + left, self.window["client"][1] + top
        poll(lambda: compare_to_bmp(self.session.screenshot(), x, y, picture(name), region)[0] == 0, timeout=5)
        self.assertMatchesBmp(self.session.screenshot(), x, y, picture(name), region)

    def assertInstalled(self, target=TARGET, payload=None):
        """Everything in place, the executable byte-identical to the build's payload or to the payload given."""
        self.assertEqual([PROGRAM_NAME], os.listdir(self.folder), "expected the install folder to hold the "
                         "executable alone")
        self.assertTrue(read_bytes(self.exe) == (payload or self.payload), "expected the installed executable "
                        f"byte-identical to {'the payload given' if payload else PAYLOAD}")
        self.assertEqual([LINK_NAME], os.listdir(self.menu_folder),
                         "expected the Start-menu folder to hold its link alone")
        self.assertLinks(target)

    def assertLinks(self, target=TARGET):
        for link in (self.desktop_link, self.menu_link):
            self.assertLink(link, target)

    def assertLink(self, link, target=TARGET, item_list=True):
        """The link points at the target, its item list (unless item_list is False) naming it part by part as
        Windows writes it, with the description, shown as SW_SHOW, and with no working folder, arguments, icon
        or hotkey."""
        volume, parts = target[:3], target[3:].split("\\")
        # Below a file that stands at the install folder's name the shell can name no part: none at all.
        items = [] if target == TARGET and os.path.isfile(self.folder) else [volume, *parts]
        self.assertTrue(os.path.exists(link), f"expected the link {link}, there is none")
        fields = link_fields(link)
        got = (fields.get("Local path"), fields["Items"], fields.get("Description"), fields["Show command"])
        self.assertEqual((target, items if item_list else got[1], DESCRIPTION, SW_SHOW), got,
                         f"expected {link} to point at the executable with the description")
        unset = {name: fields.get(name) for name in ("Working directory", "Command line arguments", "Icon location",
                                                     "Relative path")}
        self.assertEqual(({name: None for name in unset}, "0"), (unset, fields.get("Hot Key value")),
                         f"expected {link} to set no other field")

    def assertFinishShown(self, shown=True):
        """After the install the finish button shows and the banner is hidden; after a failed one (shown False)
        neither shows, the window as before the click. Beside the buttons lies the background."""
        children = self.children()
        self.assertEqual((shown, False), (children[FINISH_ID]["visible"], children[BANNER_ID]["visible"]),
                         "expected the finish button visible and the banner hidden" if shown else
                         "expected neither the finish button nor the banner after a failed install")
        self.session.move_to(self.window, *AWAY)
        self.assertScreenShows(*((FINISH_RECT, FINISH_NORMAL) if shown else (INSTALL_RECT, INSTALL_NORMAL)))
        self.assertScreenShows(BANNER_LEFT, BACKGROUND)

    def unmount_at_end(self, at):
        self.addCleanup(subprocess.run, ["umount", at], check=True)

    def read_only(self, path):
        mount_read_only(path, path, self.unmount_at_end)

    def drive(self, letter, folder):
        """Maps the Unix folder as drive LETTER of the prefix for the test."""
        link = os.path.join(self.session.prefix, "dosdevices", letter.lower() + ":")
        os.symlink(folder, link)
        self.addCleanup(os.remove, link)

    def own_drive(self):
        """Copies the installer to the root of a drive M: of its own and takes Z: out of the prefix for the
        test: Wine takes a path that begins with "/" for a Unix path while some drive maps the Unix root.
        Gives the copy's Unix and Windows paths, for start."""
        drive = tempfile.mkdtemp(prefix="install-drive-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(shutil.rmtree, drive)
        shutil.copy(self.installer, drive)
        self.drive("M", drive)
        dosdevices = os.path.join(self.session.prefix, "dosdevices")
        os.rename(os.path.join(dosdevices, "z:"), os.path.join(dosdevices, "z-off"))
        self.addCleanup(os.rename, os.path.join(dosdevices, "z-off"), os.path.join(dosdevices, "z:"))
        name = os.path.basename(self.installer)
        return os.path.join(drive, name), "M:\\" + name
