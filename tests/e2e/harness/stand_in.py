"""Stand-in programs at the edge of the system under test (a recording `spd-say`, `xdg-open`,
an installer): an executable on a PATH directory of its own that records every call."""

import json
import os
import stat
import time

from .env import DEFAULT_TIMEOUT, Timeout, artifacts_dir

SCRIPT = """#!/usr/bin/python3
import json, os, sys, time
with open(%(log)r, "a") as f:
    f.write(json.dumps({"argv": sys.argv[1:], "time": time.time(), "pid": os.getpid(),
                        "cwd": os.getcwd(), "env": dict(os.environ)}) + "\\n")
sys.stdout.write(%(stdout)r)
sys.stdout.flush()
time.sleep(%(sleep)r)
sys.exit(%(exit)d)
"""


class StandIn:
    def __init__(self, name, exit_code=0, stdout="", sleep=0.0, directory=None):
        """Makes `name` in a fresh directory; put `bin_dir` first on the program's PATH
        (`path()` gives such a PATH)."""
        base = directory or os.path.join(artifacts_dir(), "stand-ins")
        self.bin_dir = os.path.join(base, "%s-%d" % (name, int(time.monotonic() * 1e6)))
        os.makedirs(self.bin_dir)
        self.name = name
        self.log = os.path.join(self.bin_dir, name + ".calls")
        self.program = os.path.join(self.bin_dir, name)
        with open(self.program, "w") as f:
            f.write(SCRIPT % {"log": self.log, "stdout": stdout, "sleep": float(sleep),
                              "exit": int(exit_code)})
        os.chmod(self.program, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH |
                 stat.S_IXOTH)

    def path(self, rest=None):
        """A PATH value with this stand-in's directory first."""
        return self.bin_dir + os.pathsep + (rest if rest is not None else os.environ["PATH"])

    def calls(self):
        """Every call so far: dicts with argv (without the program name), time, pid, cwd, env."""
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_call(self, count=1, timeout=DEFAULT_TIMEOUT):
        """Waits until there are at least `count` calls; returns the calls."""
        deadline = time.monotonic() + timeout
        while True:
            calls = self.calls()
            if len(calls) >= count:
                return calls
            if time.monotonic() >= deadline:
                raise Timeout("timed out after %.1f s waiting for %d call(s) of %s; got %d" % (
                    timeout, count, self.name, len(calls)))
            time.sleep(0.05)
