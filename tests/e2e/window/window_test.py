"""velmo_window_ctl in real windows under a window manager: size clamps, leaving full screen and
maximised state before sizing, frame, front, close, and the refused words."""

import harness
from harness.page_driver import Driver, page_url, panel_scenario, shell

SETTLE = 10


class WindowCtl(harness.TestCase):
    def setUp(self):
        super().setUp()
        panel_scenario(self.platform)
        panel_scenario(self.platform, path="/app/battle")
        self.shell = shell(self)
        self.main = Driver(self.platform)
        self.main.wait_ready()

    def query(self, cmd, label="main"):
        return self.main.ok("plugin:window|" + cmd, {"label": label})

    def wait_query(self, cmd, expected, label="main"):
        return harness.wait_until(lambda: self.query(cmd, label) == expected, SETTLE,
                                  "%s of %s to be %r" % (cmd, label, expected), interval=0.1)

    def size_of(self, label="main"):
        s = self.query("inner_size", label)
        return s["width"], s["height"]

    def wait_size(self, size, label="main"):
        # GTK keeps whole pixels: a fractional size arrives as one of its neighbours.
        harness.wait_until(lambda: all(abs(a - b) < 1 for a, b in zip(self.size_of(label), size)),
                           SETTLE, "inner size %r of %s" % (size, label), interval=0.1)

    def battle(self, name="b1"):
        """A second window whose pages may call the commands (its label is velmo-battle-NAME)."""
        self.assertIsNone(self.main.ok("velmo_open_window", {
            "url": page_url("/app/battle", name), "label": "velmo-battle-" + name,
            "width": 1000, "height": 700}))
        driver = Driver(self.platform, name)
        driver.wait_ready()
        return driver, "velmo-battle-" + name

    def assert_centred(self, label):
        pos, outer = self.query("outer_position", label), self.query("outer_size", label)
        self.assertLessEqual(abs(pos["x"] + outer["width"] / 2 - 1920 / 2), 2, (pos, outer))
        self.assertLessEqual(abs(pos["y"] + outer["height"] / 2 - 1200 / 2), 30, (pos, outer))

    def test_size_clamps_and_passes_fractions_on(self):
        # A window of its own: the main window has a minimum size of 480 x 360.
        battle, label = self.battle()
        cases = [
            ({}, (1280, 800)),
            ({"width": 100, "height": 100}, (320, 240)),
            ({"width": 10000, "height": 5000}, (7680, 4320)),
            ({"width": 1000.5, "height": 600.25}, (1000.5, 600.25)),
            ({"width": 700, "height": None}, (700, 800)),
        ]
        for args, size in cases:
            with self.subTest(args=args):
                self.assertIsNone(battle.ok("velmo_window_ctl", dict(args, op="size")))
                self.wait_size(size, label)

    def test_size_centres_the_resized_window(self):
        self.wait_query("is_maximized", True)  # the main window starts maximised
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "size", "width": 700,
                                                            "height": 500}))
        self.wait_size((700, 500))
        self.assertFalse(self.query("is_maximized"))
        harness.wait_until(lambda: self.query("outer_size")["width"] < 1000, SETTLE, "resize")
        self.assert_centred("main")

    def test_size_leaves_full_screen_then_unmaximises(self):
        self.wait_query("is_maximized", True)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "fullscreen"}))
        self.wait_query("is_fullscreen", True)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "size", "width": 900,
                                                            "height": 500}))
        self.wait_query("is_fullscreen", False)
        self.wait_query("is_maximized", False)
        harness.wait_until(lambda: self.size_of() == (900, 500), SETTLE, "900x500", interval=0.1)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "maximize"}))
        self.wait_query("is_maximized", True)
        # No word but "size" leaves these states.
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "fullscreen"}))
        self.wait_query("is_fullscreen", True)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "front"}))
        self.assertTrue(self.query("is_fullscreen"))

    def test_frame(self):
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "frameless"}))
        self.wait_query("is_decorated", False)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "framed"}))
        self.wait_query("is_decorated", True)

    def test_front_and_close(self):
        battle, label = self.battle()
        self.wait_query("is_focused", True, label)
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "front"}))
        self.wait_query("is_focused", True)
        self.assertIsNone(battle.ok("velmo_window_ctl", {"op": "front"}))
        self.wait_query("is_focused", True, label)
        battle.send("velmo_window_ctl", {"op": "close"})  # the answer goes with the window
        harness.wait_until(lambda: self.main.ok("plugin:window|get_all_windows") == ["main"],
                           SETTLE, "the battle window to close", interval=0.1)
        self.assertTrue(self.shell.running())
        self.main.send("velmo_window_ctl", {"op": "close"})
        self.assertEqual(self.shell.wait(SETTLE), 0)  # the last window closed

    def test_refused_words_and_arguments(self):
        for op in ["Size", "size ", " close", "maximise", "FULLSCREEN", "", "unmaximize"]:
            with self.subTest(op=op):
                self.assertEqual(self.main.error("velmo_window_ctl", {"op": op, "width": 400}),
                                 "velmo_window_ctl: unknown op")
        self.assertTrue(self.query("is_maximized"))
        for args, key in [({}, "op"), ({"op": 5}, "op"), ({"op": "size", "width": "900"}, "width"),
                          ({"op": "size", "height": True}, "height")]:
            with self.subTest(args=args):
                error = self.main.error("velmo_window_ctl", args)
                self.assertIn("velmo_window_ctl", error)
                self.assertIn(key, error)
        self.assertNotEqual(self.size_of(), (320, 240))
        self.assertTrue(self.query("is_maximized"))


if __name__ == "__main__":
    harness.main(("--platform", "--wm", "--screen", "1920x1200x24"))
