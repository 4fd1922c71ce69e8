#!/usr/bin/python3
"""The first install of test_install.py by a signed installer, E2E_INSTALLER: the one
that ctest signing signed, one of each way that signing_ways signs, or the one
that any_folder_tree built in a folder of any name."""
import unittest

import pefile

import test_install
from tools.testing.places import InstallTestCase

# Taken from its class, which stays out of this module, or all its tests would run here.
WALK = test_install.InstallTest.test_first_install_puts_everything_in_place_and_the_finish_button_ends_it
SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]


class SignedInstallTest(InstallTestCase):
    test_first_install = WALK

    def test_the_installer_carries_a_signature(self):
        pe = pefile.PE(self.installer, fast_load=True)
        self.assertNotEqual(0, pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY].Size,
                            f"expected a certificate table in {self.installer}")


if __name__ == "__main__":
    unittest.main()
