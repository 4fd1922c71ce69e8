#!/usr/bin/python3
"""Warnings are errors in every compile of the project's own C and C++ sources:
test_warnings.py BUILD, from BUILD's compile_commands.json."""
import json
import os
import shlex
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))) + os.sep
REQUIRED = {"-Wall", "-Wextra", "-Werror"}


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as db:
        own = [e for e in json.load(db) if e["file"].startswith(SOURCE) and e["file"].endswith((".c", ".cpp"))]
    lax = [(os.path.relpath(e["file"], SOURCE), sorted(REQUIRED - set(shlex.split(e["command"])))) for e in own]
    lax = [(path, missing) for path, missing in lax if missing]
    for path, missing in lax:
        print(f"{path}: compiled without {' '.join(missing)}")
    print(f"{len(own)} compiles of the project's own sources, {len(lax)} without warnings as errors")
    return 1 if lax or not own else 0


if __name__ == "__main__":
    sys.exit(main())
