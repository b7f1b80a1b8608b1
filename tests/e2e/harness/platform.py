"""Client of the test platform's control API (tests/platform/README.md)."""

import json
import os
import time
import urllib.error
import urllib.parse
import urllib.request

from .env import DEFAULT_TIMEOUT, Timeout


def _matches(entry, want):
    """Every key in `want` equals the entry's value; a callable value is a predicate."""
    if not isinstance(entry, dict):
        return not want
    for key, expected in want.items():
        value = entry.get(key)
        if callable(expected):
            if not expected(value):
                return False
        elif value != expected:
            return False
    return True


class Platform:
    def __init__(self, control=None):
        self.control = control or os.environ.get("VELMO_PLATFORM_CONTROL")
        if not self.control:
            raise RuntimeError("no test platform: run inside tests/testenv --platform")

    # -- plumbing -----------------------------------------------------------
    def call(self, name, body=None, method=None, timeout=10, **query):
        url = "%s/%s" % (self.control, name)
        if query:
            url += "?" + urllib.parse.urlencode(query)
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(url, data=data, method=method or ("POST" if data else "GET"),
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return json.loads(resp.read() or b"null")
        except urllib.error.HTTPError as e:
            raise RuntimeError("control %s: HTTP %d %s" % (name, e.code, e.read().decode()))

    # -- setting things up --------------------------------------------------
    def reset(self):
        """Forget scenarios, routes, TLS switches, logs and reports (and module state)."""
        self.call("reset", {})

    def set_scenario(self, path="/app/pelarinth", **rule):
        """What the page at `path` serves: script= (JS run at the end of the body), head=
        (JS run in the head, before anything else), body= (HTML), title=, html= (the whole
        document), script_name= (tests/platform/scripts/<name>.js), script_file= (a file of
        yours), status=, headers=, host= (only for these hosts), auto_report=False.
        Named scripts: "remote" (lets run_in_page() reach the loaded page), "globals"
        (reports the shell's page globals), "invoke" (window.__invoke(cmd, args, tag) calls a
        shell command and reports the answer); script_name may be a list."""
        if "script_file" in rule:
            with open(rule.pop("script_file")) as f:
                rule["script"] = rule.get("script", "") + f.read()
        self.call("scenario", dict(rule, path=path))

    def set_route(self, path, **rule):
        """A canned response for any request to `path`: status=, body=, json=, body_b64=,
        headers=, content_type=, method=, host=, prefix=True, delay= (seconds), close=True
        (drop the connection), times=N (only the next N requests)."""
        self.call("route", dict(rule, path=path))

    def clear_route(self, path):
        self.call("route", method="DELETE", path=path)

    def set_tls(self, host, cert):
        """Serve `host` with cert "rogue" (untrusted CA), "platform" or "foreign"; None: default."""
        self.call("tls", {"host": host, "cert": cert})

    # -- reading what happened ------------------------------------------------
    def requests(self, since=0):
        return self.call("requests", since=since)["requests"]

    def reports(self, since=0):
        return self.call("reports", since=since)["reports"]

    def tls_errors(self, since=0):
        return self.call("tls-errors", since=since)["tls_errors"]

    def _wait(self, kind, pick, timeout, what):
        deadline = time.monotonic() + timeout
        since = 0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
            # Long poll: the server answers as soon as something new arrives.
            answer = self.call(kind, since=since, wait="%.2f" % min(left, 5.0),
                               timeout=min(left, 5.0) + 5)
            for entry in answer[kind.replace("-", "_")]:
                found = pick(entry)
                if found is not None:
                    return found
            since = answer["next"]

    def wait_report(self, timeout=DEFAULT_TIMEOUT, where=None, **match):
        """The first report whose data matches (`type="load"`, `href=lambda h: ...`); `where`
        filters on the report record itself (host, origin). Returns the whole record."""
        return self._wait(
            "reports",
            lambda r: r if _matches(r.get("data"), match) and _matches(r, where or {})
            else None, timeout, "a report %r" % (match,))

    def wait_request(self, timeout=DEFAULT_TIMEOUT, **match):
        """The first logged request matching (path=, host=, method=, query=, scheme=)."""
        return self._wait("requests", lambda r: r if _matches(r, match) else None, timeout,
                          "a request %r" % (match,))

    def wait_tls_error(self, timeout=DEFAULT_TIMEOUT, **match):
        return self._wait("tls-errors", lambda r: r if _matches(r, match) else None, timeout,
                          "a TLS failure %r" % (match,))

    # -- talking to loaded pages (scripts/remote.js) ---------------------------
    def run_in_page(self, js, target=None, timeout=DEFAULT_TIMEOUT):
        """Runs `js` (the body of an async function; `return` gives the value) in every loaded
        page that includes the "remote" script and whose address contains `target`; returns the
        first page's answer: {"ok": True, "value": ...} or {"ok": False, "error": "..."}."""
        seq = self.call("page-command", {"js": js, "target": target})["seq"]
        return self.wait_report(timeout=timeout, type="eval", seq=seq)["data"]

    @staticmethod
    def header(request, name):
        """A header of a logged request (case-insensitive), or None."""
        for k, v in request["headers"]:
            if k.lower() == name.lower():
                return v
        return None
