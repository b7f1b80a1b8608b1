"""Where the environment put things, and running a test script inside it."""

import os
import sys
import time
import unittest

DEFAULT_TIMEOUT = 20.0
HERE = os.path.dirname(os.path.realpath(__file__))
TESTENV = os.path.normpath(os.path.join(HERE, "..", "..", "testenv"))


class Timeout(AssertionError):
    """A bounded wait ran out. An AssertionError, so unittest reports it as a failure."""


def in_testenv():
    return os.environ.get("VELMO_TESTENV") == "1"


def env_info():
    """What tests/testenv told us: run dir, CA files, display, control URL."""
    e = os.environ
    return {
        "run": e.get("VELMO_TESTENV_RUN"),
        "artifacts": artifacts_dir(),
        "ca": e.get("VELMO_TESTENV_CA"),
        "rogue_ca": e.get("VELMO_TESTENV_ROGUE_CA"),
        "display": e.get("DISPLAY"),
        "control": e.get("VELMO_PLATFORM_CONTROL"),
        "keyring_password": e.get("VELMO_TESTENV_KEYRING_PASSWORD"),
    }


def artifacts_dir():
    """VELMO_E2E_ARTIFACTS (set by velmo_e2e_test: a directory in the build tree, kept after the
    run) or the run directory's artifacts/ (gone after the run unless testenv --keep)."""
    d = os.environ.get("VELMO_E2E_ARTIFACTS") or os.environ.get("VELMO_TESTENV_ARTIFACTS")
    if not d:
        d = os.path.join(os.getcwd(), "e2e-artifacts")
    os.makedirs(d, exist_ok=True)
    return d


def binary(var, default=None):
    """The path of a built program, from the environment variable velmo_e2e_test sets (for
    example VELMO_PELARINTH); skips the calling test when it is not there."""
    path = os.environ.get(var) or default
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("%s not built (set %s)" % (var, var))
    return path


def wait_until(fn, timeout, what, interval=0.05):
    """Calls fn until it returns something truthy; returns that, or raises Timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def main(testenv_args=("--platform",)):
    """unittest.main(), re-run inside tests/testenv when started outside it (by hand)."""
    if not in_testenv():
        argv = [TESTENV, *testenv_args, "--", sys.executable, *sys.argv]
        os.execv(TESTENV, argv)
    unittest.main(verbosity=2)
