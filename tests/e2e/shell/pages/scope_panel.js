// The panel page of the scope-guard tests. PLAN (defined in front of this script) says, per visit
// of this window, what the page does next: {go: address, bad_record: text, frame: address,
// old_record: {n, age}} (old_record stores a bounce record whose time lies `age` ms back).
(function () {
  var visits = Number(sessionStorage.getItem("t.visits") || 0) + 1;
  sessionStorage.setItem("t.visits", String(visits));
  __report({type: "panel", visits: visits, href: location.href,
            bounce: sessionStorage.getItem("velmo.scope.bounce")});
  var step = PLAN[visits - 1];
  if (!step) return;
  if (step.bad_record) sessionStorage.setItem("velmo.scope.bounce", step.bad_record);
  if (step.old_record) {
    sessionStorage.setItem("velmo.scope.bounce", JSON.stringify(
        {n: step.old_record.n, t: Date.now() - step.old_record.age}));
  }
  if (step.frame) {
    var f = document.createElement("iframe");
    f.src = step.frame;
    document.body.appendChild(f);
  }
  if (step.go) setTimeout(function () { location.href = step.go; }, 100);
})();
