// window.__invoke(cmd, args, tag): calls a shell command through the host's page-side library
// and reports {type: 'invoke', cmd, tag, ok, value | error}; returns the promise.
window.__invoke = function (cmd, args, tag) {
  var host = window.__HOST__;
  var out = {type: 'invoke', cmd: cmd, tag: tag === undefined ? null : tag};
  if (!host || !host.core || typeof host.core.invoke !== 'function') {
    out.ok = false;
    out.error = 'no host bridge';
    window.__report(out);
    return Promise.resolve(out);
  }
  return Promise.resolve().then(function () { return host.core.invoke(cmd, args || {}); })
    .then(function (v) { out.ok = true; out.value = v === undefined ? null : v; },
          function (e) { out.ok = false; out.error = String(e && e.message !== undefined ? e.message : e); })
    .then(function () { window.__report(out); return out; });
};
