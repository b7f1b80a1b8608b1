"""The test platform's core: request and response records, routing, the
request log, page reports and the harness's control API.

Handlers run on the connection threads of the HTTP servers; everything they
share lives on `Platform` behind its one lock.
"""

import base64
import fnmatch
import json
import os
import threading
import time
import urllib.parse

# Hosts the platform answers for as itself; everything else is "foreign".
PLATFORM_DOMAIN = "velmo.ir"


def is_platform_host(host):
    return host == PLATFORM_DOMAIN or host.endswith("." + PLATFORM_DOMAIN)


class Request:
    """One HTTP request as handlers see it."""

    def __init__(self, method, target, headers, body, scheme, host, port, listener, client):
        self.method = method
        self.target = target
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path or "/"
        self.query_string = parts.query
        self.query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        self.headers = headers  # http.client.HTTPMessage: case-insensitive get()
        self.body = body
        self.scheme = scheme
        self.host = host  # from the Host header, without the port, lower case
        self.port = port
        self.listener = listener  # "127.0.0.1:443"
        self.client = client

    @property
    def origin(self):
        default = 443 if self.scheme == "https" else 80
        suffix = "" if self.port == default else ":%d" % self.port
        return "%s://%s%s" % (self.scheme, self.host, suffix)

    def arg(self, name, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def json(self):
        """The body as JSON, or None when it is not valid JSON."""
        try:
            return json.loads(self.body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return None

    def cookies(self):
        out = {}
        for line in self.headers.get_all("Cookie") or []:
            for part in line.split(";"):
                if "=" in part:
                    k, v = part.split("=", 1)
                    out[k.strip()] = v.strip()
        return out

    def record(self, seq):
        rec = {
            "seq": seq, "time": time.time(), "scheme": self.scheme, "host": self.host,
            "port": self.port, "listener": self.listener, "client": self.client,
            "method": self.method, "target": self.target, "path": self.path,
            "query": self.query_string,
            "headers": [[k, v] for k, v in self.headers.items()],
        }
        try:
            rec["body"] = self.body.decode("utf-8")
        except UnicodeDecodeError:
            rec["body"] = None
            rec["body_b64"] = base64.b64encode(self.body).decode()
        return rec


class Response:
    """What a handler returns. `close` drops the connection without an
    answer; `delay` waits that many seconds before answering."""

    def __init__(self, status=200, body=b"", content_type=None, headers=None, delay=0,
                 close=False):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.headers = list(headers.items()) if isinstance(headers, dict) else list(headers or [])
        if content_type and not any(k.lower() == "content-type" for k, _ in self.headers):
            self.headers.append(("Content-Type", content_type))
        self.delay = delay
        self.close = close

    @classmethod
    def html(cls, text, status=200, **kw):
        return cls(status, text, "text/html; charset=utf-8", **kw)

    @classmethod
    def text(cls, text, status=200, **kw):
        return cls(status, text, "text/plain; charset=utf-8", **kw)

    @classmethod
    def json(cls, value, status=200, **kw):
        return cls(status, json.dumps(value), "application/json", **kw)

    @classmethod
    def from_rule(cls, rule):
        """A response described by the control API (see README.md)."""
        headers = dict(rule.get("headers") or {})
        if "json" in rule:
            body, ctype = json.dumps(rule["json"]), "application/json"
        elif "body_b64" in rule:
            body, ctype = base64.b64decode(rule["body_b64"]), "application/octet-stream"
        else:
            body, ctype = rule.get("body", ""), "text/html; charset=utf-8"
        return cls(int(rule.get("status", 200)), body, rule.get("content_type", ctype), headers,
                   float(rule.get("delay", 0)), bool(rule.get("close", False)))


class Route:
    def __init__(self, path, handler, methods, hosts, prefix, order):
        self.order = order
        self.path = path
        self.handler = handler
        self.methods = {m.upper() for m in methods} if methods else None
        self.hosts = hosts  # None: any host; "platform" / "foreign"; or a list of globs
        self.prefix = prefix

    def matches(self, req):
        if self.methods is not None and req.method not in self.methods:
            return False
        if not host_matches(self.hosts, req.host):
            return False
        if self.prefix:
            return req.path.startswith(self.path)
        return req.path == self.path


def host_matches(hosts, host):
    if hosts is None:
        return True
    if hosts == "platform":
        return is_platform_host(host)
    if hosts == "foreign":
        return not is_platform_host(host)
    if isinstance(hosts, str):
        hosts = [hosts]
    return any(fnmatch.fnmatchcase(host, h) for h in hosts)


class Platform:
    """Shared state of the server and the registry that route modules fill."""

    def __init__(self, run_dir, scripts_dir):
        self.run_dir = run_dir
        self.scripts_dir = scripts_dir
        self.lock = threading.Condition()
        self.routes = []  # from route modules, in registration order
        self.controls = {}  # name -> handler(platform, req) -> Response
        self.reset_hooks = []
        # Paths that test plumbing uses (reports, page commands): kept out of the request log.
        self.quiet_paths = {"/__report"}
        self.state = {}  # per-module state: modules keep theirs under their own key
        self._clear()

    # -- registration, for route modules ------------------------------------
    def route(self, path, methods=None, hosts=None, prefix=False, order=0):
        """Decorator: handler(platform, req) -> Response or None (None: not
        handled here, try the next route). Lower `order` is tried first; the
        built-in pages use 50 and the catch-all 100."""

        def deco(fn):
            self.routes.append(Route(path, fn, methods, hosts, prefix, order))
            self.routes.sort(key=lambda r: r.order)  # stable: registration order within one order
            return fn

        return deco

    def control(self, name):
        """Decorator: a control endpoint at /__control/<name>."""

        def deco(fn):
            self.controls[name] = fn
            return fn

        return deco

    def on_reset(self, fn):
        """fn(platform) runs under the lock on every /__control/reset."""
        self.reset_hooks.append(fn)
        return fn

    # -- state ------------------------------------------------------------
    def _clear(self):
        self.requests = []
        self.reports = []
        self.tls_errors = []
        self.seq = 0
        self.overrides = []  # dicts from /__control/route, newest first
        self.scenarios = {}  # path -> scenario dict
        self.tls_overrides = {}  # host -> certificate name

    def reset(self):
        with self.lock:
            self._clear()
            for hook in self.reset_hooks:
                hook(self)
            self.lock.notify_all()

    def next_seq(self):
        self.seq += 1
        return self.seq

    def log_request(self, req):
        with self.lock:
            self.requests.append(req.record(self.next_seq()))
            self.lock.notify_all()

    def add_report(self, req):
        data = req.json()
        if data is None:
            data = {"raw": req.body.decode("utf-8", "replace")}
        with self.lock:
            self.reports.append({
                "seq": self.next_seq(), "time": time.time(), "host": req.host,
                "origin": req.headers.get("Origin"), "referer": req.headers.get("Referer"),
                "data": data,
            })
            self.lock.notify_all()

    def log_tls_error(self, listener, server_name, error):
        with self.lock:
            self.tls_errors.append({"seq": self.next_seq(), "time": time.time(),
                                    "listener": listener, "server_name": server_name,
                                    "error": error})
            self.lock.notify_all()

    def wait_list(self, name, since, wait):
        """Entries of one log after `since`; with `wait`, block up to that many
        seconds until there is at least one."""
        deadline = time.monotonic() + max(0.0, min(wait, 60.0))
        with self.lock:
            while True:
                items = [e for e in getattr(self, name) if e["seq"] > since]
                left = deadline - time.monotonic()
                if items or left <= 0:
                    return {name: items, "next": self.seq}
                self.lock.wait(left)

    def find_override(self, req):
        with self.lock:
            for rule in self.overrides:
                if rule.get("method") and rule["method"].upper() != req.method:
                    continue
                if not host_matches(rule.get("host"), req.host):
                    continue
                path = rule["path"]
                if rule.get("prefix") and not req.path.startswith(path):
                    continue
                if not rule.get("prefix") and req.path != path:
                    continue
                if rule.get("times") is not None:
                    if rule["times"] <= 0:
                        continue
                    rule["times"] -= 1
                rule["hits"] = rule.get("hits", 0) + 1
                return Response.from_rule(rule)
        return None

    def scenario_for(self, path):
        with self.lock:
            return self.scenarios.get(path)

    # -- dispatch -----------------------------------------------------------
    def handle(self, req):
        if req.path.startswith("/__control/"):
            return self.handle_control(req)
        if req.path == "/__report":
            if req.method == "OPTIONS":
                return cors(Response(204))
            if req.method != "POST":
                return Response.text("POST a JSON report here\n", 405)
            self.add_report(req)
            return cors(Response(204))
        if req.path not in self.quiet_paths:
            self.log_request(req)
        resp = self.find_override(req)
        if resp is not None:
            return resp
        for route in self.routes:
            if route.matches(req):
                resp = route.handler(self, req)
                if resp is not None:
                    return resp
        return Response.text("no route for %s %s\n" % (req.method, req.path), 404)

    def handle_control(self, req):
        name = req.path[len("/__control/"):].strip("/")
        fn = self.controls.get(name) or BUILTIN_CONTROLS.get(name)
        if fn is None:
            return Response.json({"error": "unknown control " + name}, 404)
        try:
            return fn(self, req)
        except (KeyError, TypeError, ValueError) as e:
            return Response.json({"error": "%s: %s" % (type(e).__name__, e)}, 400)


def cors(resp):
    resp.headers.append(("Access-Control-Allow-Origin", "*"))
    resp.headers.append(("Access-Control-Allow-Headers", "Content-Type"))
    resp.headers.append(("Access-Control-Allow-Methods", "POST, OPTIONS"))
    return resp


def body_json(req):
    data = req.json()
    if not isinstance(data, dict):
        raise ValueError("the body must be a JSON object")
    return data


# ---------------------------------------------------------------- controls

def ctl_health(p, req):
    return Response.json({"ok": True})


def ctl_reset(p, req):
    p.reset()
    return Response.json({"ok": True})


def ctl_scenario(p, req):
    rule = body_json(req)
    path = rule.get("path", "/app/pelarinth")
    if not any(k in rule for k in ("script", "script_name", "html", "head", "body", "title")):
        raise ValueError("a scenario needs script, script_name, html, head, body or title")
    if "script_name" in rule:
        names = rule["script_name"]
        named = ""
        for name in [names] if isinstance(names, str) else names:
            if "/" in name or name.startswith("."):
                raise ValueError("bad script name")
            with open(os.path.join(p.scripts_dir, name + ".js")) as f:
                named += f.read() + "\n"
        rule["script"] = named + rule.get("script", "")
    with p.lock:
        if rule.get("clear"):
            p.scenarios.pop(path, None)
        else:
            p.scenarios[path] = rule
    return Response.json({"ok": True, "path": path})


def ctl_route(p, req):
    if req.method == "DELETE":
        path = req.arg("path")
        with p.lock:
            p.overrides = [o for o in p.overrides if path is not None and o["path"] != path]
        return Response.json({"ok": True})
    rule = body_json(req)
    if not isinstance(rule.get("path"), str):
        raise ValueError("a route needs a path")
    Response.from_rule(rule)  # reject a bad rule now, not at request time
    with p.lock:
        p.overrides.insert(0, rule)
    return Response.json({"ok": True})


def ctl_tls(p, req):
    rule = body_json(req)
    cert = rule.get("cert")
    if cert not in (None, "platform", "foreign", "rogue"):
        raise ValueError("cert must be platform, foreign or rogue")
    with p.lock:
        if cert is None:
            p.tls_overrides.pop(rule["host"], None)
        else:
            p.tls_overrides[rule["host"]] = cert
    return Response.json({"ok": True})


def lister(name):
    def fn(p, req):
        return Response.json(p.wait_list(name, int(req.arg("since", "0")),
                                         float(req.arg("wait", "0"))))

    return fn


BUILTIN_CONTROLS = {
    "health": ctl_health,
    "reset": ctl_reset,
    "scenario": ctl_scenario,
    "route": ctl_route,
    "tls": ctl_tls,
    "requests": lister("requests"),
    "reports": lister("reports"),
    "tls-errors": lister("tls_errors"),
}
