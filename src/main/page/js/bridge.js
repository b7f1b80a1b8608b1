// The desktop bridge. Panel pages ask for speech by posting the platform's speech protocol
// (velmo.tts.*) to their parent frame; in a top-level window that is the window itself, so this
// listener receives it and answers through the shell's speech commands. Runs once per document.
(function () {
  if (window.__VELMO_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__VELMO_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__VELMO_DESKTOP__ = true;

  var PLATFORM_DOMAIN = "@VELMO_PLATFORM_DOMAIN@";
  var MAX_TEXT = 400;
  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  function isTrustedOrigin(origin) {
    if (origin === String(window.location.origin)) return true;
    var host;
    try {
      host = new URL(origin).hostname;
    } catch (e) {
      return false;
    }
    var suffix = "." + PLATFORM_DOMAIN;
    return host === PLATFORM_DOMAIN ||
        (host.length >= suffix.length && host.slice(-suffix.length) === suffix) ||
        host === "localhost" || host === "127.0.0.1";
  }

  // The host's page-side invoke function, looked up afresh at every call; null when it is
  // missing or throws.
  function invoke(cmd, args) {
    try {
      var api = window.__HOST__;
      var core = api && api.core;
      if (!core || typeof core.invoke !== "function") return null;
      return core.invoke(cmd, args);
    } catch (e) {
      return null;
    }
  }

  function isThenable(p) {
    return !!p && typeof p.then === "function";
  }

  function ignoreResult(p) {
    try {
      if (isThenable(p)) p.then(null, function () {});
    } catch (e) {}
  }

  // Probes once per document. The cache holds the answer, not the pending request: while the
  // first probe is pending, further probes answer false.
  function probeNativeTts() {
    if (nativeTtsProbed) return Promise.resolve(nativeTtsAvailable);
    nativeTtsProbed = true;
    var p = invoke("tts_available", {});
    if (!isThenable(p)) {
      nativeTtsAvailable = false;
      return Promise.resolve(false);
    }
    return new Promise(function (resolve) {
      function settle(v) {
        nativeTtsAvailable = v;
        resolve(v);
      }
      try {
        p.then(function (v) { settle(!!v); }, function () { settle(false); });
      } catch (e) {
        settle(false);
      }
    });
  }

  // The first MAX_TEXT UTF-16 code units of `text`, one fewer when the cut would split a
  // surrogate pair: half a character is nothing anyone can speak.
  function cutText(text) {
    if (text.length <= MAX_TEXT) return text;
    var last = text.charCodeAt(MAX_TEXT - 1);
    return text.slice(0, last >= 0xD800 && last <= 0xDBFF ? MAX_TEXT - 1 : MAX_TEXT);
  }

  function onSpeak(data) {
    var text = typeof data.text === "string" ? cutText(data.text).trim() : "";
    if (!text) return;
    var lang = typeof data.lang === "string" ? data.lang : "fa-IR";
    var rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : 1.0;
    probeNativeTts().then(function (available) {
      if (available) ignoreResult(invoke("tts_speak", {text: text, lang: lang, rate: rate}));
    });
  }

  function onStop() {
    if (nativeTtsAvailable) ignoreResult(invoke("tts_stop", {}));
  }

  function onPing(ev) {
    probeNativeTts().then(function (available) {
      if (!available) return;
      try {
        var target = ev.source || window;
        target.postMessage({type: "velmo.tts.pong"}, ev.origin === "null" ? "*" : ev.origin);
      } catch (e) {}
    });
  }

  window.addEventListener("message", function (ev) {
    try {
      var data = ev.data;
      if (!data || typeof data.type !== "string" || data.type.indexOf("velmo.tts.") !== 0) return;
      if (!isTrustedOrigin(ev.origin)) return;
      if (data.type === "velmo.tts.speak") onSpeak(data);
      else if (data.type === "velmo.tts.stop") onStop();
      else if (data.type === "velmo.tts.ping") onPing(ev);
    } catch (e) {}
  });
})();
