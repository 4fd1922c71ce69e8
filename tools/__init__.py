"""The project's Python that more than one folder uses: the end-to-end harness
(harness, places) and the stored blocks (pack_block, carried). The repository's
root is on PYTHONPATH wherever they are used: CMake sets it for every Python
test (TEST_PYTHON), the Makefile for make run and make bench (PYTHON)."""
