// The scope guard. A window of this shell shows its own panel: when a page on the panel's origin
// sends the top frame to the platform's launcher entry page, or a page was reached from it, the
// window goes back to its panel address. Bounces are counted (session storage, else the address)
// so that a loop stops. Runs once per document; never lets an exception reach the page.
(function () {
  if (window.__VX_SCOPE_GUARD__) return;
  window.__VX_SCOPE_GUARD__ = true;

  var KEEP_PARAMS = ["auth", "next", "redirect", "share", "velmo_sso", "signin", "login", "ticket"];
  var BOUNCE_KEY = "velmo.scope.bounce";
  var BOUNCE_WINDOW_MS = 15000;
  var MAX_STORED_BOUNCES = 3;
  var MAX_ADDRESS_BOUNCES = 2;

  function isLauncherEntry(p) {
    return p === "" || p === "/" || p === "/index.html" || p === "/index.htm" || p === "/home";
  }

  function parseUrl(s) {
    try {
      return new URL(s);
    } catch (e) {
      return null;
    }
  }

  // Where the window should go back to, or "" to stay. No side effects.
  function scopeTarget(startStr, hereStr, refStr) {
    var start = parseUrl(startStr);
    var here = parseUrl(hereStr);
    if (!start || !here) return "";
    if (start.origin !== here.origin) return "";
    var m = /^\/app\/([^\/]+)/.exec(start.pathname);
    if (!m) return "";
    var own = "/app/" + m[1];
    if (own === "/app/browser") return "";
    var path = here.pathname;
    if (path === own || path.indexOf(own + "/") === 0) return "";
    for (var i = 0; i < KEEP_PARAMS.length; i++) {
      if (here.searchParams.has(KEEP_PARAMS[i])) return "";
    }
    if (isLauncherEntry(path)) return start.href;
    if (refStr) {
      var ref = parseUrl(refStr);
      if (ref && ref.origin === start.origin && isLauncherEntry(ref.pathname)) return start.href;
    }
    return "";
  }

  window.__vxScopeTarget = scopeTarget;

  try {
    if (window.top !== window) return;
    var start = window.__VX_PANEL_URL;
    if (typeof start !== "string" || !start) return;
    var here = String(location.href);
    var ref = "";
    try {
      ref = String(document.referrer || "");
    } catch (e) {
      ref = "";
    }
    var target = scopeTarget(start, here, ref);
    if (!target) return;

    var counted = false;
    try {
      var n = 0;
      var stored = window.sessionStorage.getItem(BOUNCE_KEY);
      if (stored) {
        var rec = JSON.parse(stored);
        if (rec && typeof rec.t === "number" && Date.now() - rec.t < BOUNCE_WINDOW_MS &&
            typeof rec.n === "number") {
          n = rec.n | 0;
        }
      }
      if (n >= MAX_STORED_BOUNCES) return;
      window.sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({n: n + 1, t: Date.now()}));
      counted = true;
    } catch (e) {
      counted = false;
    }
    if (counted) {
      location.replace(target);
      return;
    }

    // Session storage is unusable: count through the address instead.
    var seen = 0;
    try {
      var found = /[?&]vxb=(\d+)/.exec(here);
      if (found) seen = parseInt(found[1], 10) | 0;
    } catch (e) {
      seen = 0;
    }
    if (seen >= MAX_ADDRESS_BOUNCES) return;
    try {
      var back = new URL(target);
      back.searchParams.set("vxb", String(seen + 1));
      location.replace(back.href);
    } catch (e) {}
  } catch (e) {}
})();
