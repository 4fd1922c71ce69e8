#!/usr/bin/python3
"""Runs the built installer under Wine in a sandbox prefix inside the build tree.

    run.py BUILD_DIR

With a DISPLAY the installer opens there for you; a display that cannot be
opened is said so, and nothing starts. Without one it walks through a whole
install on a virtual display as a person would: the window, a click on
快速安装, the finish button, what was installed, a click on 安装完成. What an
earlier run installed in the sandbox is removed first, so that what is listed
afterwards is this run's.
"""
import os
import shutil
import subprocess
import sys
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
# The e2e tests' names of the controls, as the build packed them, the build's configuration, and their
# reader of links, lnkinfo.
os.environ["E2E_LAYOUT_IDS"] = os.path.join(BUILD, "layout_ids.json")
os.environ["E2E_CONFIGURATION"] = os.path.join(BUILD, "configuration.json")
from tools.testing import harness, prefixes
from tools.testing.places import BANNER_ID, FINISH_ID, INSTALL_CENTRE, install_paths, link_fields


def sandbox(build):
    prefix = os.path.join(build, "run-prefix")
    # wineboot's drive_c, and the folder for Wine's server that make gives a prefix.
    if not all(os.path.isdir(os.path.join(prefix, folder)) for folder in ("drive_c", "tmp")):
        print(f"Making the sandbox Wine prefix {prefix} (once, about 15 s)")
        prefixes.make(prefix)
    return prefix


def sandbox_paths(prefix):
    """Where the installer puts things in the sandbox, for the user whom Wine names the profile after."""
    return install_paths(prefix, os.environ.get("USER", "root"))


def clear(prefix):
    """Removes what an earlier run installed in the sandbox."""
    paths = sandbox_paths(prefix)
    for folder in (paths.folder, paths.menu_folder):
        shutil.rmtree(folder, ignore_errors=True)
    if os.path.lexists(paths.desktop_link):
        os.remove(paths.desktop_link)


def installed(prefix):
    """Lines describing what the installer left in the sandbox."""
    paths = sandbox_paths(prefix)
    program = paths.exe
    links = [("desktop", paths.desktop_link), ("Start menu", paths.menu_link)]
    lines = []
    if os.path.isfile(program):
        lines.append(f"  {program}  ({os.path.getsize(program):,} bytes)")
    else:
        lines.append(f"  no program file at {program}")
    for where, link in links:
        if not os.path.isfile(link):
            lines.append(f"  no {where} shortcut at {link}")
            continue
        fields = link_fields(link)
        target = fields.get("Local path", "?")
        description = fields.get("Description", "")
        lines.append(f"  {link}\n      -> {target}  “{description}”")
    return lines


def display_refusal(display):
    """Why the display cannot be opened, or None."""
    opened = subprocess.run(["xdpyinfo", "-display", display], capture_output=True, text=True)
    if opened.returncode:
        return opened.stderr.strip().rstrip(".") or f"xdpyinfo exited with {opened.returncode}"
    return None


def run_on_display(build, prefix):
    env = prefixes.wine_env(prefix)
    print(f"Starting the installer on {os.environ['DISPLAY']}; it installs into {prefix}")
    code = subprocess.run(["wine", os.path.join(build, "VelkorinSetup.exe")], env=env).returncode
    print(f"The installer ended with exit code {code}.")
    print("In the sandbox:", *installed(prefix), sep="\n")
    return code


def walk_through(build, prefix):
    os.environ["E2E_PROBE"] = os.path.join(build, "probe.exe")
    shots = [os.path.join(build, "run-window.png"), os.path.join(build, "run-installed.png")]
    with harness.Session(1024, 768, prefix=prefix) as session:
        program = session.start_program(os.path.join(build, "VelkorinSetup.exe"))
        window = session.wait_window(program)
        left, top = window["client"][:2]
        time.sleep(0.5)
        session.client_image(window).save(shots[0])
        width, height = harness.layout_entry("MainWindow")["rect"][2:]
        print(f"The window is up at ({left}, {top}), {width} × {height}.   {shots[0]}")

        session.click(window, *INSTALL_CENTRE)
        visible = lambda: {c["id"]: c["visible"] for c in session.window()["children"]}
        done = harness.poll(lambda: visible().get(FINISH_ID) and not visible().get(BANNER_ID), timeout=20)
        time.sleep(0.5)
        session.client_image(window).save(shots[1])
        state = "the finish button 安装完成 is shown" if done else "no finish button: a step failed (see the box)"
        print(f"Clicked 快速安装: {state}.   {shots[1]}")
        print("Installed in the sandbox:", *installed(prefix), sep="\n")
        if not done:
            return 1
        session.click(window, *INSTALL_CENTRE)
        code = program.exit_code(timeout=10)
        print(f"Clicked 安装完成: the installer ended with exit code {code}.")
        return 0 if code == 0 else 1


def main():
    display = os.environ.get("DISPLAY")
    refusal = display and display_refusal(display)
    if refusal:
        sys.exit(f"The display DISPLAY={display} cannot be opened: {refusal}.\n"
                 "Give a display that is running, or unset DISPLAY to walk through an install on a virtual one.")
    prefix = sandbox(BUILD)
    clear(prefix)
    sys.exit(run_on_display(BUILD, prefix) if display else walk_through(BUILD, prefix))


if __name__ == "__main__":
    main()
