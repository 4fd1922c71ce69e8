"""The project's own Python, by concern: formats (the writers of what the
installer carries and reads), building (the build's own steps: the settings
checked, windres from any folder, the signature), assets (the generators of
the committed pictures, icon and payload) and testing (what the tests, make
run and make bench share). Beside them, the developer's entry points that make calls:
install-deps.sh and run.py. Every import of the project's own is absolute,
from tools; the repository's root is on PYTHONPATH wherever they are used:
CMake sets it for the tests and for a build step that imports them
(TEST_PYTHON), the Makefile for make run and make bench (PYTHON)."""
