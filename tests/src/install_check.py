#!/usr/bin/python3
"""Installs the build into a scratch prefix (cmake --install) and checks the layout: the program,
its desktop entry and its hicolor icons at their sizes.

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
        if validate:
            subprocess.run([validate, path], check=True, timeout=30)

    def test_icons(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.prefix, "share", "icons", "hicolor",
                                    "%dx%d" % (size, size), "apps", APP_ID + ".png")
                self.assertEqual(png_size(path), (size, size))


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
