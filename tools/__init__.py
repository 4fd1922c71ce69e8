"""The project's Python that more than one folder uses: the end-to-end harness
(harness, places), the stored blocks (pack_block, carried), the Wine prefixes
(prefixes) and the listing of the tests for ctest (cases). The repository's
root is on PYTHONPATH wherever they are used: CMake sets it for the tests
(TEST_PYTHON), the Makefile for make run and make bench (PYTHON)."""
