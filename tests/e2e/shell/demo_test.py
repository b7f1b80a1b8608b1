"""scripts/demo's driver, as the demo runs it: the demo panel on the platform, the shell on it, and
either a screenshot of the environment's own display or, on the caller's display, the shell's
window there until it is closed."""

import os
import subprocess
import sys

import harness

SOURCE = os.environ.get("VELMO_SOURCE_DIR", ".")
RUN = os.path.join(SOURCE, "scripts", "demo.d", "run.py")
PAGE = (244, 246, 250)  # the demo panel's background


class DemoTest(harness.TestCase):
    def test_demo_runs_and_saves_a_screenshot(self):
        out = os.path.join(harness.artifacts_dir(), "demo")
        r = subprocess.run([sys.executable, RUN, harness.binary("VELMO_PELARINTH"), out, "0"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=100)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace")[-3000:])
        path = os.path.join(out, "demo.png")
        self.assertIn("screenshot: %s" % path, r.stdout.decode())
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(harness.pixel(path, 5, 400), PAGE)  # the page, not a blank screen

    def test_on_the_callers_display_until_the_window_is_closed(self):
        # This environment's display stands for the caller's desktop: the demo makes its own
        # environment inside this one, as scripts/demo does, and shows the shell here.
        out = os.path.join(harness.artifacts_dir(), "demo-desktop")
        demo = subprocess.Popen(
            [harness.env.TESTENV, "--platform", "--caller-display", "--", sys.executable, RUN,
             harness.binary("VELMO_PELARINTH"), out, "0"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "tests", "e2e")))
        try:
            def shown():
                wins = [w for w in harness.windows() if w["width"] > 100]
                if not wins:
                    return None
                shot = harness.screenshot("demo-desktop.png")
                return wins if harness.pixel(shot, 5, 400) == PAGE else None
            wins = harness.wait_until(shown, 60, "the demo's window on this display")
            self.assertEqual(demo.poll(), None)
            harness.close_window(wins[0]["id"])
            stdout, stderr = demo.communicate(timeout=30)
        finally:
            if demo.poll() is None:
                demo.kill()
                demo.communicate()
        self.assertEqual(demo.returncode, 0, stderr.decode(errors="replace")[-3000:])
        self.assertIn("close its window to end the demo", stdout.decode())
        self.assertIn("the shell ended (status 0)", stdout.decode())
        self.assertNotIn("screenshot:", stdout.decode())
        self.assertFalse(os.path.exists(os.path.join(out, "demo.png")))


if __name__ == "__main__":
    harness.main()
