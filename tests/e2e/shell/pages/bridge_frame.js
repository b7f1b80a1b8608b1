// A frame that speaks the speech protocol to its parent: a ping, then (after a pause) a speak.
window.addEventListener("message", function (ev) {
  if (ev.data && ev.data.type === "velmo.tts.pong") {
    __report({type: "frame-pong", origin: ev.origin, host: location.host});
  }
});
parent.postMessage({type: "velmo.tts.ping"}, "*");
setTimeout(function () { parent.postMessage({type: "velmo.tts.speak", text: "from frame"}, "*"); }, 600);
