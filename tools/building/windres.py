#!/usr/bin/python3
"""windres from any folder: windres.py WINDRES OPTION... SOURCE OUTPUT

windres hands its preprocessor one shell command of the include folders, the
definitions and the input's path, which a path with a space, a quote, a
bracket or an ampersand breaks. This runs WINDRES with the same options in a
scratch folder where the input and each include folder are links with plain
names. The source's own folder is searched first, as the preprocessor searches
the folder of the file that includes. windres opens the output itself, so it
keeps its path.
"""
import os
import subprocess
import sys
import tempfile


def main():
    windres, *options = sys.argv[1:]
    *options, source, output = options
    folders, passed = [os.path.dirname(os.path.abspath(source))], []
    given = iter(options)
    for option in given:
        if option == "-I":
            folders.append(next(given))
        elif option.startswith("-I"):
            folders.append(option[2:])
        else:
            passed.append(option)
    with tempfile.TemporaryDirectory(prefix="windres-") as scratch:
        for number, folder in enumerate(folders):
            os.symlink(os.path.abspath(folder), os.path.join(scratch, f"include{number}"))
            passed += ["-I", f"include{number}"]
        os.symlink(os.path.abspath(source), os.path.join(scratch, "input.rc"))
        done = subprocess.run([windres, *passed, "input.rc", os.path.abspath(output)], cwd=scratch)
    sys.exit(done.returncode)


if __name__ == "__main__":
    main()
