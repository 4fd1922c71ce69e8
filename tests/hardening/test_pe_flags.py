#!/usr/bin/python3
"""The built installer's protections, read back from its PE header: test_pe_flags.py INSTALLER LIMITED

DEP and ASLR are asked for in the header; relocations are kept, so the loader
can really move the image; no section is both writable and executable; and no
MinGW runtime DLL (libssp, libgcc, libstdc++, libwinpthread) is imported, so
nothing but the system's DLLs is needed beside the installer; and every DLL
imported is one of Windows' KnownDLLs, which the loader takes from the system
folder before the installer runs a line of its own, whatever lies beside it.
The header's checksum is the file's, made again once the build sealed it.
Its manifest asks for no rights when it starts (asInvoker), for UTF-8 as
its ANSI code page, and says which Windows it was made for; and it holds
none of the seams of the test-only build LIMITED.
"""
import sys
import unittest
from xml.etree import ElementTree

import pefile

INSTALLER = LIMITED = None
# What the test-only build reads from its environment; none of it may ship.
SEAM = "VELKORIN_LIMITED"
DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
RELOCS_STRIPPED = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
REL_BASED_HIGHLOW = pefile.RELOCATION_TYPE["IMAGE_REL_BASED_HIGHLOW"]
MEM_EXECUTE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
MEM_WRITE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]
ASM_V1, ASM_V3 = "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
# Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = ["{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]
# The values of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
# on Windows 10 (build 19045), in lower case.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "wow64.dll", "wow64cpu.dll", "wow64win.dll",
    "wowarmhw.dll", "ws2_32.dll", "xtajit.dll",
}


class PeFlags(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(INSTALLER)

    def test_checksum_is_the_files(self):
        want, got = self.pe.generate_checksum(), self.pe.OPTIONAL_HEADER.CheckSum
        self.assertEqual(want, got, f"expected the PE checksum {want:#x}, the file's, got {got:#x}")

    def test_dep_and_aslr_asked_for(self):
        flags = self.pe.OPTIONAL_HEADER.DllCharacteristics
        self.assertTrue(flags & NX_COMPAT, f"DllCharacteristics {flags:#x} lacks NX_COMPAT")
        self.assertTrue(flags & DYNAMIC_BASE, f"DllCharacteristics {flags:#x} lacks DYNAMIC_BASE")

    def test_relocations_kept(self):
        pe = self.pe
        self.assertFalse(pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED, "relocations stripped")
        self.assertIn(b".reloc", [s.Name.rstrip(b"\0") for s in pe.sections])
        targets = [e.rva for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])
                   for e in block.entries if e.type == REL_BASED_HIGHLOW]
        self.assertTrue(targets, "no HIGHLOW base relocation")
        # Every fixed-up word must hold an address inside the image, or moving it breaks it.
        base, size = pe.OPTIONAL_HEADER.ImageBase, pe.OPTIONAL_HEADER.SizeOfImage
        outside = [hex(rva) for rva in targets if not base <= pe.get_dword_at_rva(rva) < base + size]
        self.assertEqual(outside, [], "relocated words that hold no address of the image")
        text = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".text")
        self.assertTrue(any(text.contains_rva(rva) for rva in targets), "the code has no relocation")

    def test_no_section_writable_and_executable(self):
        both = [s.Name.rstrip(b"\0").decode() for s in self.pe.sections
                if s.Characteristics & MEM_EXECUTE and s.Characteristics & MEM_WRITE]
        self.assertEqual(both, [])

    def test_no_mingw_runtime_dll(self):
        dlls = [e.dll.decode().lower() for e in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])]
        self.assertTrue(dlls)
        self.assertEqual([d for d in dlls if d.startswith("lib")], [], f"imports {dlls}")

    def test_imports_known_dlls_only(self):
        dlls = [e.dll.decode().lower() for e in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])]
        self.assertTrue(dlls)
        self.assertEqual([d for d in dlls if d not in KNOWN_DLLS], [], f"imports {dlls}")


    def test_manifest_asks_for_no_rights_and_utf8_on_the_windows_it_names(self):
        manifests = [entry for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries
                     if entry.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
        self.assertEqual(1, len(manifests), "expected one manifest resource")
        language = manifests[0].directory.entries[0].directory.entries[0]
        xml = self.pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size).decode()
        root = ElementTree.fromstring(xml)
        levels = root.findall(f".//{{{ASM_V3}}}requestedExecutionLevel")
        self.assertEqual([{"level": "asInvoker", "uiAccess": "false"}], [level.attrib for level in levels],
                         f"expected one requestedExecutionLevel asking for no rights in the manifest:\n{xml}")
        self.assertEqual(["UTF-8"], [page.text for page in root.iter(f"{{{WINDOWS_SETTINGS}}}activeCodePage")],
                         f"expected UTF-8 as the active code page in the manifest:\n{xml}")
        self.assertEqual(SUPPORTED_OS, [system.get("Id") for system in root.iter(f"{{{COMPATIBILITY}}}supportedOS")],
                         f"expected Windows 7, 8, 8.1 and 10 named in the manifest:\n{xml}")
        self.assertEqual("Velkorin.Setup", root.find(f"{{{ASM_V1}}}assemblyIdentity").get("name"))

    def test_no_seam_of_the_test_build(self):
        for path, expected in ((LIMITED, True), (INSTALLER, False)):
            with open(path, "rb") as f:
                data = f.read()
            found = [encoding for encoding in ("ascii", "utf-16-le") if SEAM.encode(encoding) in data]
            self.assertEqual(expected, bool(found), f"{path}: {SEAM} found as {found}" if found else
                             f"{path}: expected {SEAM} in the test-only build")


if __name__ == "__main__":
    INSTALLER, LIMITED = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
