// Runs the page commands that the test hands over one at a time and reports each outcome.
// The test puts the next step {seq, cmd, args} on the platform route /api/e2e/next-NAME (served
// once; NAME from the query key "driver", default "main");
// the page polls for it, invokes it and reports {type: "result", seq, ok, value | error}.
// Events named in window.__E2E_EVENTS are listened for and reported as {type: "event", ...}.
(function () {
  var seen = 0;
  var name = new URLSearchParams(location.search).get("driver") || "main";
  async function step() {
    try {
      var r = await fetch("/api/e2e/next-" + name, {cache: "no-store"});
      if (r.ok) {
        var s = await r.json();
        if (s.seq > seen && (s.driver || "main") === name) {
          seen = s.seq;
          var out = {type: "result", seq: s.seq, driver: name};
          try {
            out.value = await window.__HOST__.core.invoke(s.cmd, s.args);
            out.ok = true;
          } catch (e) {
            out.ok = false;
            out.error = typeof e === "string" ? e : String((e && e.message) || e);
          }
          __report(out);
        }
      }
    } catch (e) {}
    setTimeout(step, 30);
  }
  (window.__E2E_EVENTS || []).forEach(function (event) {
    window.__HOST__.event.listen(event, function (e) {
      __report({type: "event", event: e.event, payload: e.payload,
                text: JSON.stringify(e.payload), driver: name});
    }).then(function () {
      __report({type: "listening", event: event, driver: name});
    }, function (err) {
      __report({type: "listen-failed", event: event, error: String(err), driver: name});
    });
  });
  __report({type: "driver-ready", driver: name, href: location.href});
  step();
})();
