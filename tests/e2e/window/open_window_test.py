"""velmo_open_window: which addresses open, the labels a page's text becomes, an open label
brought to the front instead of a second window, sizes, titles and the new window's page script."""

import json

import harness
from harness.page_driver import Driver, page_url, panel_scenario, shell

SETTLE = 10
PERSIAN_NAME = "\u0648\u0644\u0645\u0648"
BUILTIN_PANEL_URL = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"


class OpenWindow(harness.TestCase):
    def setUp(self):
        super().setUp()
        panel_scenario(self.platform)
        panel_scenario(self.platform, path="/app/game")
        self.shell = shell(self)
        self.main = Driver(self.platform)
        self.main.wait_ready()

    def labels(self):
        return self.main.ok("plugin:window|get_all_windows")

    def query(self, cmd, label):
        return self.main.ok("plugin:window|" + cmd, {"label": label})

    def open(self, **args):
        return self.main.call("velmo_open_window", args)

    def wait_focused(self, label):
        harness.wait_until(lambda: self.query("is_focused", label), SETTLE,
                           "%s to have the focus" % label, interval=0.1)

    def test_labels(self):
        long_label = "velmo-battle-" + "x" * 47
        cases = [
            ({"label": "velmo-battle-1 !\u00e9"}, "velmo-battle-1"),
            ({"label": "a b.c/d:e\u0633f"}, "abcdef"),
            ({"label": long_label}, long_label[:48]),
            ({}, "velmo-game"),
        ]
        for i, (args, label) in enumerate(cases):
            with self.subTest(args=args):
                self.assertEqual(self.open(url=page_url("/app/game", "g%d" % i), **args),
                                 (True, None))
                self.assertEqual(self.labels()[-1], label)
                self.wait_focused(label)
        opened = self.labels()
        # Nothing kept, or an empty label: the default label, which is open already.
        for label in ["!!! ...", "", "\u0633\u0644\u0627\u0645"]:
            with self.subTest(label=label):
                self.assertEqual(self.open(url=page_url("/app/game", "again"), label=label),
                                 (True, None))
                self.assertEqual(self.labels(), opened)

    def test_open_label_is_brought_to_front_unchanged(self):
        self.assertEqual(self.open(url=page_url("/app/game", "first"), label="velmo-battle-a",
                                   title="First", width=900, height=600), (True, None))
        first = Driver(self.platform, "first")
        first.wait_ready()
        self.assertIsNone(self.main.ok("velmo_window_ctl", {"op": "front"}))
        self.wait_focused("main")
        self.assertEqual(self.open(url=page_url("/app/game", "second"), label="velmo-battle-a",
                                   title="Second", width=500, height=400), (True, None))
        self.wait_focused("velmo-battle-a")
        self.assertEqual(self.labels(), ["main", "velmo-battle-a"])
        self.assertEqual(self.query("title", "velmo-battle-a"), "First")
        self.assertEqual(self.query("inner_size", "velmo-battle-a"), {"width": 900, "height": 600})
        self.assertIn("driver=first;", first.eval("return location.href;"))
        self.assertFalse(any("second" in r["target"] for r in self.platform.requests()))

        # "main" brings the main window forward, whatever the (admitted) address says.
        self.assertIsNone(first.ok("velmo_open_window", {"url": "https://app.velmo.ir/other",
                                                         "label": "main"}))
        self.wait_focused("main")
        self.assertEqual(self.labels(), ["main", "velmo-battle-a"])
        self.assertEqual(first.error("velmo_open_window", {"url": "https://evil.example/",
                                                           "label": "main"}),
                         "velmo_open_window: foreign host refused")

    def test_calls_at_once_for_one_label_open_one_window(self):
        # Each call is a task of its own: they may all look for the label before any has built.
        outcomes = self.main.eval(
            "const args = {url: %s, label: 'velmo-battle-twin'};"
            "const calls = [1, 2, 3, 4].map(() =>"
            "    window.__HOST__.core.invoke('velmo_open_window', args));"
            "return (await Promise.allSettled(calls)).map(o => o.status === 'fulfilled' ?"
            "    o.value : 'rejected: ' + o.reason);" % json.dumps(page_url("/app/game", "twin")))
        self.assertEqual(outcomes, [None] * 4)
        self.assertEqual(self.labels(), ["main", "velmo-battle-twin"])

    def test_addresses(self):
        refused = "velmo_open_window: foreign host refused"
        cases = [
            ("http://app.velmo.ir/app/game", refused),
            ("https://evil.example/", refused),
            ("https://app.velmo.ir.evil.example/", refused),
            ("https://velmo.ir/", refused),
            ("not an address", "velmo_open_window: bad address"),
            ("", "velmo_open_window: bad address"),
        ]
        for url, error in cases:
            with self.subTest(url=url):
                self.assertEqual(self.open(url=url, label="velmo-battle-x"), (False, error))
        self.assertEqual(self.labels(), ["main"])
        # Another port of the panel's host is the same host; the host part is normalised.
        self.assertEqual(self.open(url="https://APP.velmo.ir:8443/app/game?driver=port;",
                                   label="velmo-battle-p"), (True, None))
        request = self.platform.wait_request(path="/app/game", port=8443)
        self.assertEqual(request["host"], "app.velmo.ir")

    def test_sizes_titles_and_page_script(self):
        # (The upper bounds are left to the unit tests: the window manager fits a new window that
        # is larger than the screen into it.)
        cases = [
            ({}, (1280, 800), PERSIAN_NAME),
            ({"width": 100, "title": ""}, (480, 800), ""),
            ({"height": 100, "title": "Game"}, (1280, 360), "Game"),
            ({"width": 1000.5, "height": 700.5}, (1000.5, 700.5), PERSIAN_NAME),
        ]
        for i, (args, (w, h), title) in enumerate(cases):
            with self.subTest(args=args):
                label = "velmo-battle-s%d" % i
                self.assertEqual(self.open(url=page_url("/app/game", "s%d" % i), label=label,
                                           **args), (True, None))
                size = self.query("inner_size", label)
                self.assertLess(abs(size["width"] - w), 1, size)
                self.assertLess(abs(size["height"] - h), 1, size)
                self.assertEqual(self.query("title", label), title)
        page = Driver(self.platform, "s0")
        page.wait_ready()
        self.assertEqual(page.eval("return [window.__VX_PANEL_URL, typeof window.__VX_BOOT_LANG,"
                                   " typeof window.__VELMO_DESKTOP__];"),
                         [BUILTIN_PANEL_URL, "undefined", "boolean"])

    def test_arguments(self):
        for args, key in [({}, "url"), ({"url": 5}, "url"),
                          ({"url": page_url("/app/game", "a"), "width": "9"}, "width"),
                          ({"url": page_url("/app/game", "a"), "height": []}, "height"),
                          ({"url": page_url("/app/game", "a"), "label": 7}, "label"),
                          ({"url": page_url("/app/game", "a"), "title": False}, "title")]:
            with self.subTest(args=args):
                ok, error = self.main.call("velmo_open_window", args)
                self.assertFalse(ok)
                self.assertIn("velmo_open_window", error)
                self.assertIn(key, error)
        self.assertEqual(self.labels(), ["main"])


if __name__ == "__main__":
    harness.main(("--platform", "--wm", "--screen", "1920x1200x24"))
