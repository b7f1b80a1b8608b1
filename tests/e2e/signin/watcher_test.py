"""Following sign-outs made elsewhere: the real shell clears its main window's data and reloads
its own panel address when the shared sign-out marker moves on, by its watcher thread and when
the main window gains the focus; old and backward markers change nothing."""

import ctypes
import os
import struct
import time

import harness
from signin_support import SIGNED_OUT_ELSEWHERE, SigninCase, quiet_for, signin_lines

ALT = "https://app.velmo.ir/app/pelarinth?standalone=1&alt=1"
IN_OPEN = 0x20


class MarkerOpens:
    """Opens of the marker file (inotify): a watcher test reads it every 1.5 s."""

    def __init__(self, directory):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.libc.inotify_add_watch(self.fd, directory.encode(), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")

    def drain(self):
        names = []
        while True:
            try:
                data = os.read(self.fd, 4096)
            except BlockingIOError:
                return names
            while data:
                _, _, _, size = struct.unpack_from("iIII", data)
                names.append(data[16:16 + size].rstrip(b"\0").decode())
                data = data[16 + size:]

    def wait_open(self, timeout=5):
        self.drain()
        return harness.wait_until(lambda: "signed-out-at" in self.drain(), timeout,
                                  "a read of the marker", interval=0.005)

    def close(self):
        os.close(self.fd)


class Watcher(SigninCase):
    def loads(self, href):
        return [r for r in self.platform.reports()
                if r["data"].get("type") == "globals" and r["data"].get("href") == href]

    def test_a_sign_out_elsewhere_reloads_this_panel_address(self):
        self.write_marker(int(time.time() * 1000) - 60000)  # an old sign-out
        self.panel()
        shell = self.shell(ALT)
        self.platform.wait_report(type="remote-ready")
        self.platform.run_in_page("document.cookie = 'probe=1; Path=/; Secure'; return 1")
        self.assertFalse(quiet_for(2.5, lambda: SIGNED_OUT_ELSEWHERE in shell.stderr()))

        self.signout_elsewhere()
        done = time.monotonic()
        harness.wait_until(lambda: len(self.loads(ALT)) == 2, 5, "the reload of the panel")
        self.assertLess(time.monotonic() - done, 3.0)  # one 1.5 s pause, then the reload
        reload = [r for r in self.platform.requests() if r["path"] == "/app/pelarinth"][-1]
        self.assertEqual(reload["query"], "standalone=1&alt=1")
        self.assertIsNone(self.platform.header(reload, "Cookie"))

        # Backwards, then gone: no news.
        self.write_marker(self.marker() - 1000)
        self.assertFalse(quiet_for(2.5, lambda: len(self.loads(ALT)) > 2))
        os.unlink(os.path.join(self.dir, "signed-out-at"))
        self.assertFalse(quiet_for(2.5, lambda: len(self.loads(ALT)) > 2))

        self.signout_elsewhere()
        harness.wait_until(lambda: len(self.loads(ALT)) == 3, 5, "the second reload")
        self.assertEqual(signin_lines(shell), ["[velmo-signin] start: own sign-in (no-record)",
                                               SIGNED_OUT_ELSEWHERE, SIGNED_OUT_ELSEWHERE])


class WatcherFocus(SigninCase):
    """Run under a window manager."""

    def invoke_ok(self, cmd, args, target):
        ok, value = self.invoke(cmd, args, target=target)
        self.assertTrue(ok, value)
        return value

    def test_gaining_the_focus_tests_at_once(self):
        self.write_marker(1)
        self.panel()
        shell = self.shell()
        self.platform.wait_report(type="remote-ready")
        self.invoke_ok("velmo_open_window", {"url": "https://app.velmo.ir/app/pelarinth?driver=w2;",
                                             "label": "private-w2"}, "standalone=1")
        self.platform.wait_report(type="remote-ready", href=lambda h: "driver=w2;" in (h or ""))
        harness.wait_until(
            lambda: self.invoke_ok("plugin:window|is_focused", {"label": "main"}, "driver=w2;")
            is False, 10, "the main window to lose the focus", interval=0.1)

        opens = MarkerOpens(self.dir)
        self.addCleanup(opens.close)
        # Right after a watcher test: the next one is 1.5 s away, so a reaction before that is
        # the focus listener's.
        opens.wait_open()
        tick = time.monotonic()
        self.write_marker(int(time.time() * 1000))
        self.platform.call("page-command", {"js": "return await window.__HOST__.core.invoke("
                                            "'velmo_window_ctl', {op: 'front'});",
                                            "target": "standalone=1"})
        harness.wait_until(lambda: SIGNED_OUT_ELSEWHERE in shell.stderr(), 3,
                           "the focus-triggered test", interval=0.01)
        elapsed = time.monotonic() - tick
        self.assertLess(elapsed, 1.45)
        self.assertEqual(signin_lines(shell).count(SIGNED_OUT_ELSEWHERE), 1)


if __name__ == "__main__":
    harness.main()
