#!/usr/bin/python3
"""No DLL from the installer's own folder: a downloads folder may hold anything.

The installer runs from a folder of its own, first as it is, with Wine's loader
tracing every DLL it loads (WINEDEBUG=+loaddll), through a start, an install,
a press on the note and a screen reader's reading of the window, the one run
that may load oleacc. Then a marker DLL (E2E_MARKER_DLL) lies beside it
under each name that trace gave but those loaded before its entry point, Wine
is told to prefer a native DLL of each of those names, which makes its loader
search the way Windows does for a name outside its KnownDLLs list (the
program's folder first), and the four runs are made again: none may load a DLL
from the installer's folder, by the trace or by the marker's own log, and each
must end as it did.

A DLL the installer loads by its full path in the system folder has what it
imports searched for in the system folder alone, as Wine's loader traces
each search (WINEDEBUG=+module).

OldLoaderTest does the same with the test-only installer_win7
(E2E_WIN7), whose search goes as on Windows 7 without its 2011 loader
update, where the application's folder stays first in the search: each DLL
that Windows would load by name later must already have been loaded from the
system folder, and each is asked for there at start, those Wine lacks
(ntmarta.dll, cryptbase.dll, clbcatq.dll) too. Wine's display driver is
left out there, since Windows has none of it: the application's folder
being first, its marker is what this build loads (measured: and
uxtheme.dll's too, before the installer loaded the system's first).
"""
import os
import re
import shutil
import unittest

from tools.testing.harness import poll, windows_path
from tools.testing.places import INSTALL_CENTRE, InstallTestCase

# Loaded before the installer's entry point, so nothing the installer does can
# change where they come from; planted, they stop its start whatever it does.
# On Windows its own imports are KnownDLLs (test_pe_flags.py holds the import
# table to that list), which the loader takes from the system folder together
# with what they import in turn. Wine 8 does not: with native first, it took
# each of these from the installer's folder when a marker lay there.
BEFORE_ENTRY = {
    "kernel32.dll": "Wine's loader loads it into every process",
    "kernelbase.dll": "Wine's kernel32 imports it",
    "gdi32.dll": "the installer imports it",
    "msvcrt.dll": "the installer imports it",
    "ole32.dll": "the installer imports it",
    "user32.dll": "the installer imports it",
    "advapi32.dll": "Wine's user32, gdi32 and ole32 import it",
    "combase.dll": "Wine's ole32 imports it",
    "rpcrt4.dll": "Wine's ole32 and combase import it",
    "sechost.dll": "Wine's user32 and advapi32 import it",
    "ucrtbase.dll": "Wine's user32, gdi32 and ole32 import it",
    "version.dll": "Wine's user32 imports it",
    "win32u.dll": "Wine's user32 and gdi32 import it",
    "zlib1.dll": "Wine's user32 imports it",
    "imm32.dll": "Wine's user32 loads it while it initialises",
}
# Loaded by name by Wine's user32, which on Windows draws through the kernel.
WINE_ONLY = {"winex11.drv": "Wine's display driver"}
SYSTEM_FOLDER = "c:\\windows\\system32\\"
PATHS = ["start", "install", "note", "reader"]
# The close button's centre and a point of the note, in the window's client area.
CLOSE_CENTRE = (482, 17)
NOTE_POINT = (300, 355)
LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:build_module Loaded L"(.*)" at [0-9A-F]+: \w+$')
# A load by the system folder's path, and the folders searched for what the DLL imports.
SEARCHED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:module:load_dll looking for L"(c:\\\\windows\\\\system32\\\\[^"]+)" '
                      r'in L"([^"]*)"$', re.IGNORECASE)
# What Windows 7 loads by name after the process has started, which the old loader's build loads first: the LZMA
# SDK's list for its installer and NSIS's ntmarta.dll, which the security calls behind making a folder load.
LOADED_LATER = ["uxtheme.dll", "dwmapi.dll", "userenv.dll", "setupapi.dll", "apphelp.dll", "propsys.dll",
                "cryptbase.dll", "oleacc.dll", "clbcatq.dll", "version.dll", "ntmarta.dll"]


