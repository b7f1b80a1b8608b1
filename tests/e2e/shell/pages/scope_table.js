// Evaluates the guard's decision function (window.__vxScopeTarget) over CASES, defined in front
// of this script as [start, here, referrer] triples, and reports the answers.
__report({type: "scope-table", answers: CASES.map(function (c) {
  try {
    return window.__vxScopeTarget(c[0], c[1], c[2]);
  } catch (e) {
    return "threw " + e;
  }
})});
