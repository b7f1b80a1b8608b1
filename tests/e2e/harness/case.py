"""unittest base class: a reset platform per test, every started program stopped afterwards,
and on failure the programs' output and a screenshot kept in the artifacts directory."""

import os
import sys
import unittest

from .env import artifacts_dir
from .platform import Platform
from .program import Program
from .screen import screenshot


class TestCase(unittest.TestCase):
    platform = None

    @classmethod
    def setUpClass(cls):
        if os.environ.get("VELMO_PLATFORM_CONTROL"):
            cls.platform = Platform()

    def setUp(self):
        self._programs = []
        if self.platform is not None:
            self.platform.reset()
        self.addCleanup(self._stop_all)

    def start(self, binary, *args, **kw):
        """Starts a Program (see Program for env=, extra_env=, cwd=); stopped after the test."""
        p = Program([binary, *args], **kw)
        self._programs.append(p)
        return p

    def _stop_all(self):
        failed = self._failed()
        if failed and os.environ.get("DISPLAY"):
            try:
                path = screenshot(self.id().rsplit(".", 1)[-1] + ".png")
                sys.stderr.write("screenshot: %s\n" % path)
            except Exception as e:  # a missing screenshot must not hide the failure
                sys.stderr.write("no screenshot: %s\n" % e)
        for p in self._programs:
            p.stop()
            if failed:
                sys.stderr.write("---- %s exited %s; stderr (tail):\n%s\n" % (
                    p.name, p.returncode, p.stderr()[-3000:]))
        if failed:
            sys.stderr.write("artifacts: %s\n" % artifacts_dir())

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)
