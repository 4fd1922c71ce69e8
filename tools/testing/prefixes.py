#!/usr/bin/python3
"""Wine prefixes: one made for a test run, and a copy of it for each test.

    python3 -m tools.testing.prefixes make PREFIX [--unprivileged]
    python3 -m tools.testing.prefixes remove PREFIX --unprivileged
    python3 -m tools.testing.prefixes run PREFIX PROGRAM [ARGS...]
    python3 -m tools.testing.prefixes clean TREE...

make makes a fresh prefix with wineboot, as root or, with --unprivileged, as
the user velkorin-e2e; remove --unprivileged removes that user's once its
tests have run. run runs a Windows program in a copy of PREFIX and ends every
Wine process of the copy after it: the emulator that ctest runs the unit tests
with. clean removes build trees (make clean), with what a killed test left
mounted in them and the unprivileged user's place that they link to.

The build tree may lie in a folder that only root may enter (a home folder, a
mktemp -d folder), so the unprivileged user's prefix and its copies lie in a
place of the run's own in the temporary folder, which only root and that user
may enter and which PREFIX-unprivileged links to; the next run removes a place
that a killed run left.

Tests run side by side, and a test kills every Wine process of its prefix, so
each test has a prefix of its own. wineboot takes seconds; a copy is an
overlay mount over the made prefix, which costs nothing, keeps the test's
writes to itself and goes when its process ends. The made prefix is never run
in, so every copy starts from the same one.
"""
import atexit
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

UNPRIVILEGED_USER = "velkorin-e2e"
# The unprivileged user's place of a run is named so in the temporary folder.
PLACE_NAME = "velkorin-e2e-"


def wine_env(prefix, **variables):
    """The Unix environment of a Wine process in prefix: HOME and TMPDIR inside it, nothing of the machine's
    Wine setup (no Mono or Gecko, no menu entries), no debugger, code page 936; variables added or changed.

    Debian's Wine keeps its server's socket in a folder that it makes in TMPDIR (where the system gives the
    user no /run/user folder), names in the prefix and never removes: inside the prefix, it goes with the
    prefix, and each copy's server has a folder of the copy's own.

    Wine starts winedbg for a crashed program, which races the program's own end with its exception code
    and, when it wins, ends it with exit code 0: a crash must never pass for a clean exit."""
    return {**os.environ, "WINEPREFIX": prefix, "HOME": os.path.join(prefix, "home"),
            "TMPDIR": os.path.join(prefix, "tmp"), "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe,winedbg.exe=", "LANG": "zh_CN.UTF-8",
            "LC_ALL": "zh_CN.UTF-8", **variables}


def unprivileged(prefix):
    """The unprivileged user's made prefix of the run whose prefix is prefix."""
    return os.path.join(os.readlink(_place_link(prefix)), "prefix")


def _place_link(prefix):
    return prefix + "-unprivileged"


def as_user(user, command):
    """command run as the Unix user (uid, gid), or as it is without one."""
    if not user:
        return list(command)
    uid, gid = user
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--", *command]


def unprivileged_user():
    """(uid, gid) of velkorin-e2e, made when missing: a system user without home or shell."""
    try:
        entry = pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        # A run beside this one may make it first.
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                        "/usr/sbin/nologin", UNPRIVILEGED_USER])
        entry = pwd.getpwnam(UNPRIVILEGED_USER)
    return entry.pw_uid, entry.pw_gid


def make_unprivileged(prefix):
    """The unprivileged user's prefix of the run, in a fresh place of its own; an earlier run's goes first."""
    remove_unprivileged(prefix)
    user = unprivileged_user()
    place = tempfile.mkdtemp(prefix=PLACE_NAME)
    os.chown(place, 0, user[1])
    os.chmod(place, 0o750)
    os.symlink(place, _place_link(prefix))
    if subprocess.run(as_user(user, ["test", "-x", place])).returncode:
        sys.exit(f"The user {UNPRIVILEGED_USER}, whom the tests of read-only files run as, cannot enter {place}: "
                 f"a folder above it is closed to other users. Set TMPDIR to a folder that every user may enter, "
                 f"such as /tmp, and run the tests again.")
    make(unprivileged(prefix), user)


def remove_unprivileged(prefix):
    """The unprivileged user's place of the run, with whatever is mounted in it; a build tree of an earlier
    layout holds that user's prefix itself where the link goes."""
    link = _place_link(prefix)
    if os.path.islink(link):
        place = os.readlink(link)
        if os.path.basename(place).startswith(PLACE_NAME) and os.path.isdir(place):
            remove_tree(place)
        os.remove(link)
    elif os.path.isdir(link):
        remove_tree(link)


