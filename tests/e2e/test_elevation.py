#!/usr/bin/python3
"""The Program Files steps handed to an elevated second run of the installer.

Wine gives every process a full administrator's token, so the shipped
installer never asks for one here. The test-only installer_limited
(tests/limited/limited_seams.cpp) answers "not elevated" for its token and
can be told, through its environment, to have its own first attempt at the
Program Files steps refused, the system's prompt declined, or its elevated
run held before its first step until the test lets it go; its elevated run,
started through the shell's "runas" as on Windows, is the shipped code.
Under Wine that run holds the same user's rights as the first and inherits
its environment, so a folder that refuses the user refuses it too.
"""
import concurrent.futures
import os
import shutil
import tempfile
import time
import unittest

from tools.testing import carried
from tools.testing.harness import WINDOW_CLASS, control_id, installer, poll, test_per_row, windows_path
from tools.testing.places import (ACCESS_DENIED, ALREADY_EXISTS, CANCELLED, DAMAGED_TEXT, EARLIER_STEP, EXE_TEXT,
                                  FOLDER_IN_THE_WAY, FOLDER_TEXT, HIDDEN_FILE, INSTALL_CENTRE, OLD_BYTES, PROGRAM_NAME,
                                  READ_ONLY_FILE, TARGET, InstallTestCase, Unprivileged, drive_c, exe_text,
                                  folder_text, put_on_share, read_bytes, shown_path, temporary, write_bytes)

ELEVATED = "/elevated"
INSTALL_ID = control_id("InstallButton")
S_OK, DISP_E_MEMBERNOTFOUND = "0x00000000", "0x80020003"
# The message a reader's press posts to a control (DefaultActionMessage, shell/kinds/controls.h), which any
# program may post too.
READER_PRESS_MESSAGE = "0x8067"
ENDED_EARLY = "提升权限的安装进程提前结束"
OWN_FILE_CHANGED = "安装程序文件已不在原处或已被替换"

# The elevated run's exit code as install/elevation.h lays it out: the tag 0x2A in the top byte, the cause
# (FailureCause of install/outcome.h), the step, the system error code.
STEP_DONE, SYSTEM_ERROR, PROGRAM_FILES_NOT_SYSTEMS = 0, 1, 12
WHOLE_RUN = 7


def elevated_result(cause, error=0, step=0):
    return 0x2A << 24 | cause << 20 | step << 16 | error


def limited():
    return os.environ["E2E_LIMITED"]


class ElevationTestCase(InstallTestCase):
    def start_limited(self, windows_env=None, exe=None, windows_exe=None, **asked):
        """Starts installer_limited, or its copy exe, with VELKORIN_LIMITED_<NAME> set for each asked NAME (hold:
        held until release()), a trace of the elevated runs, on the prefix's drive, which the session's user
        may write, and windows_env."""
        trace, held = "C:\\elevated-runs.log", "C:\\elevated-run.held"
        self.trace, self.held = drive_c(self.session.prefix, trace), drive_c(self.session.prefix, held)
        for path in (self.trace, self.held):
            if os.path.exists(path):
                os.remove(path)
            self.addCleanup(lambda path=path: os.path.exists(path) and os.remove(path))
        env = {f"VELKORIN_LIMITED_{name.upper()}": value for name, value in asked.items()}
        env["VELKORIN_LIMITED_TRACE"] = trace
        if asked.get("hold"):
            env["VELKORIN_LIMITED_HOLD"] = held
        self.start(dict(env, **(windows_env or {})), exe or limited(), windows_exe)

    def traced(self, start):
        lines = read_bytes(self.trace).decode().splitlines() if os.path.exists(self.trace) else []
        return [line[len(start):] for line in lines if line.startswith(start)]

    def assertElevatedRunsAskedFor(self, count):
        asked = len(self.traced("elevated run asked for"))
        self.assertEqual(count, asked, f"expected {count} elevated run(s) asked for in the click, got {asked}")

    def assertProcesses(self, count):
        got = self.program.processes()
        self.assertEqual(count, got, f"expected {count} process(es) in all, the installer counted, got {got}")

    def click_and_hold(self):
        """Clicks 快速安装 and waits for the elevated run to hold before its first step; gives its process."""
        self.session.click(self.window, *INSTALL_CENTRE)
        return self.wait_held()

    def wait_held(self):
        """Waits for the installer to hold, the prompt or the elevated run; gives the holding process."""
        pid = poll(lambda: os.path.exists(self.held) and read_bytes(self.held).strip(), timeout=15)
        self.assertTrue(pid, "expected the installer to hold")
        return int(pid)

    def release(self):
        os.remove(self.held)

    def assertBoxAndEscape(self, failures, processes, target=TARGET, administrator=False, own_file=None):
        """The box lists the failures (with the administrator's hint, the installer's own file, where told);
        the links to target are made all the same; Escape then ends the installer with 0."""
        self.assertEqual(self.expected_box(failures, administrator, own_file), self.read_box())
        self.assertLinks(target)
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.full_exit_code(), "expected exit code 0 after Escape")
        self.assertProcesses(processes)

    def assertMachineWideStepsFail(self, reason, processes, second_reason=None, administrator=False):
        """A click: the box lists both Program Files steps failed, the second for the reason of the first
        unless told otherwise, the links are made all the same, one elevated run was asked for; Escape then
        ends the installer with 0."""
        self.session.click(self.window, *INSTALL_CENTRE)
        failures = [("创建安装文件夹", FOLDER_TEXT, reason), ("写入程序文件", EXE_TEXT, second_reason or reason)]
        self.assertBoxAndEscape(failures, processes, administrator=administrator)
        self.assertFalse(os.path.exists(self.folder), "expected no install folder")
        self.assertElevatedRunsAskedFor(1)

    def assertFinishEnds(self, processes=2):
        """The finish button shows after the whole install; a click on it ends the installer with 0."""
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.full_exit_code(), "expected exit code 0 after a click on the finish button")
        self.assertProcesses(processes)


