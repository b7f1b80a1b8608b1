"""Drives page commands in the shell's windows: the test hands one step at a time to the page
script pages/driver.js through a canned platform route and waits for the page's report."""

import os

import harness

HERE = os.path.dirname(os.path.realpath(__file__))
DRIVER_JS = os.path.join(HERE, "pages", "driver.js")
PANEL_PATH = "/app/pelarinth"


def panel_scenario(platform, path=PANEL_PATH, events=(), host=None):
    """Serves the driver on `path`, listening for `events`."""
    with open(DRIVER_JS) as f:
        script = "window.__E2E_EVENTS = %s;\n%s" % (list(events), f.read())
    spec = {"script": script}
    if host:
        spec["host"] = host
    platform.set_scenario(path=path, **spec)


class Driver:
    def __init__(self, platform, name="main"):
        self.platform = platform
        self.name = name
        self.seq = 0

    def wait_ready(self, timeout=60):
        return self.platform.wait_report(type="driver-ready", driver=self.name, timeout=timeout)

    def call(self, cmd, args=None, timeout=30):
        """Invokes `cmd` in the page; returns (ok, value or error text)."""
        self.seq += 1
        seq = self.seq
        self.platform.set_route("/api/e2e/next-" + self.name, json={
            "seq": seq, "cmd": cmd, "args": {} if args is None else args, "driver": self.name},
            times=1)
        report = self.platform.wait_report(type="result", seq=seq, driver=self.name,
                                           timeout=timeout)
        data = report["data"]
        return (True, data.get("value")) if data["ok"] else (False, data.get("error"))

    def ok(self, cmd, args=None, timeout=30):
        ok, value = self.call(cmd, args, timeout)
        if not ok:
            raise AssertionError("%s %r failed: %r" % (cmd, args, value))
        return value

    def error(self, cmd, args=None, timeout=30):
        ok, value = self.call(cmd, args, timeout)
        if ok:
            raise AssertionError("%s %r answered %r, expected an error" % (cmd, args, value))
        return value


def shell(case, *args, **kw):
    return case.start(harness.binary("VELMO_PELARINTH"), *args, **kw)
