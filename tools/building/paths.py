#!/usr/bin/python3
"""What a path may hold for the build: paths.py SOURCE BUILD

CMake runs this first, before anything is made in the build folder, and
refuses a source or build folder whose path holds a character that CMake,
make or the tools they run cannot take, naming it. tools/building/settings.py
holds the paths that the settings name to the same rule, with fewer
characters. This file imports nothing of the project's own: PYTHONPATH is the
source folder, and a refused path may break it.
"""
import sys
import unicodedata

# What a source or build folder may not hold: CMake splits a list at ";" and
# groups it by "[" and "]", refuses "#", "<" and ">" in what it makes, and
# reads a quote or a backslash as its own; make reads "|" and ":" in a rule
# and "$" in flags; PYTHONPATH splits at ":". A file that a setting names is
# only read by a command and waited for by make. Control characters break the
# commands that make runs, in either.
FOLDER_REFUSED = ';[]#<>"\\|:$'
FILE_REFUSED = ";\\|:"


def character(c):
    """A character as a message names it: itself where it shows, and its Unicode name."""
    shown = repr(c) if c.isprintable() else f"U+{ord(c):04X}"
    return f"{shown} ({unicodedata.name(c, 'a control character')})"


def path_refusal(path, refused):
    """What in a path the build's tools cannot take, or None."""
    for c in path:
        if c in refused or not c.isprintable():
            return f"holds {character(c)}, which the build's tools cannot take in a path"
    return None


def main():
    source, build = sys.argv[1:]
    messages = [f"{what} {path} {refusal}: clone or build in a folder without it"
                for what, path in (("The source folder", source), ("The build folder", build))
                for refusal in [path_refusal(path, FOLDER_REFUSED)] if refusal]
    if messages:
        sys.exit("\n".join(messages))


if __name__ == "__main__":
    main()
