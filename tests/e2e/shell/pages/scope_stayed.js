// A page the guard may send away: once it has stayed a while it reports so, and with ?go=ADDRESS
// it then moves on.
setTimeout(function () {
  __report({type: "stayed", href: location.href, top: window === window.top,
            referrer: document.referrer, bounce: sessionStorage.getItem("velmo.scope.bounce")});
  var go = new URLSearchParams(location.search).get("go");
  if (go && window === window.top) location.href = go;
}, 700);
