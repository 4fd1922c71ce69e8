#!/usr/bin/python3
"""The tests of test scripts, for ctest, which runs each test by itself so that
they run side by side (tests/e2e/cases.cmake):

    cd tests/e2e && python3 -m tools.testing.cases SCRIPT...

prints "SCRIPT TEST [FIXTURE...]" a line, TEST as unittest takes it on
SCRIPT's command line (Class.test): what unittest.main would run of SCRIPT,
test by test, with the ctest fixtures that its class needs beside its suite's
(the class's ctest_fixtures).
"""
import importlib
import sys
import unittest


def tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests(test)
        else:
            yield test


def main():
    for script in sys.argv[1:]:
        module = importlib.import_module(script.removesuffix(".py"))
        for test in tests(unittest.defaultTestLoader.loadTestsFromModule(module)):
            print(script, test.id().removeprefix(module.__name__ + "."), *getattr(test, "ctest_fixtures", ()))


if __name__ == "__main__":
    main()
