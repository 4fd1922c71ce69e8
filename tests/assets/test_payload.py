#!/usr/bin/python3
"""Checks the installed application, assets/Quorvane7.5.exe, against what
the installer promises of the application it carries, reading it with pefile
(python3-pefile), a parser independent of the compiler that made it.

Run: /usr/bin/python3 tests/assets/test_payload.py   (or python3 -m unittest)
The payload itself is never run.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import pefile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXE = os.path.join(ROOT, 'assets', 'Quorvane7.5.exe')
ICO = os.path.join(ROOT, 'assets', 'icon.ico')
SOURCE = os.path.join(ROOT, 'assets', 'payload', 'Quorvane.cs')
BUILD = os.path.join(ROOT, 'tools', 'assets', 'build_payload.sh')

COMIMAGE_FLAGS_ILONLY = 0x00000001
COMIMAGE_FLAGS_32BITREQUIRED = 0x00000002
METADATA_SIGNATURE = 0x424A5342  # "BSJB"
RT_ICON, RT_GROUP_ICON = 3, 14

# (what, expected, how to read it from the parsed PE)
HEADER_FACTS = [
    ('machine', pefile.MACHINE_TYPE['IMAGE_FILE_MACHINE_I386'],
     lambda pe: pe.FILE_HEADER.Machine),
    ('optional header magic (PE32)', pefile.OPTIONAL_HEADER_MAGIC_PE,
     lambda pe: pe.OPTIONAL_HEADER.Magic),
    ('subsystem', pefile.SUBSYSTEM_TYPE['IMAGE_SUBSYSTEM_WINDOWS_GUI'],
     lambda pe: pe.OPTIONAL_HEADER.Subsystem),
    ('executable image', True,
     lambda pe: bool(pe.FILE_HEADER.Characteristics
                     & pefile.IMAGE_CHARACTERISTICS['IMAGE_FILE_EXECUTABLE_IMAGE'])),
    ('DLL flag', False,
     lambda pe: bool(pe.FILE_HEADER.Characteristics
                     & pefile.IMAGE_CHARACTERISTICS['IMAGE_FILE_DLL'])),
]

VERSION = (7, 5, 0, 3)
VERSION_TEXT = '7.5.0.3'
VERSION_STRINGS = [('FileVersion', VERSION_TEXT), ('ProductVersion', VERSION_TEXT),
                   ('OriginalFilename', 'Quorvane7.5.exe')]


def split_version(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def ico_images(path):
    """(width, height, bpp, bytes) of each image of an ICO file, in order."""
    with open(path, 'rb') as f:
        data = f.read()
    _, _, count = struct.unpack_from('<HHH', data, 0)
    out = []
    for i in range(count):
        w, h, _, _, _, bpp, size, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        out.append((w or 256, h or 256, bpp, data[offset:offset + size]))
    return out


class PayloadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def test_header_facts(self):
        for what, want, read in HEADER_FACTS:
            with self.subTest(fact=what):
                got = read(self.pe)
                self.assertEqual(got, want, '%s: expected %r, got %r' % (what, want, got))

    def cor20(self):
        d = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR']]
        self.assertTrue(d.VirtualAddress and d.Size >= 72, 'CLR header directory: '
                        'expected an entry of at least 72 bytes, got RVA %#x size %d'
                        % (d.VirtualAddress, d.Size))
        raw = self.pe.get_data(d.VirtualAddress, 72)
        cb, major, minor, md_rva, md_size, flags = struct.unpack_from('<IHHIII', raw, 0)
        return dict(cb=cb, major=major, minor=minor, md_rva=md_rva, md_size=md_size,
                    flags=flags)

    def test_clr_header_flags(self):
        h = self.cor20()
        for name, bit in (('ILONLY', COMIMAGE_FLAGS_ILONLY),
                          ('32BITREQUIRED', COMIMAGE_FLAGS_32BITREQUIRED)):
            with self.subTest(flag=name):
                self.assertTrue(h['flags'] & bit, 'CLR header flags: expected %s (%#x) '
                                'set, got flags %#x' % (name, bit, h['flags']))

    def test_metadata_version(self):
        h = self.cor20()
        root = self.pe.get_data(h['md_rva'], h['md_size'])
        signature, _, _, _, length = struct.unpack_from('<IHHII', root, 0)
        self.assertEqual(signature, METADATA_SIGNATURE, 'metadata root signature: '
                         'expected %#x (BSJB), got %#x' % (METADATA_SIGNATURE, signature))
        version = root[16:16 + length].rstrip(b'\0').decode('ascii')
        self.assertEqual(version, 'v4.0.30319', 'metadata version: expected '
                         '"v4.0.30319", got %r' % version)

    def test_imports_only_cor_exe_main(self):
        got = [(e.dll.decode('ascii').lower(),
                [i.name.decode('ascii') if i.name else 'ordinal %d' % i.ordinal
                 for i in e.imports])
               for e in getattr(self.pe, 'DIRECTORY_ENTRY_IMPORT', [])]
        want = [('mscoree.dll', ['_CorExeMain'])]
        self.assertEqual(got, want, 'imports: expected %r, got %r' % (want, got))

    def test_fixed_file_info(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        for what, ms, ls in (('file version', fixed.FileVersionMS, fixed.FileVersionLS),
                             ('product version', fixed.ProductVersionMS,
                              fixed.ProductVersionLS)):
            with self.subTest(field=what):
                got = split_version(ms, ls)
                self.assertEqual(got, VERSION, 'VS_FIXEDFILEINFO %s: expected %r, got %r'
                                 % (what, VERSION, got))

    def test_version_strings(self):
        strings = {}
        for info in self.pe.FileInfo:
            for block in info:
                if block.Key == b'StringFileInfo':
                    for table in block.StringTable:
                        for k, v in table.entries.items():
                            strings[k.decode('utf-8')] = v.decode('utf-8')
        for key, want in VERSION_STRINGS:
            with self.subTest(key=key):
                got = strings.get(key)
                self.assertEqual(got, want, 'version string %s: expected %r, got %r'
                                 % (key, want, got))

    def resources(self, type_id):
        """{name or id: bytes of the first language} for one resource type."""
        out = {}
        for t in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if t.id == type_id:
                for entry in t.directory.entries:
                    lang = entry.directory.entries[0].data.struct
                    key = entry.id if entry.name is None else str(entry.name)
                    out[key] = self.pe.get_data(lang.OffsetToData, lang.Size)
        return out

    def test_icon_group_is_the_program_icon(self):
        groups = self.resources(RT_GROUP_ICON)
        self.assertEqual(len(groups), 1, 'RT_GROUP_ICON resources: expected 1, got %d'
                         % len(groups))
        group = next(iter(groups.values()))
        icons = self.resources(RT_ICON)
        _, kind, count = struct.unpack_from('<HHH', group, 0)
        got = []
        for i in range(count):
            w, h, _, _, _, bpp, size, icon_id = struct.unpack_from(
                '<BBBBHHIH', group, 6 + 14 * i)
            got.append((w or 256, h or 256, bpp, icons.get(icon_id)))
        want = ico_images(ICO)
        self.assertEqual([g[:3] for g in got], [w[:3] for w in want],
                         'icon group images (width, height, bpp): expected those of '
                         'assets/icon.ico %r, got %r'
                         % ([w[:3] for w in want], [g[:3] for g in got]))
        for (w, h, bpp, data), (_, _, _, want_data) in zip(got, want):
            with self.subTest(image=(w, bpp)):
                self.assertTrue(data == want_data, 'RT_ICON %dx%d %d bpp: expected the '
                                'bytes of that image of assets/icon.ico (%d), got %s'
                                % (w, h, bpp, len(want_data),
                                   'none' if data is None else '%d bytes' % len(data)))


class SourceTest(unittest.TestCase):
    """The program acts only after a Yes in a Yes/No box whose default is No."""

    def test_confirmation_comes_first(self):
        with open(SOURCE, encoding='utf-8') as f:
            text = f.read()
        main = text[text.index('static int Main()'):]
        main = main[:main.index('\n        }\n')]
        box = re.search(r'MessageBoxW\([^;]*;', main)
        self.assertIsNotNone(box, 'Main: expected a MessageBoxW call, got none')
        for flag in ('MB_YESNO', 'MB_DEFBUTTON2'):
            with self.subTest(flag=flag):
                self.assertIn(flag, box.group(0), 'confirmation box: expected %s, got %r'
                              % (flag, box.group(0)))
        guard = main.find('if (answer != IDYES)\n                return 0;')
        act = main.find('ExitWindowsEx(')
        self.assertTrue(0 <= box.start() < guard < act, 'Main: expected the box, then '
                        '"if (answer != IDYES) return 0;", then ExitWindowsEx, got them at '
                        '%d, %d, %d' % (box.start(), guard, act))


@unittest.skipUnless(shutil.which('mcs'), 'rebuilding needs mcs (mono-mcs)')
class RebuildTest(unittest.TestCase):
    def test_build_script_reproduces_the_committed_executable(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, 'rebuilt.exe')
            subprocess.run(['sh', BUILD, out], check=True, capture_output=True)
            with open(out, 'rb') as f:
                rebuilt = f.read()
        with open(EXE, 'rb') as f:
            committed = f.read()
        self.assertTrue(rebuilt == committed, 'tools/assets/build_payload.sh output: expected '
                        'the bytes of assets/Quorvane7.5.exe (%d bytes), got a different '
                        'file of %d bytes; rebuild and commit' % (len(committed), len(rebuilt)))


if __name__ == '__main__':
    unittest.main()
