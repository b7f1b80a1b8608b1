#!/usr/bin/python3
"""Installs the build into a scratch prefix (cmake --install) and checks the layout: the program,
its desktop entry (valid by desktop-file-validate), its hicolor icons at their sizes and the bundle
icons where the program names them; and that the stripped program holds no path of the source or
build tree.

    install_check.py BUILD_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

APP_ID = "io.velmo.desktop.pelarinth"
ICON_SIZES = (32, 128, 256, 512)
BUNDLE_ICONS = ("32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico")
BUNDLE_ICON_DIR = os.path.join("share", "velmo-pelarinth", "desktop-icons")


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise AssertionError("%s is not in the CMake cache" % name)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


class InstallLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="velmo-install.")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_program(self):
        path = os.path.join(self.prefix, "bin", "velmo-pelarinth")
        self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)

    def test_desktop_entry(self):
        path = os.path.join(self.prefix, "share", "applications", APP_ID + ".desktop")
        with open(path, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Exec"].split()[0], "velmo-pelarinth")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Type"], "Application")
        validate = shutil.which("desktop-file-validate")
        self.assertIsNotNone(validate, "no desktop-file-validate (scripts/install-deps installs "
                             "desktop-file-utils)")
        r = subprocess.run([validate, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=30)
        self.assertEqual((r.returncode, r.stdout.decode(errors="replace")), (0, ""))

    def test_icons(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.prefix, "share", "icons", "hicolor",
                                    "%dx%d" % (size, size), "apps", APP_ID + ".png")
                self.assertEqual(png_size(path), (size, size))

    def test_bundle_icons_where_the_program_names_them(self):
        source = cache_value(BUILD, "CMAKE_HOME_DIRECTORY")
        configured = os.path.join(cache_value(BUILD, "CMAKE_INSTALL_PREFIX"), BUNDLE_ICON_DIR)
        with open(os.path.join(self.prefix, "bin", "velmo-pelarinth"), "rb") as f:
            program = f.read()
        self.assertIn(configured.encode() + b"\0", program)
        for name in BUNDLE_ICONS:
            with self.subTest(icon=name):
                with open(os.path.join(self.prefix, BUNDLE_ICON_DIR, name), "rb") as f:
                    installed = f.read()
                with open(os.path.join(source, "config", "desktop-icons", name), "rb") as f:
                    self.assertEqual(installed, f.read())

    def test_no_path_of_the_source_or_build_tree_in_the_program(self):
        stripped = os.path.join(self.prefix, "velmo-pelarinth.stripped")
        subprocess.run(["strip", "-o", stripped, os.path.join(self.prefix, "bin", "velmo-pelarinth")],
                       check=True, timeout=120)
        with open(stripped, "rb") as f:
            program = f.read()
        for tree in {os.path.realpath(BUILD), os.path.realpath(cache_value(BUILD, "CMAKE_HOME_DIRECTORY")),
                     os.path.abspath(BUILD)}:
            with self.subTest(tree=tree):
                at = program.find(tree.encode())
                self.assertEqual(at, -1, program[max(0, at - 40):at + 120])


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
