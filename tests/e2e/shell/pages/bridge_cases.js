// Runs one case of the speech-bridge suite per document (the bridge's probe cache lives in the
// document), reports what the invoke stand-in recorded, then moves on to the next case.
// Query: suite=<name>&case=<index>.
(function () {
  var params = new URLSearchParams(location.search);
  var suite = params.get("suite") || "main";
  var index = Number(params.get("case") || 0);
  var pongs = [];
  var unhandled = 0;
  window.addEventListener("message", function (ev) {
    if (ev.data && ev.data.type === "velmo.tts.pong") pongs.push(ev.origin);
  });
  window.addEventListener("unhandledrejection", function () { unhandled++; });

  function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  function post(m) { window.postMessage(m, "*"); }
  function speak(fields) { post(Object.assign({type: "velmo.tts.speak"}, fields)); }
  function frame(src, sandboxed) {
    var f = document.createElement("iframe");
    if (sandboxed) {
      f.setAttribute("sandbox", "allow-scripts");
      f.srcdoc = "<script>parent.postMessage({type:'velmo.tts.ping'},'*');" +
                 "parent.postMessage({type:'velmo.tts.speak',text:'sandboxed'},'*');<\/script>";
    } else {
      f.src = src;
    }
    document.body.appendChild(f);
  }

  var SUITES = {
    main: [
      {name: "speak-trimmed", run: function () { speak({text: "  hello \n", lang: "en-US", rate: 1.5}); }},
      {name: "speak-blank", run: function () {
        speak({text: "  \t\n "}); speak({text: 42}); speak({});
      }},
      {name: "speak-long", run: function () {
        speak({text: " " + "x".repeat(398) + " " + "y".repeat(100)});
      }},
      {name: "speak-cut-between-pairs", run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x".repeat(399) + "\ud83d\ude00tail"});
        speak({text: "x".repeat(398) + "\ud83d\ude00tail"});
      }},
      {name: "rates-and-langs", run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "a", rate: 2}); speak({text: "b", rate: 0}); speak({text: "c", rate: -1});
        speak({text: "d", rate: 2.5}); speak({text: "e", rate: "2"}); speak({text: "f", rate: NaN});
        speak({text: "g"}); speak({text: "h", lang: ""}); speak({text: "i", lang: 5});
        speak({text: "j", rate: 0.5, lang: "de"});
      }},
      {name: "pending-drop", config: {available: "delay", delay: 300}, settle: 800, run: function () {
        speak({text: "first"}); speak({text: "second"}); post({type: "velmo.tts.ping"});
      }},
      {name: "unavailable", config: {available: false}, run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"}); post({type: "velmo.tts.ping"}); post({type: "velmo.tts.stop"});
      }},
      {name: "probe-rejects", config: {available: "reject"}, run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"}); post({type: "velmo.tts.ping"});
      }},
      {name: "invoke-throws", config: {available: "throw"}, run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"});
      }},
      {name: "invoke-not-a-promise", config: {available: "null"}, run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"});
      }},
      {name: "stop-before-probe", run: async function () {
        post({type: "velmo.tts.stop"});
        await sleep(150);
        post({type: "velmo.tts.ping"});
        await sleep(200);
        post({type: "velmo.tts.stop"});
      }},
      {name: "not-speech", run: function () {
        post({type: "velmo.other"}); post({type: "velmo.tts.unknown"}); post("velmo.tts.speak");
        post({type: 5}); post(null); post({type: "VELMO.TTS.PING"});
      }},
      {name: "speak-fails", config: {reject_others: true}, run: function () { speak({text: "x"}); }},
      {name: "frame-foreign", settle: 1500, run: function () { frame("https://evil.example/frame"); }},
      {name: "frame-lookalike", settle: 1500, run: function () { frame("https://app.velmo.ir.evil.example/frame"); }},
      {name: "frame-sandboxed", settle: 1000, run: function () { frame(null, true); }},
      {name: "frame-platform", settle: 1500, run: function () { frame("https://x.velmo.ir/frame"); }},
    ],
    noinvoke: [
      {name: "no-invoke", run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"}); post({type: "velmo.tts.stop"});
      }},
    ],
    twice: [
      {name: "installed-once", run: async function () {
        post({type: "velmo.tts.ping"});
        await sleep(200);
        speak({text: "x"});
      }},
    ],
  };

  async function run() {
    var c = SUITES[suite][index];
    if (!c) {
      __report({type: "bridge-done", suite: suite, count: index});
      return;
    }
    window.__stubConfig = c.config || {};
    var error = null;
    try {
      await c.run();
    } catch (e) {
      error = String(e);
    }
    await sleep(c.settle || 400);
    __report({type: "bridge-case", suite: suite, name: c.name, calls: window.__stubCalls || null,
              pongs: pongs, desktop: window.__VELMO_DESKTOP__ === true, unhandled: unhandled,
              error: error});
    await sleep(150);
    location.replace(location.pathname + "?suite=" + suite + "&case=" + (index + 1));
  }
  run();
})();
