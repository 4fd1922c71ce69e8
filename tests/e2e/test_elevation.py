#!/usr/bin/python3
"""The Program Files steps handed to an elevated second run of the installer.

Wine gives every process a full administrator's token, so the shipped
installer never asks for one here. The test-only installer_limited
(tests/limited/limited_seams.cpp) answers "not elevated" for its token and
can be told, through its environment, to have its own first attempt at the
Program Files steps refused, or the system's prompt declined; its elevated
run, started through the shell's "runas" as on Windows, is the shipped
code. Under Wine that run holds the same user's rights as the first, so a
folder that refuses the user refuses it too.
"""
import os
import unittest

from tools.harness import installer
from tools.places import (ACCESS_DENIED, CANCELLED, EXE_TEXT, FOLDER_TEXT, INSTALL_CENTRE, OLD_BYTES,
                          InstallTestCase, Unprivileged, read_bytes, write_bytes)

ELEVATED = "/elevated"


def limited():
    return os.environ["E2E_LIMITED"]


class ElevationTestCase(InstallTestCase):
    def start_limited(self, **asked):
        """Starts installer_limited with VELKORIN_LIMITED_<NAME> set for each asked NAME, and a trace of the
        elevated runs it asks for, on the prefix's drive, which the session's user may write."""
        self.trace = os.path.join(self.session.prefix, "drive_c", "elevated-runs.log")
        if os.path.exists(self.trace):
            os.remove(self.trace)
        self.addCleanup(lambda: os.path.exists(self.trace) and os.remove(self.trace))
        env = {f"VELKORIN_LIMITED_{name.upper()}": value for name, value in asked.items()}
        env["VELKORIN_LIMITED_TRACE"] = "C:\\elevated-runs.log"
        self.start(env, limited())

    def assertElevatedRunsAskedFor(self, count):
        asked = read_bytes(self.trace).count(b"\n") if os.path.exists(self.trace) else 0
        self.assertEqual(count, asked, f"expected {count} elevated run(s) asked for in the click, got {asked}")

    def assertProcesses(self, count):
        got = self.program.processes()
        self.assertEqual(count, got, f"expected {count} process(es) in all, the installer counted, got {got}")

    def assertMachineWideStepsFail(self, reason, processes):
        """A click: the box lists both Program Files steps failed for the reason, the links are made all the
        same, one elevated run was asked for; Escape then ends the installer with 0."""
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("创建安装文件夹", FOLDER_TEXT, reason), ("写入程序文件", EXE_TEXT, reason)]),
                         self.read_box())
        self.assertFalse(os.path.exists(self.folder), "expected no install folder")
        self.assertLinks()
        self.assertElevatedRunsAskedFor(1)
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")
        self.assertProcesses(processes)


class ElevationTest(ElevationTestCase):
    def test_refused_steps_go_to_one_elevated_run_and_the_links_stay_the_users(self):
        self.start_limited(refuse="1")
        self.session.click(self.window, *INSTALL_CENTRE)
        self.wait_finish_shown()
        self.assertInstalled()
        self.assertFinishShown()
        self.assertElevatedRunsAskedFor(1)
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after a click on the finish button")
        self.assertProcesses(2)

    def test_declined_prompt_fails_both_steps_and_says_what_helps(self):
        self.start_limited(refuse="1", prompt="declined")
        self.assertMachineWideStepsFail(CANCELLED, processes=1)

    def test_temporary_left_in_a_refusing_folder_goes_to_the_elevated_run(self):
        """What a killed elevated install leaves in Program Files: its temporary, which the user may not
        clear, so the executable's step goes to the elevated run. Under Wine that run is refused too."""
        temporary = self.exe[:-1] + "~"
        write_bytes(temporary, OLD_BYTES)
        self.read_only(self.folder)
        self.start_limited()
        self.session.click(self.window, *INSTALL_CENTRE)
        self.assertEqual(self.expected_box([("写入程序文件", EXE_TEXT, ACCESS_DENIED)]), self.read_box())
        self.assertElevatedRunsAskedFor(1)
        self.assertEqual(["Quorvane7.5.ex~"], os.listdir(self.folder), "expected the temporary alone")
        self.assertTrue(read_bytes(temporary) == OLD_BYTES, "expected the temporary as it was")
        self.assertLinks()
        self.session.key(self.window, "Escape")
        self.assertEqual(0, self.program.exit_code(), "expected exit code 0 after Escape")
        self.assertProcesses(2)

    def test_elevated_run_started_by_hand_makes_the_folder_and_the_executable_only(self):
        program = self.session.start_program(installer(), arguments=[ELEVATED])
        self.addCleanup(program.kill)
        # A window or a box would wait for the user; the run ends on its own.
        self.assertEqual(0, program.exit_code(20), f"expected the run to end by itself with 0: {program.output()}")
        self.assertEqual(["Quorvane7.5.exe"], os.listdir(self.folder), "expected the executable alone")
        self.assertTrue(read_bytes(self.exe) == self.payload, "expected the executable byte-identical")
        for place in (self.desktop_link, self.menu_folder):
            self.assertFalse(os.path.lexists(place), f"expected nothing at {place}")
        self.assertEqual(1, program.processes(), "expected no other process started")

    def test_elevated_run_of_a_damaged_copy_shows_nothing_and_ends_with_its_code(self):
        program = self.session.start_program(self.damaged_copy(), arguments=[ELEVATED])
        self.addCleanup(program.kill)
        # ERROR_FILE_CORRUPT, 1392, as Wine hands the exit code on: modulo 256.
        self.assertEqual(1392 % 256, program.exit_code(20), f"expected the damaged run to end by itself with "
                         f"ERROR_FILE_CORRUPT: {program.output()}")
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


class RefusedTooTest(Unprivileged, ElevationTestCase):
    """An unprivileged user and a read-only Program Files: the elevated run, the same user under Wine, is
    refused as the first was."""

    def test_elevated_run_refused_too_fails_both_steps_and_the_links_are_made(self):
        self.read_only(self.program_files)
        self.start_limited()
        self.assertMachineWideStepsFail(ACCESS_DENIED, processes=2)


if __name__ == "__main__":
    unittest.main()