def make(prefix, user=None):
    """A fresh prefix, owned by the user (uid, gid) who boots it, or by root; copies of an earlier one that a
    killed test left are unmounted and removed first."""
    remove_copies(prefix)
    env = wine_env(prefix)
    subprocess.run(as_user(user, ["wineserver", "-k"]), env=env, stderr=subprocess.DEVNULL)
    shutil.rmtree(prefix, ignore_errors=True)
    folders = (prefix, env["HOME"], env["TMPDIR"])
    for folder in folders[1:]:
        os.makedirs(folder)
    if user:
        for folder in folders:
            os.chown(folder, *user)
    subprocess.run(as_user(user, ["wineboot", "-i"]), env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    subprocess.run(as_user(user, ["wineserver", "-w"]), env=env, check=True)


def copies(prefix):
    """The folder of the copies of a made prefix."""
    return prefix + "-copies"


_copies = {}


def copy(prefix):
    """This process's copy of the made prefix, made at the first call; it is unmounted and removed when the
    process ends. Its parent folder is the test's own, for anything else it needs beside the prefix."""
    if prefix in _copies:
        return _copies[prefix]
    # The made prefix's owner passes through to the copy, which is owned as its upper layer is: Wine takes
    # a prefix only from its owner, who enters the folders above it whatever the umask.
    os.makedirs(copies(prefix), exist_ok=True)
    os.chmod(copies(prefix), 0o755)
    folder = tempfile.mkdtemp(dir=copies(prefix))
    os.chmod(folder, 0o755)
    upper, work, merged = (os.path.join(folder, name) for name in ("upper", "work", "prefix"))
    for path in (upper, work, merged):
        os.mkdir(path)
    owner = os.stat(prefix)
    os.chown(upper, owner.st_uid, owner.st_gid)
    # Folders of the made prefix may be renamed in the copy too.
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                    f"redirect_dir=on,lowerdir={prefix},upperdir={upper},workdir={work}", merged], check=True)
    atexit.register(_remove, folder, merged)
    # wineboot linked the profile's folders to the made prefix's home by its full path.
    for parent, folders, names in os.walk(os.path.join(merged, "drive_c", "users")):
        for name in folders + names:
            path = os.path.join(parent, name)
            target = os.readlink(path) if os.path.islink(path) else ""
            if target == prefix or target.startswith(prefix + os.sep):
                os.remove(path)
                os.symlink(merged + target[len(prefix):], path)
    _copies[prefix] = merged
    return merged


def _remove(folder, merged):
    # Detached, with whatever a failed test left mounted inside it.
    subprocess.run(["umount", "--lazy", merged], check=True)
    shutil.rmtree(folder)


def remove_copies(prefix):
    if os.path.isdir(copies(prefix)):
        remove_tree(copies(prefix))


def remove_tree(folder):
    """The folder removed, with whatever is mounted in it."""
    with open("/proc/self/mountinfo") as mounts:
        points = [line.split()[4] for line in mounts]
    for point in points:
        if point.startswith(folder + os.sep) and os.path.ismount(point):
            subprocess.run(["umount", "--lazy", point], check=True)
    shutil.rmtree(folder)


def clean(tree):
    """The build tree removed, with the unprivileged user's place of each prefix in it and whatever is mounted
    in them."""
    if not os.path.isdir(tree):
        return
    for name in os.listdir(tree):
        if os.path.islink(os.path.join(tree, name)) and name.endswith(_place_link("")):
            remove_unprivileged(os.path.join(tree, name[:-len(_place_link(""))]))
    remove_tree(tree)


def run(prefix, command):
    """The exit code of the Windows command run in a copy of the made prefix; no Wine process of it stays."""
    env = wine_env(copy(prefix))
    code = subprocess.run(["wine", *command], env=env).returncode
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    return code


def main():
    args = sys.argv[1:]
    if len(args) in (2, 3) and args[0] == "make" and args[2:] in ([], ["--unprivileged"]):
        if args[2:]:
            make_unprivileged(args[1])
        else:
            make(args[1])
    elif len(args) == 3 and args[0] == "remove" and args[2] == "--unprivileged":
        remove_unprivileged(args[1])
    elif len(args) >= 2 and args[0] == "clean":
        for tree in args[1:]:
            clean(tree)
    elif len(args) >= 3 and args[0] == "run":
        sys.exit(run(args[1], args[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