class DllSearchTest(InstallTestCase):
    # Loaded by name, but of no DLL that Windows has.
    unplanted = {}
    # Loaded at every start, not only at a reader's first request.
    oleacc_first = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.installer = cls.installer_under_test()
        cls.browser_log = cls.session.logging_browser()
        cls.downloads = os.path.join(cls.session.files.name, "downloads")
        os.mkdir(cls.downloads)
        cls.copy = os.path.join(cls.downloads, os.path.basename(cls.installer))
        shutil.copy(cls.installer, cls.copy)
        cls.marker_log = os.path.join(cls.session.files.name, "markers.log")

    @classmethod
    def installer_under_test(cls):
        return cls.installer

    def run_path(self, path, planted=(), searched=None):
        """Runs the installer's copy through a path with the loader's trace, Wine told to prefer a native
        DLL of each planted name. Gives the paths of the DLLs its process loaded, in lower case, and what
        went otherwise than a normal run of the path, or None; with a list as searched, adds to it each load
        by a path in the system folder, in lower case, with the folders searched for its imports."""
        self.setUp()  # each run starts from a machine without an installation
        if os.path.exists(self.browser_log):
            os.remove(self.browser_log)
        names = [name[:-4] if name.endswith(".dll") else name for name in planted]
        defaults = self.session.env()["WINEDLLOVERRIDES"]
        wine_env = {"WINEDEBUG": "+pid,+loaddll" + (",+module" if searched is not None else ""),
                    "MARKER_LOG": windows_path(self.marker_log),
                    "WINEDLLOVERRIDES": f"{','.join(names)}=n,b;{defaults}" if names else defaults}
        program = self.session.start_program(self.copy, wine_env=wine_env)
        self.addCleanup(program.kill)
        try:
            self.drive(program, path)
            failure = None
        except AssertionError as error:
            failure = str(error)
        program.kill()
        loads = [LOADED.match(line) for line in program.output().splitlines()]
        loads = [(m.group(1), m.group(2).replace("\\\\", "\\").lower()) for m in loads if m]
        own = windows_path(self.copy).lower()
        pids = {pid for pid, dll in loads if dll == own}
        self.assertEqual(1, len(pids), f"expected one process of the installer in the {path} run's trace")
        if searched is not None:
            searches = [SEARCHED.match(line) for line in program.output().splitlines()]
            searched += [(m.group(2).replace("\\\\", "\\").lower(), m.group(3).replace("\\\\", "\\").lower())
                         for m in searches if m and m.group(1) in pids]
        return [dll for pid, dll in loads if pid in pids and dll != own], failure

    def drive(self, program, path):
        window = self.session.wait_window(program)
        if path == "install":
            self.session.click(window, *INSTALL_CENTRE)
            self.wait_finish_shown()
            self.assertInstalled()
        elif path == "note":
            self.session.click(window, *NOTE_POINT)
            self.assertTrue(poll(lambda: os.path.exists(self.browser_log), timeout=10),
                            "expected the note to open the download page")
        elif path == "reader":
            self.assertNamesRead("expected a reader to read every name")
        self.session.click(window, *(INSTALL_CENTRE if path == "install" else CLOSE_CENTRE))
        self.assertEqual(0, program.exit_code(10), "expected exit code 0 after the last press")

    def test_no_dll_is_loaded_from_the_installers_folder(self):
        names = set()
        for path in PATHS:
            loaded, failure = self.run_path(path)
            self.assertIsNone(failure, f"the {path} run without markers")
            self.assertEqual([], [dll for dll in loaded if not dll.startswith(SYSTEM_FOLDER)],
                             f"expected the {path} run to load DLLs from the system folder alone")
            self.assertEqual(path == "reader" or self.oleacc_first, SYSTEM_FOLDER + "oleacc.dll" in loaded,
                             f"expected oleacc loaded by a reader's request alone, in the {path} run")
            names |= {dll.rsplit("\\", 1)[-1] for dll in loaded}
        planted = sorted(names - set(BEFORE_ENTRY) - set(self.unplanted))
        self.assertIn("shell32.dll", planted, "expected the install and the note to load the shell")
        for name in planted:
            shutil.copy(os.environ["E2E_MARKER_DLL"], os.path.join(self.downloads, name))
        folder = windows_path(self.downloads).lower() + "\\"
        for path in PATHS:
            with self.subTest(path=path, planted=planted):
                if os.path.exists(self.marker_log):
                    os.remove(self.marker_log)
                loaded, failure = self.run_path(path, planted)
                self.assertEqual([], [dll for dll in loaded if dll.startswith(folder)],
                                 f"expected no DLL loaded from the installer's folder in the {path} run")
                markers = open(self.marker_log).read() if os.path.exists(self.marker_log) else ""
                self.assertEqual("", markers, f"expected no marker loaded in the {path} run")
                self.assertIsNone(failure, f"the {path} run with markers")


    def test_what_a_system_dll_imports_is_searched_for_in_the_system_folder_alone(self):
        searched = []
        for path in ("install", "reader"):
            _, failure = self.run_path(path, searched=searched)
            self.assertIsNone(failure, f"the {path} run")
        names = {dll.rsplit("\\", 1)[-1] for dll, _ in searched}
        self.assertTrue({"shell32.dll", "oleacc.dll"} <= names, f"expected the shell and oleacc loaded by their "
                        f"paths, got {sorted(names)}")
        wider = [(dll, folders) for dll, folders in searched
                 if {folder.rstrip("\\") for folder in folders.split(";")} != {SYSTEM_FOLDER.rstrip("\\")}]
        self.assertEqual([], wider, "expected every DLL loaded by its path to have its imports searched for in "
                         "the system folder alone")


class OldLoaderTest(DllSearchTest):
    unplanted = WINE_ONLY
    # Among what Windows 7 may load by name later, so loaded from the system folder at every start.
    oleacc_first = True

    @classmethod
    def installer_under_test(cls):
        return os.environ["E2E_WIN7"]

    # Windows 7 without its loader update knows no flag for it.
    test_what_a_system_dll_imports_is_searched_for_in_the_system_folder_alone = None

    def test_what_windows_7_loads_by_name_later_is_asked_for_at_start_in_the_system_folder(self):
        """By its path there, which is searched first for what it imports: the DLL's own folder."""
        searched = []
        _, failure = self.run_path("start", searched=searched)
        self.assertIsNone(failure, "the start run")
        first = {}
        for dll, folders in searched:
            first.setdefault(dll, folders.split(";")[0].rstrip("\\"))
        self.assertEqual({SYSTEM_FOLDER + name: SYSTEM_FOLDER.rstrip("\\") for name in LOADED_LATER},
                         {dll: folder for dll, folder in first.items() if dll.rsplit("\\", 1)[-1] in LOADED_LATER},
                         "expected each DLL Windows 7 loads by name later asked for at start by its path in the "
                         "system folder, which is searched first for what it imports")


if __name__ == "__main__":
    unittest.main()
