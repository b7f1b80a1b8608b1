"""The self-update commands in the real shell: names, chunks and progress events seen by a
listening page, and the install checks up to starting a signed installer and exiting.

Signed installers are made with tools/velmo-sign-update and the test key committed under
tests/src/update/data; the installs that must succeed need a build whose update key is that
test key (scripts/test configures it so) and are skipped on other builds."""

import base64
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

import harness
from harness.page_driver import Driver, panel_scenario, records, shell, write_recorder

PROGRESS = "velmo://update-progress"
SOURCE = os.environ.get("VELMO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../../.."))
KEY_DIR = os.path.join(SOURCE, "tests", "src", "update", "data")
TEST_KEY_PEM = os.path.join(KEY_DIR, "update-test-key.pem")
with open(os.path.join(KEY_DIR, "update-test-key.pub")) as f:
    TEST_KEY = f.read().strip()
BUILD_KEY = os.environ.get("VELMO_E2E_BUILD_UPDATE_KEY", "")
SIGNED_BUILD = BUILD_KEY == TEST_KEY

def b64(data):
    return base64.b64encode(data).decode()


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class SelfUpdate(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp()
        self.tmp = os.path.join(self.dir, "tmp")
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.tmp)
        os.mkdir(self.bin)
        self.update_dir = os.path.join(self.tmp, "velmo-update")
        panel_scenario(self.platform, events=[PROGRESS])

    def start_shell(self):
        self.shell = shell(self, extra_env={"TMPDIR": self.tmp,
                                            "PATH": self.bin + ":/usr/bin:/bin"})
        page = Driver(self.platform)
        page.wait_ready()
        self.platform.wait_report(type="listening", event=PROGRESS)
        return page

    def sign(self, data, key=TEST_KEY_PEM):
        tool = harness.binary("VELMO_BIN_VELMO_SIGN_UPDATE")
        src, out = os.path.join(self.dir, "unsigned"), os.path.join(self.dir, "signed")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run([tool, "sign", key, src, out], check=True, timeout=30)
        with open(out, "rb") as f:
            return f.read()

    def download(self, page, name, data, total=None, chunk=4096):
        args = {"filename": name} if total is None else {"filename": name, "total": total}
        path = page.ok("velmo_update_begin", args)
        for i in range(0, len(data), chunk):
            self.assertEqual(page.ok("velmo_update_chunk", {"data": b64(data[i:i + chunk])}),
                             min(i + chunk, len(data)))
        return path

    def assert_stays_up(self, page):
        # A started installer ends the shell 0.9 s after its answer. The page waits that out on
        # its own clock, then the shell must still answer it.
        self.assertEqual(page.eval("await new Promise(function (r) { setTimeout(r, 1500); });"
                                   " return await window.__HOST__.core.invoke('plugin:app|name');"),
                         "Velmo-pelarinth")
        self.assertTrue(self.shell.running())

    def test_begin_names_and_arguments(self):
        page = self.start_shell()
        path = page.ok("velmo_update_begin", {"filename": "C:\\Users\\me\\Velmo Setup.EXE"})
        self.assertEqual(path, os.path.join(self.update_dir, "VelmoSetup.EXE"))
        self.assertEqual(os.stat(path).st_size, 0)
        for args, error in [({"filename": ".deb"}, "unsupported installer kind"),
                            ({"filename": "dir/"}, "bad installer name"),
                            ({"filename": "a" * 125 + ".deb"}, "bad installer name")]:
            with self.subTest(args=args):
                self.assertEqual(page.error("velmo_update_begin", args), error)
        self.assertEqual(page.ok("velmo_update_begin", {"filename": "a" * 124 + ".deb"}),
                         os.path.join(self.update_dir, "a" * 124 + ".deb"))
        for total in [-1, 1.5, "10", True]:  # (a page cannot send 1.0: it arrives as 1)
            with self.subTest(total=total):
                error = page.error("velmo_update_begin", {"filename": "x.deb", "total": total})
                self.assertIn("total", error)
        self.assertFalse(os.path.exists(os.path.join(self.update_dir, "x.deb")))

    def test_download_folder_and_file_are_private_whatever_the_umask(self):
        for mask in (0o002, 0o000):
            with self.subTest(umask=oct(mask)):
                shutil.rmtree(self.update_dir, ignore_errors=True)
                self.platform.reset()  # no report of the last shell's page is taken for this one
                panel_scenario(self.platform, events=[PROGRESS])
                old = os.umask(mask)
                try:
                    page = self.start_shell()
                finally:
                    os.umask(old)
                path = page.ok("velmo_update_begin", {"filename": "velmo.deb"})
                self.assertEqual(os.path.dirname(path), self.update_dir)
                self.assertEqual(mode(self.update_dir), 0o700)
                self.assertEqual(mode(path), 0o600)
                self.assertEqual(os.lstat(path).st_nlink, 1)
                self.shell.stop()

    def test_a_folder_others_may_write_to_is_made_private(self):
        os.mkdir(self.update_dir)
        os.chmod(self.update_dir, 0o770)
        page = self.start_shell()
        path = page.ok("velmo_update_begin", {"filename": "velmo.deb"})
        self.assertEqual(os.path.dirname(path), self.update_dir)
        self.assertEqual(mode(self.update_dir), 0o700)
        self.shell.wait_output(re.escape(self.update_dir) +
                               r" was open to other users \(mode 0770\); made private")

    def test_another_users_folder_is_left_alone(self):
        os.mkdir(self.update_dir)
        os.chmod(self.update_dir, 0o777)
        try:
            os.chown(self.update_dir, 4242, 4242)
        except OSError as e:
            self.skipTest("cannot give a folder to another user here: %s" % e)
        marker = os.path.join(self.dir, "marker")
        installer = b"#!/bin/sh\necho started > '%s'\n" % marker.encode()
        page = self.start_shell()
        path = self.download(page, "velmo.AppImage", self.sign(installer) if SIGNED_BUILD
                             else installer)
        folder = os.path.dirname(path)
        self.assertRegex(folder, "^" + re.escape(self.update_dir) + "-[A-Za-z0-9]{6}$")
        self.assertEqual(mode(folder), 0o700)
        self.assertEqual(os.lstat(folder).st_uid, os.geteuid())
        self.shell.wait_output(re.escape(self.update_dir) +
                               " belongs to another user; downloading into " + re.escape(folder))
        st = os.lstat(self.update_dir)
        self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (4242, 0o777))
        self.assertEqual(os.listdir(self.update_dir), [])
        if not SIGNED_BUILD:
            return
        # Updating goes on from the fresh folder.
        self.assertEqual(page.ok("velmo_update_install"), path)
        harness.wait_until(lambda: os.path.exists(marker), 10, "the installer's marker")
        self.assertEqual(self.shell.wait(10), 0)

    @unittest.skipUnless(SIGNED_BUILD, "the build's update key is not the test key")
    def test_a_link_planted_under_the_installers_name_is_not_followed(self):
        # Planted while the folder was open to all; the shell makes it private, then replaces
        # the link with a file of its own.
        outside = os.path.join(self.dir, "outside")
        with open(outside, "wb") as f:
            f.write(b"not the shell's")
        os.chmod(outside, 0o644)
        os.mkdir(self.update_dir)
        os.chmod(self.update_dir, 0o777)
        os.symlink(outside, os.path.join(self.update_dir, "velmo.AppImage"))
        marker = os.path.join(self.dir, "marker")
        page = self.start_shell()
        path = self.download(page, "velmo.AppImage",
                             self.sign(b"#!/bin/sh\necho started > '%s'\n" % marker.encode()))
        self.assertFalse(os.path.islink(path))
        self.assertEqual(page.ok("velmo_update_install"), path)
        harness.wait_until(lambda: os.path.exists(marker), 10, "the installer's marker")
        self.assertEqual(self.shell.wait(10), 0)
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"not the shell's")
        self.assertEqual(mode(outside), 0o644)

    @unittest.skipUnless(SIGNED_BUILD, "the build's update key is not the test key")
    def test_an_appimage_that_is_no_program_fails_with_the_systems_error(self):
        ran = os.path.join(self.dir, "ran")
        page = self.start_shell()
        signed = self.sign(b"touch '%s'\n" % ran.encode())  # a text without "#!"
        path = self.download(page, "velmo.AppImage", signed)
        error = page.error("velmo_update_install")
        self.assertEqual(error, "Failed to start installer: %s: Exec format error" % path)
        # Left as it was: a second try checks it again and fails the same way.
        with open(path, "rb") as f:
            self.assertEqual(f.read(), signed)
        self.assertEqual(mode(path), 0o600)
        self.assertEqual(page.error("velmo_update_install"), error)
        self.assert_stays_up(page)
        self.assertFalse(os.path.exists(ran))

    def test_chunks_and_progress_events(self):
        page = self.start_shell()
        self.assertEqual(page.error("velmo_update_chunk", {"data": "TWFu"}),
                         "no download in progress")
        for args in [{}, {"data": 5}, {"data": ["TWFu"]}]:
            self.assertIn("`data`", page.error("velmo_update_chunk", args))
        self.assertEqual(page.error("velmo_update_install"), "no download in progress")
        path = page.ok("velmo_update_begin", {"filename": "velmo.deb", "total": 3000})
        data = bytes(range(256)) * 6
        wrapped = "\r\n".join(b64(data)[i:i + 76] for i in range(0, len(b64(data)), 76))
        self.assertEqual(page.ok("velmo_update_chunk", {"data": wrapped}), 1536)
        self.assertEqual(page.error("velmo_update_chunk", {"data": "TW-u"}), "bad base64")
        self.assertEqual(page.ok("velmo_update_chunk", {"data": "TWFu=TWFu"}), 1539)
        self.assertEqual(page.ok("velmo_update_chunk", {"data": ""}), 1539)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), data + b"Man")
        events = [self.platform.wait_report(type="event", event=PROGRESS,
                                            payload=lambda p, r=r: p["received"] == r)["data"]
                  for r in (1536, 1539)]
        self.assertEqual(events[0]["payload"], {"received": 1536, "total": 3000, "percent": 51})
        self.assertEqual(events[1]["payload"], {"received": 1539, "total": 3000, "percent": 51})
        self.assertEqual(list(events[0]["payload"]), ["received", "total", "percent"])
        # 1539 bytes on disk and received, 3000 announced.
        self.assertEqual(page.error("velmo_update_install"), "size mismatch")

    def test_refused_installs_start_nothing(self):
        page = self.start_shell()
        installer = b"#!/bin/sh\ntouch '%s'\n" % os.path.join(self.dir, "ran").encode()
        self.download(page, "velmo.AppImage", b"")
        self.assertEqual(page.error("velmo_update_install"), "incomplete download")
        self.download(page, "velmo.AppImage", installer)
        shutil.rmtree(self.update_dir)  # the whole folder gone
        self.assertEqual(page.error("velmo_update_install"), "incomplete download")
        self.download(page, "velmo.AppImage", installer, total=len(installer) + 1)
        self.assertEqual(page.error("velmo_update_install"), "size mismatch")
        self.download(page, "velmo.AppImage", installer)
        if not BUILD_KEY:
            self.assertEqual(page.error("velmo_update_install"), "update key not configured")
            return
        if not SIGNED_BUILD:
            self.skipTest("the build's update key is not the test key")
        self.assertEqual(page.error("velmo_update_install"), "update signature missing")
        signed = self.sign(installer)
        tampered = signed.replace(b"touch", b"tocuh")
        self.download(page, "velmo.AppImage", tampered)
        self.assertEqual(page.error("velmo_update_install"), "update signature invalid")
        other_key = os.path.join(self.dir, "other.pem")
        subprocess.run([harness.binary("VELMO_BIN_VELMO_SIGN_UPDATE"), "keygen", other_key],
                       check=True, stdout=subprocess.DEVNULL, timeout=30)
        self.download(page, "velmo.AppImage", self.sign(installer, other_key))
        self.assertEqual(page.error("velmo_update_install"), "update signature invalid")
        for name in ["Setup.exe", "setup.MSI"]:
            with self.subTest(name=name):
                self.download(page, name, signed)
                error = page.error("velmo_update_install")
                self.assertTrue(error.startswith("Failed to start installer: "), error)
                self.assertIn("Permission denied", error)
                # The download is left as it was: trying again fails the same way.
                self.assertEqual(page.error("velmo_update_install"), error)
        self.assert_stays_up(page)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "ran")))

    @unittest.skipUnless(SIGNED_BUILD, "the build's update key is not the test key")
    def test_signed_appimage_starts_and_the_shell_exits(self):
        page = self.start_shell()
        marker = os.path.join(self.dir, "marker")
        # It says how it was started and copies the bytes it runs from.
        installer = (b"#!/bin/sh\ncat \"$0\" > '%s.ran'\necho \"started $# $0\" > '%s'\n"
                     % (marker.encode(), marker.encode()))
        path = self.download(page, "Velmo-1.1.AppImage", self.sign(installer), chunk=40)
        self.assertEqual(page.ok("velmo_update_install"), path)
        answered = time.monotonic()
        harness.wait_until(lambda: os.path.exists(marker), 10, "the installer's marker")
        with open(marker) as f:
            # Started from the checked descriptor, not by its path.
            self.assertRegex(f.read(), r"^started 0 /dev/fd/\d+\n$")
        with open(marker + ".ran", "rb") as f:
            self.assertEqual(f.read(), installer)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), installer)  # the signature trailer cut off
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o755)
        self.assertEqual(self.shell.wait(10), 0)
        self.assertTrue(0.7 < time.monotonic() - answered < 5, time.monotonic() - answered)

    @unittest.skipUnless(SIGNED_BUILD, "the build's update key is not the test key")
    def test_signed_deb_is_handed_to_xdg_open(self):
        log = os.path.join(self.dir, "xdg-open.log")
        write_recorder(os.path.join(self.bin, "xdg-open"), log)
        page = self.start_shell()
        path = self.download(page, "velmo_1.1_amd64.deb", self.sign(b"!<arch>\n" + b"d" * 100))
        self.assertEqual(page.ok("velmo_update_install"), path)
        harness.wait_until(lambda: records(log), 10, "xdg-open to run")
        self.assertEqual(records(log), [[path]])
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode) & 0o111, 0)
        self.assertEqual(self.shell.wait(10), 0)


if __name__ == "__main__":
    harness.main()
