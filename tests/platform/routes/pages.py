"""The platform's web pages: the launcher, the panels under /app/, pages on
foreign hosts for frames, and a catch-all page for any other GET.

Every page carries `window.__report(data)`, which POSTs `data` as JSON to its
own origin's /__report, and reports {"type": "load", ...} once loaded unless
the scenario says "auto_report": false.
"""

import html

from core import Response, host_matches, is_platform_host

# After every other module's routes (order 0 by default).
PAGES = 50
CATCH_ALL = 100

REPORT_HELPER = """
window.__report = function (data) {
  try {
    fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                        body: JSON.stringify(data), keepalive: true}).catch(function () {});
  } catch (e) {}
};
"""

AUTO_REPORT = """
window.addEventListener('load', function () {
  window.__report({type: 'load', href: location.href, title: document.title,
                   top: window === window.top});
});
"""


def script_tag(code):
    # Scenario code is trusted test input, but "</script" would still end
    # the element early.
    return "<script>%s</script>" % code.replace("</script", "<\\/script")


def page(title, heading, body="", head_script="", script="", auto_report=True):
    parts = [
        "<!doctype html><html><head><meta charset='utf-8'>",
        "<title>%s</title>" % html.escape(title),
        script_tag(REPORT_HELPER + (AUTO_REPORT if auto_report else "") + head_script),
        "</head><body style='font-family:sans-serif;background:#f4f6fa'>",
        "<h1 id='heading'>%s</h1>" % html.escape(heading),
        body,
        script_tag(script) if script else "",
        "</body></html>",
    ]
    return "".join(parts)


def scenario_page(platform, req, title, heading):
    """The scenario set for this path, or the default page."""
    sc = platform.scenario_for(req.path)
    if sc is not None and not host_matches(sc.get("host"), req.host):
        sc = None
    if sc is None:
        return Response.html(page(title, heading))
    headers = sc.get("headers") or {}
    status = int(sc.get("status", 200))
    if "html" in sc:
        return Response.html(sc["html"], status, headers=headers)
    return Response.html(
        page(sc.get("title", title), sc.get("heading", heading), sc.get("body", ""),
             sc.get("head", ""), sc.get("script", ""), sc.get("auto_report", True)),
        status, headers=headers)


def register(platform):
    def launcher(p, req):
        return scenario_page(p, req, "Velmo", "Velmo launcher")

    for path in ("/", "/index.html", "/home"):
        platform.route(path, methods=["GET", "HEAD"], hosts="platform", order=PAGES)(launcher)

    @platform.route("/app/", methods=["GET", "HEAD"], hosts="platform", prefix=True, order=PAGES)
    def panel(p, req):
        name = req.path[len("/app/"):].strip("/") or "apps"
        return scenario_page(p, req, "Velmo " + name, "Panel " + name)

    @platform.route("/", methods=["GET", "HEAD"], hosts="foreign", prefix=True, order=PAGES)
    def foreign(p, req):
        return scenario_page(p, req, req.host, "Foreign page %s%s" % (req.host, req.path))

    def catch_all(p, req):
        if req.method not in ("GET", "HEAD") or req.path == "/favicon.ico":
            return None
        if not is_platform_host(req.host):
            return None
        if req.path.startswith("/api/") and p.scenario_for(req.path) is None:
            return Response.json({"error": "not found"}, 404)
        return scenario_page(p, req, "Velmo", "Page %s" % req.path)

    platform.route("/", prefix=True, order=CATCH_ALL)(catch_all)
