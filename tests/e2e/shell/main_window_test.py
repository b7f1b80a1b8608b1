"""The main window under a window manager: maximised, with its minimum size and its title."""

import re
import subprocess

import harness


class MainWindowTest(harness.TestCase):
    def test_opens_maximised_with_its_minimum_size(self):
        self.start(harness.binary("VELMO_PELARINTH"),
                   extra_env={"VELMO_SHARED_SIGNIN": "0", "LANG": "C.UTF-8", "LC_ALL": None})
        self.platform.wait_report(type="load", timeout=30)
        window = harness.env.wait_until(
            lambda: [w for w in harness.windows() if w["title"] == "Pelarinth"], 20,
            "the main window")[0]
        state = harness.env.wait_until(
            lambda: (lambda s: s if {"_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ"} <= s else None)(
                harness.window_state(window["id"])), 10, "a maximised main window")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", state)
        hints = subprocess.run(["xprop", "-id", window["id"], "WM_NORMAL_HINTS"],
                               stdout=subprocess.PIPE, timeout=10).stdout.decode()
        self.assertRegex(hints, re.compile(r"minimum size: 480 by 360"))


if __name__ == "__main__":
    harness.main()
