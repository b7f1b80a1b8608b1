"""A program under test: started with its own arguments and environment, its output kept in
files, stopped with SIGTERM and then SIGKILL."""

import os
import re
import signal
import subprocess
import itertools
import time

from .env import DEFAULT_TIMEOUT, Timeout, artifacts_dir


_serial = itertools.count(1)


class Program:
    def __init__(self, argv, env=None, extra_env=None, cwd=None, name=None):
        """`env` replaces the inherited environment; `extra_env` adds to it (a None value
        removes the variable)."""
        self.argv = [str(a) for a in argv]
        self.name = name or os.path.basename(self.argv[0])
        base = dict(os.environ if env is None else env)
        for k, v in (extra_env or {}).items():
            if v is None:
                base.pop(k, None)
            else:
                base[k] = str(v)
        stamp = "%s-%d-%d" % (self.name, os.getpid(), next(_serial))
        self.stdout_path = os.path.join(artifacts_dir(), stamp + ".stdout")
        self.stderr_path = os.path.join(artifacts_dir(), stamp + ".stderr")
        out = open(self.stdout_path, "wb")
        err = open(self.stderr_path, "wb")
        try:
            # A process group of its own, so stop() also reaches what it started.
            self.proc = subprocess.Popen(self.argv, env=base, cwd=cwd, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, start_new_session=True)
        finally:
            out.close()
            err.close()

    @property
    def pid(self):
        return self.proc.pid

    @property
    def returncode(self):
        """None while running; the exit status, or -N after signal N."""
        return self.proc.poll()

    def running(self):
        return self.proc.poll() is None

    def stdout(self):
        with open(self.stdout_path, errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to exit by itself; returns its status."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("%s still running after %.1f s" % (self.name, timeout)) from None

    def wait_output(self, pattern, timeout=DEFAULT_TIMEOUT, stream="stderr"):
        """Waits until `pattern` (a regex) appears in the program's stderr (or "stdout", or
        "both"); returns the match. Fails early when the program exits without it."""
        rx = re.compile(pattern, re.M)
        deadline = time.monotonic() + timeout
        while True:
            text = {"stderr": self.stderr, "stdout": self.stdout,
                    "both": lambda: self.stdout() + self.stderr()}[stream]()
            m = rx.search(text)
            if m:
                return m
            if not self.running():
                raise Timeout("%s exited (%s) without printing %r; %s:\n%s" % (
                    self.name, self.returncode, pattern, stream, text[-4000:]))
            if time.monotonic() >= deadline:
                raise Timeout("timed out after %.1f s waiting for %r from %s; %s:\n%s" % (
                    timeout, pattern, self.name, stream, text[-4000:]))
            time.sleep(0.05)

    def signal(self, sig):
        if self.running():
            self.proc.send_signal(sig)

    def stop(self, grace=5.0):
        """SIGTERM, then SIGKILL after `grace` seconds; also the program's process group.
        Returns the status."""
        if self.running():
            self._signal_group(signal.SIGTERM)
            try:
                self.proc.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        self._signal_group(signal.SIGKILL)
        return self.proc.wait(10)

    def _signal_group(self, sig):
        try:
            os.killpg(self.proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
