#!/usr/bin/python3
"""Drives a Windows program under Wine on a virtual X display, as a person would.

A Session owns one Xvfb display of a given size and the Wine processes it
starts in the run's prefix; it ends them all (wineserver -k) before it stops
the display, because a Wine process whose display goes away can hang.
Several sessions of different sizes may follow one another in one test.

A session may run Wine as an unprivileged user in a prefix that user owns
(setpriv), since root ignores file permissions; the display and the output
files stay root's. A session's files lie beside its prefix; another user's
session hands them to that user and copies a program it runs from elsewhere
among them first, since the build tree may lie in a folder that only root may
enter.

ctest runs each test by itself, side by side with others: a test's sessions
run in its own copy of the run's prefix (tools/testing/prefixes.py), since a session
kills every Wine process of its prefix, and each on a display of its own.

CTest passes the paths in the environment:
  E2E_MADE_PREFIX  the prefix made for the run, which each test copies
  E2E_PROBE        probe.exe, which answers questions about windows through Win32
  E2E_INSTALLER    the installer under test
  E2E_SIGNED_INSTALLER
                   the installer that ctest signing signed, for a test that
                   needs it beside the one under test
  E2E_LAYOUT_IDS   the roles of the layout as the build packed it (layout_entry)
  E2E_CONFIGURATION
                   the build's configuration: the payload, the host, the
                   product's title (configuration)

What Wine 8.0 does on Xvfb without a window manager (seen by hand):
- The X input focus stays PointerRoot, so keys reach a Wine window only while
  the pointer is over it. key() therefore gives the window the X focus first
  (xdotool windowfocus), and keys arrive wherever the pointer is.
- The first window a program shows is foreground and active in Win32 terms
  without help, and the keyboard focus is on it.
- A minimised window is iconic to Win32, its rectangle at (-32000, -32000),
  but its X window stays mapped and its last picture stays on screen: check
  minimising with the probe, never with pixels. The window stays foreground.
- Every Wine process of the prefix takes the screen size from the desktop
  process, which keeps the display it started on; hence one display per
  session and all Wine processes ended in between.
- Wine's exit status is the Windows exit code modulo 256, -1 showing as 255,
  but 1 for a code whose low byte alone is 0; the probe that runs a program
  tells its whole code (Program.full_exit_code).
- Wine sets ProgramFiles in a program's environment itself and ignores the
  Unix one; only a Windows parent can change or remove it, so programs are
  started through the probe (start_program's windows_env).
"""
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from tools.testing.prefixes import as_user, copy, wine_env

WINDOW_CLASS = "Velkorin.Window"
BROWSER_KEY = r"HKCU\Software\Wine\WineBrowser"


def _path(name):
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set; run this test through ctest")
    return value


def poll(condition, timeout=10.0, interval=0.05):
    """Calls condition until it gives a true value and returns that value, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def windows_path(path):
    """A Unix path as Wine's drive Z:, which maps the Unix root, names it."""
    return "Z:" + path.replace("/", "\\")


