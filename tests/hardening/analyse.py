#!/usr/bin/python3
"""The analysers over the installer's own code: analyse.py clang-tidy|cppcheck BUILD

Both read BUILD's compile_commands.json, a MinGW build's, and take its C++
sources under shell/ and install/ and the composition root main.cpp. clang-tidy parses them as clang would for
i686-w64-mingw32 with .clang-tidy; cppcheck with this folder's
cppcheck-win32.cfg and cppcheck-suppressions.txt.
Any finding fails.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
OWN = tuple(os.path.join(SOURCE, folder) + os.sep for folder in ("shell", "install"))
ROOT = os.path.join(SOURCE, "main.cpp")


def own_entries(build):
    with open(os.path.join(build, "compile_commands.json")) as db:
        return [e for e in json.load(db) if (e["file"].startswith(OWN) and e["file"].endswith(".cpp")) or e["file"] == ROOT]


# GCC's code generation options for the 32-bit target that clang has no
# spelling for; they change nothing the analysis reads.
GCC_ONLY = ("-mpreferred-stack-boundary=", "-malign-data=")


def clang_tidy(build, entries):
    # clang knows no GBK execution charset; the last one given wins, and the
    # analysis does not depend on how texts are encoded.
    def run(entry):
        return subprocess.run(["clang-tidy-14", "-p", scratch, "--quiet", "--extra-arg=--target=i686-w64-mingw32",
                               "--extra-arg=-fexec-charset=UTF-8", entry["file"]],
                              capture_output=True, text=True)
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "compile_commands.json"), "w") as out:
            json.dump([dict(e, command=shlex.join(a for a in shlex.split(e["command"]) if not a.startswith(GCC_ONLY)))
                       for e in entries], out)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            results = list(pool.map(run, entries))
    for result in results:
        sys.stdout.write(result.stdout)
    return max(r.returncode for r in results) or any(r.stdout.strip() for r in results)


def cppcheck(build, entries):
    with tempfile.TemporaryDirectory() as scratch:
        project = os.path.join(scratch, "compile_commands.json")
        with open(project, "w") as out:
            json.dump(entries, out)
        return subprocess.run([
            "cppcheck", f"--project={project}", "--enable=warning,style,performance,portability",
            # The include paths sit in response files, which cppcheck does not read.
            f"-I{SOURCE}", f"-I{build}/generated", "--platform=win32A", "--library=windows", f"--library={HERE}/cppcheck-win32.cfg",
            f"--suppressions-list={HERE}/cppcheck-suppressions.txt", "--error-exitcode=1", "--quiet",
            "-j", str(os.cpu_count()), "--template={file}:{line}: {severity}: {message} [{id}]"]).returncode


def main():
    tool, build = sys.argv[1:3]
    entries = own_entries(build)
    if not entries:
        print(f"no sources of shell/, install/ or main.cpp in {build}/compile_commands.json")
        return 1
    failed = {"clang-tidy": clang_tidy, "cppcheck": cppcheck}[tool](build, entries)
    print(f"{tool}: {len(entries)} files, {'findings' if failed else 'clean'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
