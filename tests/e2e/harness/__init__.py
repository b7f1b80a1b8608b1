"""Harness for end-to-end tests: real programs, run inside tests/testenv, against the local test
platform.

    import harness
    class PanelTest(harness.TestCase):
        def test_loads(self):
            self.platform.set_scenario(script="__report({type: 'hello'})")
            shell = self.start(harness.binary("VELMO_PELARINTH"))
            self.platform.wait_report(type="hello")

    if __name__ == "__main__":
        harness.main()

Every wait has a timeout (seconds) and raises `harness.Timeout` when it runs out.
"""

from .env import (DEFAULT_TIMEOUT, Timeout, artifacts_dir, binary, env_info, in_testenv, main,
                  wait_until)
from .platform import Platform
from .program import Program
from .screen import close_window, pixel, screenshot, window_state, windows
from .keyring import lock_keyring, secret_clear, secret_lookup, secret_store
from .net import block_port, unblock_all
from .stand_in import StandIn
from .case import TestCase

__all__ = [
    "DEFAULT_TIMEOUT", "Timeout", "artifacts_dir", "binary", "env_info", "in_testenv", "main",
    "Platform", "Program", "close_window", "pixel", "screenshot", "window_state", "windows", "lock_keyring",
    "secret_clear", "secret_lookup", "secret_store", "block_port", "unblock_all", "TestCase",
    "wait_until", "StandIn",
]