def start_display(width, height):
    """Xvfb on a display number of its own choosing, once it accepts connections: (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    display = ":" + number
    if number and poll(lambda: subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL).returncode == 0, timeout=10):
        return xvfb, display
    xvfb.kill()
    xvfb.wait()
    raise RuntimeError(f"Xvfb did not start (exit status {xvfb.returncode})" if not number
                       else f"display {display} accepts no connections")


class Program:
    """A Windows program running under Wine; its stdout and stderr go to files."""

    def __init__(self, process, output_path):
        self.process = process
        self.output_path = output_path

    def output(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def processes(self):
        """How many processes the program and its children started in all, itself counted, once it has
        ended: the probe that ran it says so."""
        match = re.search(r"^probe: (\d+) processes$", self.output(), re.MULTILINE)
        return int(match.group(1)) if match else None

    def exit_code(self, timeout=10.0):
        """The exit status once the program has ended (a Windows -1 is 255), or None if it still runs."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def full_exit_code(self, timeout=10.0):
        """The whole 32-bit Windows exit code, unsigned (-1 is 0xFFFFFFFF), once the program has ended, as the
        probe that ran it says; None if it still runs."""
        if self.exit_code(timeout) is None:
            return None
        match = re.search(r"^probe: exit code (0x[0-9a-f]{8})$", self.output(), re.MULTILINE)
        return int(match.group(1), 16) if match else None

    def answer(self, timeout=60.0):
        """A probe command's last line, its answer, once it has ended."""
        if self.exit_code(timeout) is None:
            raise AssertionError(f"expected the probe to answer within {timeout} s; it said {self.output()!r}")
        return json.loads(self.output().strip().splitlines()[-1])

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Session:
    def __init__(self, width=1024, height=768, prefix=None, user=None, locale="zh_CN.UTF-8"):
        """A session in the test's copy of the run's prefix, or in prefix as the Unix user (uid, gid) that
        owns it. Wine takes the system's code page from the locale: 936 from zh_CN.UTF-8, 1252 from
        en_US.UTF-8, 932 from ja_JP.UTF-8."""
        self.size = (width, height)
        self.locale = locale
        self.prefix = prefix or copy(_path("E2E_MADE_PREFIX"))
        self.user = user
        self.probe_exe = _path("E2E_PROBE")
        self.display = None
        self.xvfb = None
        self.programs = []
        self.files = None
        self.copies = {}
        self.browser_set = False

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    # Display and Wine environment.

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        self.files = tempfile.TemporaryDirectory(prefix="e2e-", dir=os.path.dirname(self.prefix))
        if self.user:
            os.chown(self.files.name, *self.user)
        self.copies = {}
        self.xvfb, self.display = start_display(*self.size)

    def stop(self):
        for program in self.programs:
            program.kill()
        if self.browser_set:
            self.wine("reg", "delete", BROWSER_KEY, "/v", "Browsers", "/f", check=False)
            self.browser_set = False
        subprocess.run(self.command("wineserver", "-k"), env=self.env(), stderr=subprocess.DEVNULL)
        subprocess.run(self.command("wineserver", "-w"), env=self.env(), timeout=30)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
            self.xvfb = None
        if self.files:
            self.files.cleanup()

    def command(self, *command):
        """A Wine command line of this session: run as its user, if it has one."""
        return as_user(self.user, command)

    def reachable(self, program):
        """The program, or for a session of another user, unless it lies beside the prefix, a copy of it
        in the session's files, which that user owns."""
        if not self.user or program.startswith(os.path.dirname(self.prefix) + os.sep):
            return program
        if program not in self.copies:
            folder = os.path.join(self.files.name, f"copy{len(self.copies)}")
            os.mkdir(folder)
            self.copies[program] = shutil.copy(program, folder)
            for path in (folder, self.copies[program]):
                os.chown(path, *self.user)
        return self.copies[program]

    def env(self):
        """The Unix environment of a Wine process of this session."""
        return wine_env(self.prefix, DISPLAY=self.display or "", LANG=self.locale, LC_ALL=self.locale)

    def wine(self, *command, check=True):
        """Runs a Wine command line in this session to its end, its output dropped; one that fails raises
        unless check is False."""
        subprocess.run(self.command("wine", *command), env=self.env(), check=check, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def set_browser(self, command):
        """Makes Wine's browser launcher in the prefix run command, never a browser of the machine's,
        until the session stops."""
        self.wine("reg", "add", BROWSER_KEY, "/v", "Browsers", "/d", command, "/f")
        self.browser_set = True

    def logging_browser(self):
        """Sets a browser that logs the addresses it is asked to open, one a line; gives the log's path."""
        log = os.path.join(self.files.name, "opened.log")
        browser = os.path.join(self.files.name, "browser.sh")
        with open(browser, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{log}'\n")
        os.chmod(browser, 0o755)
        self.set_browser(browser)
        return log

    # Programs and the probe.

    def start_program(self, exe, windows_env=None, windows_exe=None, wine_env=None, arguments=(),
                      working_folder=None):
        """Starts exe under Wine in its own folder, or in the Unix working_folder, named through Z: unless
        windows_exe names it otherwise, with the arguments on its command line.

        windows_env sets variables of the program's Windows environment, a value of None removing one;
        the program is started by the probe, since Wine sets some (ProgramFiles) whatever Unix says.
        wine_env sets variables of the Unix environment of the probe, which the program inherits: the
        place for Wine's own settings (WINEDEBUG, WINEDLLOVERRIDES).
        """
        variables = [f"{name}={value or ''}" for name, value in (windows_env or {}).items()]
        exe = self.reachable(exe)
        return self._started(["run", *variables, windows_exe or windows_path(exe), *arguments],
                             working_folder or os.path.dirname(exe), dict(self.env(), **(wine_env or {})))

    def start_probe(self, *args):
        """Starts a probe command that says it waits, then answers once what it waits for has come (see
        tests/probe/probe.c); a Program whose output holds both."""
        return self._started(list(map(str, args)), None, self.env())

    def _started(self, args, cwd, env):
        output_path = os.path.join(self.files.name, f"program{len(self.programs)}.out")
        with open(output_path, "wb") as output:
            process = subprocess.Popen(self.command("wine", self.reachable(self.probe_exe), *args), cwd=cwd, env=env,
                                       stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        program = Program(process, output_path)
        self.programs.append(program)
        return program

    def probe(self, *args):
        """Runs a probe command and gives its JSON answer; see tests/probe/probe.c for the commands."""
        # Files, not pipes: the Wine system processes that a first Wine process
        # starts inherit its output, and would hold a pipe open for good.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            code = subprocess.run(self.command("wine", self.reachable(self.probe_exe), *map(str, args)),
                                  env=self.env(), stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=60).returncode
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        command = " ".join(map(str, args))
        if code == 2 or not stdout.strip():
            raise RuntimeError(f"probe {command} failed with {code}: {stderr}")
        answer = json.loads(stdout)
        if "error" in answer:
            raise AssertionError(f"probe {command}: {answer['error']}")
        return answer

    def dump(self, window_class=WINDOW_CLASS):
        return self.probe("dump", window_class)

    def window(self, window_class=WINDOW_CLASS):
        """The first top-level window of the class, as the probe dumps it, or None."""
        windows = self.dump(window_class)["windows"]
        return windows[0] if windows else None

    def wait_window(self, program, window_class=WINDOW_CLASS, timeout=20.0):
        """Waits until the program shows a window of the class and gives it; fails if the program ends first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.probe("wait", window_class, 1)["hwnd"]:
                return self.window(window_class)
            if program.process.poll() is not None:
                raise AssertionError(f"expected a {window_class} window, but the program ended with exit status "
                                     f"{program.process.returncode}: {program.output()}")
        raise AssertionError(f"expected a visible {window_class} window within {timeout} s, none came")

    def hit(self, x, y, window_class=WINDOW_CLASS):
        """Where a press at client point (x, y) lands: a child identifier such as "0x16010002", "window" or "outside"."""
        return self.probe("hit", window_class, x, y)["hit"]

    # Mouse and keyboard, through the X server as a person's input would come.

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True, capture_output=True,
                              text=True).stdout

    def move_to(self, window, x, y):
        """Moves the pointer to client point (x, y) of a window as the probe dumped it."""
        left, top = window["client"][:2]
        # --sync waits for the pointer to arrive, and when it is there already, in vain for 15 s.
        if self.pointer() != (left + x, top + y):
            self.xdotool("mousemove", "--sync", left + x, top + y)

    def pointer(self):
        """Where the pointer is on the screen."""
        where = dict(line.split("=") for line in self.xdotool("getmouselocation", "--shell").split())
        return int(where["X"]), int(where["Y"])

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, window, x, y, button=1):
        self.move_to(window, x, y)
        self.xdotool("click", button)

    def double_click(self, window, x, y, button=1):
        self.move_to(window, x, y)
        self.xdotool("click", "--repeat", 2, "--delay", 80, button)

    def key(self, window, *keys):
        """Gives the window the X focus, then presses each key: xdotool names such as "Escape", "ctrl+a"."""
        self.xdotool("windowfocus", "--sync", self._x_window(window))
        self.xdotool("key", *keys)

    def _x_window(self, window):
        """The X window that shows a Win32 window: the topmost one of the same screen rectangle."""
        left, top, width, height = window["rect"]
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env(), check=True,
                              capture_output=True, text=True).stdout
        geometry = f"{width}x{height}+{left}+{top}"
        for line in tree.splitlines():
            fields = line.split()
            if fields and fields[0].startswith("0x") and geometry in fields:
                return fields[0]
        raise AssertionError(f"expected an X window at {geometry}, found none in:\n{tree}")

    # Pictures.

    def screenshot(self):
        png = subprocess.run(["import", "-window", "root", "-display", self.display, "png:-"], env=self.env(),
                             check=True, capture_output=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def client_image(self, window):
        """A screenshot of the window's client area."""
        left, top, width, height = window["client"]
        return self.screenshot().crop((left, top, left + width, top + height))


def compare_to_bmp(image, left, top, bmp_path, region=None):
    """Compares the image, from (left, top), with a region (x, y, width, height) of a BMP file, by default all of it.

    Gives (number of differing pixels, number of pixels, first difference or None); a difference is
    ((x, y) in the image, the image's RGB, (x, y) in the BMP, the BMP's RGB), in row order.
    """
    bmp = Image.open(bmp_path).convert("RGB")
    bx, by, width, height = region or (0, 0, *bmp.size)
    got = image.crop((left, top, left + width, top + height)).load()
    want = bmp.crop((bx, by, bx + width, by + height)).load()
    count, first = 0, None
    for y in range(height):
        for x in range(width):
            if got[x, y] != want[x, y]:
                count += 1
                first = first or ((left + x, top + y), got[x, y], (bx + x, by + y), want[x, y])
    return count, width * height, first


def installer():
    """The installer under test."""
    return _path("E2E_INSTALLER")


def signed_installer():
    """The installer that ctest signing signed."""
    return _path("E2E_SIGNED_INSTALLER")


def layout_entry(role):
    """The entry of the installer's layout with that role in assets/layout.txt, from the names file that the
    build packs beside the layout: its identifiers, name, rect (left, top, width, height) and the files its
    settings name ({setting: file name})."""
    with open(_path("E2E_LAYOUT_IDS"), encoding="utf-8") as names:
        return json.load(names)[role]


def configuration():
    """The build's configuration, as tools/building/settings.py wrote it from the distributor's settings beside the
    build: payload_file, download_page_host and download_page_address, product_title, and the signing settings
    (signing: {cert, key, pkcs12, ...: value})."""
    with open(_path("E2E_CONFIGURATION"), encoding="utf-8") as found:
        return json.load(found)


def control_id(role):
    """The child identifier, as the probe writes it, of the installer's control with that role."""
    return f"0x{layout_entry(role)['control']:08x}"


RUNTIME_ERROR_TITLE = "错误"
IDOK = 1


class E2ETestCase(unittest.TestCase):
    def assertEndsByRuntimeError(self, session, program, text):
        """The program shows the runtime's error box with the text and no window of its own, waits for it,
        and ends with exit code -1 once it is answered."""
        box = session.probe("msgbox", RUNTIME_ERROR_TITLE, 20)
        self.assertEqual(text, box["text"], f"expected the box text {text!r}, got {box['text']!r}")
        self.assertIsNone(box["owner"], f"expected a box without owner, got {box['owner']}")
        buttons = [button["id"] for button in box["buttons"]]
        self.assertEqual([IDOK], buttons, f"expected only an OK button, got {box['buttons']}")
        windows = session.dump()["windows"]
        self.assertEqual([], windows, f"expected no {WINDOW_CLASS} window with the box up, got {windows}")
        self.assertIsNone(program.exit_code(0.5), "expected the installer to wait for the box")
        session.probe("ok", RUNTIME_ERROR_TITLE)
        code = program.full_exit_code(10)
        self.assertEqual(0xFFFFFFFF, code, f"expected exit code -1, all 32 bits set, after OK on the error box, "
                         f"got {code}")
        gone = poll(lambda: session.window() is None, timeout=5)
        self.assertTrue(gone, f"expected no window left after OK on the error box, got {session.window()}")

    def assertMatchesBmp(self, image, left, top, bmp_path, region=None):
        count, total, first = compare_to_bmp(image, left, top, bmp_path, region)
        if count:
            (x, y), got, (bx, by), want = first
            self.fail(f"expected the pixels from ({left}, {top}) to equal {os.path.basename(bmp_path)} "
                      f"{region or 'whole'}; {count} of {total} differ, the first at ({x}, {y}): "
                      f"{got} where the picture's ({bx}, {by}) is {want}")


class SessionTestCase(E2ETestCase):
    """The tests of a class share one virtual display, started before the first of them."""

    @classmethod
    def setUpClass(cls):
        cls.installer = installer()
        cls.session = cls.new_session()
        cls.session.start()
        cls.addClassCleanup(cls.session.stop)

    @classmethod
    def new_session(cls):
        return Session()


def test_per_row(rows, check):
    """A class decorator: a test of its own for each row of a table, named after the row's first field, its
    situation, which runs the method named check with the row. ctest runs each test by itself, so the rows
    run side by side."""
    def decorate(cls):
        for row in rows:
            name = "test_" + re.sub(r"\W+", "_", row[0].lower()).strip("_")
            if hasattr(cls, name):
                raise ValueError(f"two rows of {cls.__name__} are named {name}: {row[0]!r}")

            def test(self, row=row):
                getattr(self, check)(row)
            test.__name__, test.__doc__ = name, row[0]
            setattr(cls, name, test)
        return cls
    return decorate
