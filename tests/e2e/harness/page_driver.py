"""Drives page commands in the shell's windows through the platform's page commands
(scripts/remote.js): each call runs `__HOST__.core.invoke` in the page whose address holds
"driver=NAME;" and returns its outcome. Events named at set-up are reported by the page as
{type: "event", event, payload, text, driver}. Also: stand-in programs that record how they
were started."""

import json
import os

import harness

PANEL_PATH = "/app/pelarinth"

_EVENTS_JS = """
(function (events, name) {
  events.forEach(function (event) {
    window.__HOST__.event.listen(event, function (e) {
      __report({type: "event", event: e.event, payload: e.payload,
                text: JSON.stringify(e.payload), driver: name});
    }).then(function () { __report({type: "listening", event: event, driver: name}); },
            function (err) { __report({type: "listen-failed", event: event, driver: name,
                                       error: String(err)}); });
  });
})(%s, (/driver=([^;&]*);/.exec(location.href) || [null, "main"])[1]);
"""


def panel_scenario(platform, path=PANEL_PATH, events=()):
    """Serves a page on `path` that takes page commands and listens for `events`."""
    platform.set_scenario(path=path, script_name=["remote"],
                          script=_EVENTS_JS % json.dumps(list(events)) if events else "")


def page_url(path, name):
    """The address of a driven page on the panel's host."""
    return "https://app.velmo.ir%s?driver=%s;" % (path, name)


class Driver:
    """The page of one window. "main" is the main window's panel page (its address has no
    driver key; every other driven page has one)."""

    def __init__(self, platform, name="main"):
        self.platform = platform
        self.name = name
        self.target = "standalone=1" if name == "main" else "driver=%s;" % name

    def wait_ready(self, timeout=60):
        return self.platform.wait_report(
            type="remote-ready", href=lambda h: h is not None and self.target in h,
            timeout=timeout)

    def _js(self, cmd, args):
        return "return await window.__HOST__.core.invoke(%s, %s);" % (
            json.dumps(cmd), json.dumps({} if args is None else args))

    def call(self, cmd, args=None, timeout=30):
        """Invokes `cmd` in the page; returns (ok, value or error text)."""
        answer = self.platform.run_in_page(self._js(cmd, args), target=self.target,
                                           timeout=timeout)
        return (True, answer.get("value")) if answer["ok"] else (False, answer.get("error"))

    def eval(self, js, timeout=30):
        """Runs `js` (an async function body) in the page; returns its value."""
        answer = self.platform.run_in_page(js, target=self.target, timeout=timeout)
        if not answer["ok"]:
            raise AssertionError("page script failed: %r" % answer.get("error"))
        return answer.get("value")

    def send(self, cmd, args=None):
        """Invokes `cmd` in the page without waiting for its answer (a command that closes the
        page's window takes the answer with it)."""
        self.platform.call("page-command", {"js": self._js(cmd, args), "target": self.target})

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


_RECORDER = """#!/bin/sh
{ for a in "$@"; do printf '%%s\\0' "$a"; done; printf '\\036'; } >> '%s'
"""


def write_recorder(path, log):
    """A stand-in program at `path` that appends its arguments to `log` on every run."""
    with open(path, "w") as f:
        f.write(_RECORDER % log)
    os.chmod(path, 0o755)


def records(log):
    """The argument vectors a recorder wrote, one list per run."""
    if not os.path.exists(log):
        return []
    with open(log, "rb") as f:
        runs = f.read().decode().split("\x1e")[:-1]
    return [run.split("\0")[:-1] for run in runs]


def shell(case, *args, **kw):
    return case.start(harness.binary("VELMO_PELARINTH"), *args, **kw)
