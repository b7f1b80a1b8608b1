"""scripts/demo's driver, as the demo runs it: the demo panel on the platform, the shell on it, a
screenshot of the display."""

import os
import subprocess
import sys

import harness

RUN = os.path.join(os.environ.get("VELMO_SOURCE_DIR", "."), "scripts", "demo.d", "run.py")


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
        self.assertEqual(harness.pixel(path, 5, 400), (244, 246, 250))  # the page, not a blank screen


if __name__ == "__main__":
    harness.main()
