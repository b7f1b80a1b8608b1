// Runs the commands a test queues with POST /__control/page-command in this page, and reports
// each result as {type: 'eval', seq, ok, value | error}. A command's script is the body of an
// async function: `return` gives the value.
(function () {
  var href = location.href;
  function run(cmd) {
    if (cmd.target && href.indexOf(cmd.target) < 0) return;
    var body;
    try {
      body = new Function('return (async function () {' + cmd.js + '\n})();');
    } catch (e) {
      window.__report({type: 'eval', seq: cmd.seq, ok: false, error: 'syntax: ' + e});
      return;
    }
    Promise.resolve().then(body).then(function (v) {
      window.__report({type: 'eval', seq: cmd.seq, ok: true, value: v === undefined ? null : v});
    }, function (e) {
      window.__report({type: 'eval', seq: cmd.seq, ok: false, error: String(e && e.message || e)});
    });
  }
  function poll(since) {
    fetch('/__commands?since=' + since + '&wait=20').then(function (r) { return r.json(); })
      .then(function (a) { a.commands.forEach(run); poll(a.next); },
            function () { setTimeout(function () { poll(since); }, 500); });
  }
  fetch('/__commands?since=now').then(function (r) { return r.json(); })
    .then(function (a) { poll(a.next); window.__report({type: 'remote-ready', href: href}); });
})();
