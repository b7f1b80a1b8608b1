// The demo panel: shows the shell's page globals and lets the visitor try the bridge and the
// page commands; every answer is listed under "Answers". With ?auto=1 it presses a few buttons
// by itself and reports {type: "demo-done"} to the platform.
(function () {
  var answers = document.getElementById("answers");
  function line(cls, text) {
    var span = document.createElement("span");
    span.className = cls;
    span.textContent = text + "\n";
    answers.appendChild(span);
  }
  function invoke(cmd, args) {
    var host = window.__HOST__;
    if (!host || !host.core) {
      line("err", cmd + " \u2192 no host bridge");
      return Promise.resolve();
    }
    return host.core.invoke(cmd, args || {}).then(
        function (v) { line("ok", cmd + " " + JSON.stringify(args || {}) + " \u2192 " + JSON.stringify(v)); },
        function (e) { line("err", cmd + " " + JSON.stringify(args || {}) + " \u2192 error: " + e); });
  }

  var globals = document.getElementById("globals");
  [["__VX_PANEL_URL", window.__VX_PANEL_URL], ["__VX_BOOT_LANG", window.__VX_BOOT_LANG],
   ["__VELMO_DESKTOP__", window.__VELMO_DESKTOP__],
   ["__vxScopeTarget", typeof window.__vxScopeTarget],
   ["__HOST__", typeof window.__HOST__], ["location.href", location.href]].forEach(function (g) {
    var tr = document.createElement("tr");
    tr.innerHTML = "<td></td><td></td>";
    tr.firstChild.textContent = g[0];
    tr.lastChild.textContent = JSON.stringify(g[1]);
    globals.appendChild(tr);
  });

  window.addEventListener("message", function (ev) {
    if (ev.data && ev.data.type === "velmo.tts.pong") line("ok", "velmo.tts.ping \u2192 pong from the bridge");
  });
  function post(msg) {
    window.postMessage(msg, "*");
    line("ok", "posted " + JSON.stringify(msg));
  }
  document.getElementById("ping").onclick = function () { post({type: "velmo.tts.ping"}); };
  document.getElementById("speak").onclick = function () {
    post({type: "velmo.tts.speak", text: "Hello from Pelarinth", lang: "en-US", rate: 1});
  };
  document.getElementById("stop").onclick = function () { post({type: "velmo.tts.stop"}); };
  Array.prototype.forEach.call(document.querySelectorAll("[data-op]"), function (b) {
    b.onclick = function () {
      var args = {op: b.dataset.op};
      if (b.dataset.w) { args.width = Number(b.dataset.w); args.height = Number(b.dataset.h); }
      invoke("velmo_window_ctl", args);
    };
  });
  Array.prototype.forEach.call(document.querySelectorAll("[data-cmd]"), function (b) {
    b.onclick = function () { invoke(b.dataset.cmd); };
  });
  document.getElementById("open-window").onclick = function () {
    invoke("velmo_open_window", {url: "https://app.velmo.ir/app/pelarinth/extra", label: "private-demo",
                                 title: "Second window", width: 640, height: 420});
  };
  document.getElementById("open-app").onclick = function () {
    invoke("velmo_open_app_window", {url: "https://app.velmo.ir/app/pelarinth?from=demo"});
  };

  if (new URLSearchParams(location.search).get("auto") === "1") {
    var steps = [
      function () { return invoke("velmo_app_ready"); },
      function () { return invoke("tts_available"); },
      function () { document.getElementById("ping").click(); },
      function () { document.getElementById("speak").click(); },
      function () { return invoke("velmo_gate_open"); },
      function () { return invoke("zept_devtools"); },
      function () { return invoke("velmo_window_ctl", {op: "no-such-op"}); },
    ];
    steps.reduce(function (p, step) {
      return p.then(step).then(function () { return new Promise(function (r) { setTimeout(r, 150); }); });
    }, Promise.resolve()).then(function () { __report({type: "demo-done"}); });
  }
})();