class ElevationTest(ElevationTestCase):
    def test_refused_steps_go_to_one_elevated_run_from_the_installer_s_file_and_the_links_stay_the_users(self):
        self.start_limited(refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertElevatedRunsAskedFor(1)
        self.assertEqual([windows_path(limited())], self.traced("elevated run from "))
        self.assertFinishEnds()

    def test_a_payload_larger_than_the_window_its_expansion_keeps_installs_byte_identical_through_it(self):
        """The elevated run streams the payload from its file as the first does, and the first checks what it
        left by reading it in pieces."""
        exe, payload = self.carrying(limited())
        self.start_limited(exe=exe, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertElevatedRunsAskedFor(1)
        self.assertInstalled(payload=payload)
        self.assertFinishShown()

    def test_a_payload_damaged_in_the_elevated_run_shows_the_first_run_s_damage_box(self):
        """The elevated run reads the file the first run holds: what it finds damaged is damaged for both, and
        the earlier build stays."""
        write_bytes(self.exe, OLD_BYTES)
        exe, _ = self.carrying(limited())
        data = bytearray(read_bytes(exe))
        at, length = carried.payload_block(data)
        data[at + length // 2] ^= 0x10
        write_bytes(exe, data)
        self.start_limited(exe=exe, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEndsByRuntimeError(self.session, self.program, DAMAGED_TEXT)
        self.assertElevatedRunsAskedFor(1)
        self.assertEqual([PROGRAM_NAME], os.listdir(self.folder), "expected the earlier build alone")
        self.assertTrue(read_bytes(self.exe) == OLD_BYTES, "expected the earlier build kept")
        for place in (self.desktop_link, self.menu_folder):
            self.assertFalse(os.path.lexists(place), f"expected nothing at {place}")

    def test_declined_prompt_fails_both_steps_and_says_what_helps(self):
        self.start_limited(refuse="1", prompt="declined")
        self.assertMachineWideStepsFail(CANCELLED, processes=1)

    def test_temporary_left_in_a_refusing_folder_goes_to_the_elevated_run(self):
        """What a killed elevated install leaves in Program Files: its temporary, which the user may not
        clear, so the executable's step goes to the elevated run. Under Wine that run is refused too, and
        its token, the test build's, says it lacks the rights: an administrator's account may help."""
        write_bytes(temporary(self.exe), OLD_BYTES)
        self.read_only(self.folder)
        self.start_limited()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("写入程序文件", EXE_TEXT, ACCESS_DENIED)], administrator=True),
                         self.read_box())
        self.assertElevatedRunsAskedFor(1)
        self.assertEqual([temporary(PROGRAM_NAME)], os.listdir(self.folder), "expected the temporary alone")
        self.assertTrue(read_bytes(temporary(self.exe)) == OLD_BYTES, "expected the temporary as it was")
        self.assertLinks()
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")
        self.assertProcesses(2)

    def test_elevated_run_started_by_hand_makes_the_folder_and_the_executable_only(self):
        program = self.session.start_program(installer(), arguments=[ELEVATED])
        self.addCleanup(program.kill)
        # A window or a box would wait for the user; the run ends on its own.
        self.assertEqual(elevated_result(STEP_DONE), program.full_exit_code(20), f"expected the run to end by "
                         f"itself with its result of a whole install: {program.output()}")
        self.assertEqual([PROGRAM_NAME], os.listdir(self.folder), "expected the executable alone")
        self.assertTrue(read_bytes(self.exe) == self.payload, "expected the executable byte-identical")
        for place in (self.desktop_link, self.menu_folder):
            self.assertFalse(os.path.lexists(place), f"expected nothing at {place}")
        self.assertEqual(1, program.processes(), "expected no other process started")

    def test_elevated_run_of_a_damaged_copy_shows_nothing_and_ends_with_its_code(self):
        program = self.session.start_program(self.damaged_copy(), arguments=[ELEVATED])
        self.addCleanup(program.kill)
        self.assertEqual(elevated_result(SYSTEM_ERROR, 1392, WHOLE_RUN), program.full_exit_code(20),
                         f"expected the damaged run to end by itself with ERROR_FILE_CORRUPT for all its steps: "
                         f"{program.output()}")
        self.assertFalse(os.path.lexists(self.folder), "expected no install folder")

    def test_any_other_command_line_is_a_normal_run_that_writes_nothing_before_the_click(self):
        for arguments in ([ELEVATED, "C:\\Elsewhere"], ["C:\\Elsewhere", ELEVATED], [ELEVATED + "x"], ["/Elevated"],
                          [f'"{ELEVATED}"']):
            with self.subTest(arguments=arguments):
                self.program = self.session.start_program(installer(), arguments=arguments)
                self.addCleanup(self.program.kill)
                self.window = self.session.wait_window(self.program)
                self.assertFalse(os.path.lexists(self.folder), "expected no install folder before the click")
                self.session.key(self.window, "Escape")
                self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")

    def test_started_from_a_share_the_elevated_run_starts_from_the_file_s_final_path(self):
        """Wine names the share's file "UNC\\server\\share\\…" and its final path by the drive that maps the
        share's Unix folder: the elevated run starts from the latter."""
        exe, windows_exe = put_on_share(self.session, limited(), self.addCleanup)
        self.start_limited(exe=exe, windows_exe=windows_exe, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertEqual([windows_path(os.path.realpath(exe))], self.traced("elevated run from "))
        self.assertFinishEnds()

    def test_where_the_final_path_does_not_fit_the_elevated_run_starts_from_the_path_it_was_started_by(self):
        """The installer on a share whose Unix folder's path is longer than MAX_PATH: Wine names the file's
        final path by drive Z:, which does not fit, as a volume without a drive letter gives none; the run
        starts from the share's path."""
        folder = tempfile.mkdtemp(prefix="deep-share-", dir=os.path.dirname(self.session.prefix))
        self.addCleanup(shutil.rmtree, folder)
        deep = os.path.join(folder, *["a-folder-deep-down-" * 4] * 4)
        os.makedirs(deep)
        self.assertGreater(len(windows_path(deep)), 260, "expected a folder whose path does not fit MAX_PATH")
        exe = shutil.copy(limited(), deep)
        servers = os.path.join(self.session.prefix, "dosdevices", "unc", "server")
        os.makedirs(servers)
        self.addCleanup(shutil.rmtree, os.path.dirname(servers))
        os.symlink(deep, os.path.join(servers, "share"))
        started = "\\\\server\\share\\" + os.path.basename(exe)
        self.start_limited(exe=exe, windows_exe=started, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        # As Wine names a program started from a share, in the elevated run too.
        self.assertEqual(["UNC" + started[1:]], self.traced("elevated run from "))
        self.assertFinishEnds()


# /elevated started by hand with its ProgramFiles: (situation, the value, whether it is the system's folder). The
# system's is that folder in any form that Windows resolves to it (its short name: install_tests).
PROGRAM_FILES_BY_HAND = [
    ("ProgramFiles another folder", "C:\\Elsewhere", False),
    ("ProgramFiles unset", None, False),
    ("ProgramFiles a folder inside the system's", "C:\\Program Files\\Common Files", False),
    ("ProgramFiles the system's in other letters with a separator after it", "c:\\PROGRAM FILES\\", True),
    ("ProgramFiles the system's by way of another folder", "C:\\windows\\..\\Program Files", True),
    ("ProgramFiles the system's with a space after it", "C:\\Program Files ", True),
    ("ProgramFiles the system's as a path that Windows takes as it is", "\\\\?\\C:\\Program Files", True),
    ("ProgramFiles the system's as a device path", "\\\\.\\C:\\Program Files", True),
]
# The first run's ProgramFiles in forms of the system's folder that its steps' paths resolve as well, so the
# elevated run is asked for: (situation, the value).
SYSTEMS_IN_OTHER_FORMS = [
    ("The system's folder in other letters goes to the elevated run", "c:\\PROGRAM FILES\\"),
    ("The system's folder as a device path goes to the elevated run", "\\\\.\\C:\\Program Files"),
]


@test_per_row(PROGRAM_FILES_BY_HAND, "check_by_hand")
@test_per_row(SYSTEMS_IN_OTHER_FORMS, "check_other_form")
class ProgramFilesTest(ElevationTestCase):
    """The elevated run writes into the system's Program Files only, and only when its own ProgramFiles, which
    the user may set on Windows, names that folder too; the first run asks for it only then."""

    def check_by_hand(self, row):
        _, value, systems = row
        elsewhere = drive_c(self.session.prefix, "C:\\Elsewhere")
        os.makedirs(elsewhere)
        self.addCleanup(shutil.rmtree, elsewhere)
        before = sorted(os.listdir(self.program_files))
        program = self.session.start_program(installer(), {"ProgramFiles": value}, arguments=[ELEVATED])
        self.addCleanup(program.kill)
        if systems:
            self.assertEqual(elevated_result(STEP_DONE), program.full_exit_code(20), program.output())
            self.assertTrue(read_bytes(self.exe) == self.payload, "expected the executable in the system's folder")
            return
        self.assertEqual(elevated_result(PROGRAM_FILES_NOT_SYSTEMS, 0, WHOLE_RUN), program.full_exit_code(20),
                         f"expected the run to refuse its ProgramFiles: {program.output()}")
        self.assertEqual(before, sorted(os.listdir(self.program_files)), "expected nothing written in Program Files")
        self.assertEqual([], os.listdir(elsewhere), "expected nothing written in the other folder")

    def test_a_refusing_folder_of_the_user_s_choosing_fails_as_it_is_without_a_prompt(self):
        folder = "C:\\Elsewhere"
        self.start_limited({"ProgramFiles": folder}, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertBoxAndEscape([("创建安装文件夹", folder_text(folder), ACCESS_DENIED),
                                 ("写入程序文件", exe_text(folder), ACCESS_DENIED)], processes=1,
                                target=shown_path(exe_text(folder)))
        self.assertElevatedRunsAskedFor(0)

    def check_other_form(self, row):
        _, value = row
        self.start_limited({"ProgramFiles": value}, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertElevatedRunsAskedFor(1)
        self.assertTrue(read_bytes(self.exe) == self.payload, "expected the executable in the system's folder")

    def test_unset_refuses_only_the_two_program_files_steps(self):
        """With ProgramFiles unset the two steps' folder is "/Velkorin" on the current drive, which the test
        build refuses; the Start-menu folder is the shell's, and refused by nothing."""
        self.start_limited({"ProgramFiles": None}, refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建安装文件夹", folder_text(""), ACCESS_DENIED),
                                            ("写入程序文件", exe_text(""), ACCESS_DENIED)]),
                         self.read_box())
        self.assertElevatedRunsAskedFor(0)
        for link in (self.desktop_link, self.menu_link):
            self.assertTrue(os.path.exists(link), f"expected the link {link}")


def hide(path):
    """The hidden attribute as Wine keeps it, in the file's extended attributes."""
    os.setxattr(path, "user.DOSATTRIB", b"0x2")


# What stands in Program Files when the elevated run does the steps: (situation, arrangement of the test case,
# the box's failures). The box says what the first run without elevation says (the fault matrix).
CAUSES = [
    ("a folder where the executable goes", lambda case: os.makedirs(case.exe),
     [("写入程序文件", EXE_TEXT, FOLDER_IN_THE_WAY)]),
    ("the executable read-only", lambda case: (write_bytes(case.exe, OLD_BYTES), os.chmod(case.exe, 0o444)),
     [("写入程序文件", EXE_TEXT, READ_ONLY_FILE)]),
    ("the executable hidden", lambda case: (write_bytes(case.exe, OLD_BYTES), hide(case.exe)),
     [("写入程序文件", EXE_TEXT, HIDDEN_FILE)]),
    # The folder at the temporary is named there.
    ("a folder at the executable's temporary", lambda case: os.makedirs(temporary(case.exe)),
     [("写入程序文件", temporary(EXE_TEXT), FOLDER_IN_THE_WAY)]),
    ("a file where the install folder goes", lambda case: write_bytes(case.folder, OLD_BYTES),
     [("创建安装文件夹", FOLDER_TEXT, ALREADY_EXISTS), ("写入程序文件", EXE_TEXT, EARLIER_STEP)]),
]


@test_per_row(CAUSES, "check_cause")
class CauseTest(ElevationTestCase):
    def check_cause(self, row):
        _, arrange, failures = row
        self.addCleanup(lambda: os.path.isfile(self.exe) and os.chmod(self.exe, 0o644))
        arrange(self)
        self.start_limited(refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertBoxAndEscape(failures, processes=2)
        self.assertElevatedRunsAskedFor(1)


# The elevated run ended from outside while it holds: (situation, its exit code).
ENDS = [
    ("ended as Wine ends a process, with 0", 0),
    ("ended as a task manager ends one, with 1", 1),
    ("crashed, an access violation", 0xC0000005),
]


def damage(image):
    image[len(image) // 2] ^= 0x10
    return image


# The installer's own file changed between the start and the click: (situation, the change, given the test
# case and the file's path).
OWN_FILE_CHANGES = [
    ("the installer's file renamed and another program put at its name",
     lambda case, exe: (os.rename(exe, exe + ".away"), shutil.copy(installer(), exe))),
    ("the installer's file removed", lambda case, exe: os.remove(exe)),
    ("the installer's file replaced by a damaged copy",
     lambda case, exe: (write_bytes(exe + ".new", bytes(damage(bytearray(read_bytes(exe))))),
                        os.replace(exe + ".new", exe))),
]


def reader_press(role):
    def press(case):
        answer = case.session.probe("act", WINDOW_CLASS, control_id(role))["hr"]
        case.assertEqual(DISP_E_MEMBERNOTFOUND, answer, f"expected {role} to refuse a reader's press at once")
    return press


def posted(what, role=None):
    return lambda case: case.session.probe("post", WINDOW_CLASS, what, *([control_id(role)] if role else []))


# Every way in of a press made while the elevated run works: (situation, the press, given the test case).
PRESSES = [
    ("a reader's press of the install button", reader_press("InstallButton")),
    ("a reader's press of the close button", reader_press("CloseButton")),
    ("a reader's press of minimise", reader_press("MinimiseButton")),
    ("a reader's open of the note", reader_press("NoteLabel")),
    ("the reader's own message posted to the install button", posted(READER_PRESS_MESSAGE, "InstallButton")),
    ("a click posted to the install button", posted("click", "InstallButton")),
    ("a click posted to the close button", posted("click", "CloseButton")),
    ("a click posted to minimise", posted("click", "MinimiseButton")),
    ("a click posted to the note", posted("click", "NoteLabel")),
    ("Escape posted to the window", posted("escape")),
]


@test_per_row(ENDS, "check_end")
@test_per_row(OWN_FILE_CHANGES, "check_own_file")
@test_per_row(PRESSES, "check_press")
class DuringTheRunTest(ElevationTestCase):
    """What comes while the elevated run works, or before the click."""

    def check_press(self, row):
        """Refused or dropped, whatever its way in: no second elevated run, the window neither minimised nor
        closed, no page opened, and the finish button up once the install is done."""
        _, press = row
        opened = self.session.logging_browser()
        self.start_limited(refuse="1", hold="1")
        self.click_and_hold()
        press(self)
        self.release()
        self.wait_finish_shown()
        time.sleep(1)  # time for a press kept back to run
        self.assertFalse(self.session.window()["iconic"], "expected the window not minimised")
        self.assertFalse(os.path.exists(opened), "expected no page opened")
        self.assertIsNone(self.program.exit_code(0), "expected the installer still running, its finish button up")
        self.assertElevatedRunsAskedFor(1)
        self.assertFinishEnds()

    def test_two_readers_pressing_the_install_button_together_start_one_elevated_run(self):
        self.start_limited(refuse="1")
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            answers = list(pool.map(lambda _: self.session.probe("act", WINDOW_CLASS, INSTALL_ID)["hr"], range(2)))
        self.assertIn(S_OK, answers, "expected one of the presses taken")
        self.wait_finish_shown()
        time.sleep(1)  # time for a second install, if one had been started
        self.assertElevatedRunsAskedFor(1)
        self.assertFinishEnds()

    def test_the_window_answers_while_the_prompt_and_the_elevated_run_wait(self):
        """The system's prompt, held as one the user has not answered yet, then the elevated run, held before its
        first step, each longer than the system waits before it takes a window for hung."""
        self.start_limited(refuse="1", hold="1", prompt="held")
        self.session.click(self.window, *INSTALL_CENTRE)
        for phase in ("while the prompt is up", "while the elevated run works"):
            self.wait_held()
            self.assertAnswering(6, phase)
            self.release()
        self.assertElevatedRunsAskedFor(1)
        self.assertFinishEnds()

    def check_end(self, row):
        """An elevated run ended without a result of its own is named as ended early."""
        _, code = row
        self.start_limited(refuse="1", hold="1")
        pid = self.click_and_hold()
        self.session.probe("kill", pid, code)
        self.release()
        self.assertBoxAndEscape([("创建安装文件夹", FOLDER_TEXT, ENDED_EARLY), ("写入程序文件", EXE_TEXT, ENDED_EARLY)],
                                processes=2)
        self.assertFalse(os.path.exists(self.folder), "expected no install folder")

    def check_own_file(self, row):
        """The elevated run starts only from the file checked at start-up; any other is named, and never run."""
        _, change = row
        # On the prefix's drive: a path of the clone's length could be shortened in the box.
        own = "C:\\own\\" + os.path.basename(limited())
        exe = drive_c(self.session.prefix, own)
        os.makedirs(os.path.dirname(exe))
        self.addCleanup(shutil.rmtree, os.path.dirname(exe))
        shutil.copy(limited(), exe)
        self.start_limited(exe=exe, windows_exe=own, refuse="1")
        change(self, exe)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertBoxAndEscape([("创建安装文件夹", FOLDER_TEXT, OWN_FILE_CHANGED), ("写入程序文件", EXE_TEXT, OWN_FILE_CHANGED)],
                                processes=1, own_file=own)
        self.assertFalse(os.path.exists(self.folder), "expected no install folder")
        self.assertElevatedRunsAskedFor(1)

    def test_a_close_request_sent_meanwhile_takes_effect_after_the_install(self):
        for request in ("close", "sysclose"):
            with self.subTest(request=request):
                self.start_limited(refuse="1", hold="1")
                self.click_and_hold()
                answer = self.session.probe("send", WINDOW_CLASS, request)
                self.assertTrue(answer["answered"], "expected the request answered while the elevated run works")
                self.assertIsNotNone(self.session.window(), "expected the window still there")
                self.assertIsNone(self.program.exit_code(0.5), "expected the installer still running")
                self.release()
                self.assertEqual(0, self.program.full_exit_code(20), "expected an orderly end once the install "
                                 "was done")
                self.assertInstalled()
                self.assertProcesses(2)

    def test_a_click_sent_meanwhile_does_not_enter_the_install_again(self):
        self.start_limited(refuse="1", hold="1")
        self.click_and_hold()
        self.session.probe("send", WINDOW_CLASS, "release", INSTALL_ID)
        self.release()
        self.wait_finish_shown()
        self.assertElevatedRunsAskedFor(1)
        self.assertFinishEnds()

    def test_clicks_and_keys_meanwhile_are_dropped(self):
        """A click where the finish button comes, and Escape, Enter and Space, while the elevated run works:
        none of them lands once the result shows."""
        self.start_limited(refuse="1", hold="1")
        self.click_and_hold()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.session.double_click(self.window, *INSTALL_CENTRE)
        self.session.key(self.window, "Escape", "Return", "space")
        self.release()
        self.wait_finish_shown()
        time.sleep(1)
        self.assertIsNone(self.program.exit_code(0), "expected the installer still running, its finish button up")
        self.assertElevatedRunsAskedFor(1)
        self.assertFinishEnds()


class RefusedTooTest(Unprivileged, ElevationTestCase):
    """An unprivileged user and a read-only Program Files: the elevated run, the same user under Wine, is
    refused as the first was, and says it lacks the rights, as a run without them does where Windows asks
    for none (User Account Control off): an administrator's account may help."""

    def test_elevated_run_refused_too_fails_both_steps_and_the_links_are_made(self):
        self.read_only(self.program_files)
        self.start_limited()
        self.assertMachineWideStepsFail(ACCESS_DENIED, processes=2, second_reason=EARLIER_STEP, administrator=True)


if __name__ == "__main__":
    unittest.main()
