"""Page commands: a test asks already-loaded pages to run script, without reloading them.

A page that includes scripts/remote.js long-polls GET /__commands on its own origin and runs
each command whose `target` is a substring of its address (no target: every such page), then
reports {"type": "eval", "seq", "ok", "value" | "error"}. Tests queue commands with
POST /__control/page-command {"js": "...", "target": "..."} -> {"seq": N}.
"""

import time

from core import Response, cors

KEY = "commands"


def register(platform):
    platform.state[KEY] = []
    platform.quiet_paths.add("/__commands")

    @platform.on_reset
    def _reset(p):
        p.state[KEY] = []

    @platform.control("page-command")
    def queue(p, req):
        rule = req.json()
        if not isinstance(rule, dict) or not isinstance(rule.get("js"), str):
            return Response.json({"error": "a page command needs js"}, 400)
        with p.lock:
            seq = p.next_seq()
            p.state[KEY].append({"seq": seq, "js": rule["js"], "target": rule.get("target")})
            p.lock.notify_all()
        return Response.json({"seq": seq})

    @platform.route("/__commands", methods=["GET", "OPTIONS"])
    def poll(p, req):
        if req.method == "OPTIONS":
            return cors(Response(204))
        since = req.arg("since", "now")
        wait = min(float(req.arg("wait", "0") or 0), 30.0)
        deadline = time.monotonic() + wait
        with p.lock:
            if since == "now":  # a page that just loaded starts from here
                return cors(Response.json({"commands": [], "next": p.seq}))
            since = int(since)
            while True:
                items = [c for c in p.state[KEY] if c["seq"] > since]
                left = deadline - time.monotonic()
                if items or left <= 0:
                    return cors(Response.json({"commands": items, "next": p.seq}))
                p.lock.wait(left)
