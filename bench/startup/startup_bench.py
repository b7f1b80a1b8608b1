"""Start-up of the shell against the bare engine, on the same local https page:

    python3 bench/startup/startup_bench.py BUILD_DIR [runs] [--shell PROGRAM]   (default 7 runs)

--shell measures another build of the shell (an older one, say) against this build's bare window.

The bare engine is tests/smoke/browser.cpp: one GTK window, one web view, the address. Each run
starts, in this order and each in a fresh tests/testenv --platform (new network, display, bus and
keyring): the bare window, the shell with shared sign-in off, the shell with shared sign-in on
(no record stored), one cold read of the Secret Service by a fresh process, and the bare window
at the shell's window size (1280x800; the bare window's own is 1024x700), which shows what the
larger window costs in memory. Every program gets
the same environment, WEBKIT_DISABLE_DMABUF_RENDERER=1 and WEBKIT_DISABLE_COMPOSITING_MODE=1
included (the values the shell gives WebKit itself). Prints the medians, the ratios against the
goals, and where the shell's time goes (its VELMO_STARTUP_TRACE=1 marks).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTENV = os.path.normpath(os.path.join(HERE, "..", "..", "tests", "testenv"))
PANEL = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"
WEBKIT_ENV = ["WEBKIT_DISABLE_DMABUF_RENDERER=1", "WEBKIT_DISABLE_COMPOSITING_MODE=1"]
MB_IN_MIB = 1e6 / 2**20


def in_testenv(cmd, env):
    args = [TESTENV, "--platform", "--quiet-logs"]
    for item in WEBKIT_ENV + env:
        args += ["--env", item]
    out = subprocess.run(args + ["--"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, timeout=120)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if out.returncode != 0 or not lines:
        raise RuntimeError("%s failed (status %d)" % (cmd[-1], out.returncode))
    return json.loads(lines[-1])


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("build")
    parser.add_argument("runs", nargs="?", type=int, default=7)
    parser.add_argument("--shell")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    runs = opts.runs
    start = [sys.executable, os.path.join(HERE, "one_start.py")]
    shell = os.path.abspath(opts.shell or os.path.join(build, "src", "velmo-pelarinth"))
    bare = os.path.join(build, "tests", "smoke", "velmo_smoke_browser")
    cases = [
        ("bare window", start + [bare, PANEL], []),
        ("shell, sign-in off", start + [shell], ["VELMO_SHARED_SIGNIN=0",
                                                 "VELMO_STARTUP_TRACE=1"]),
        ("shell, sign-in on", start + [shell], ["VELMO_SHARED_SIGNIN=1",
                                                "VELMO_STARTUP_TRACE=1"]),
        ("keyring", [os.path.join(build, "bench", "startup", "velmo_keyring_round_trip")], []),
        ("bare at 1280x800", start + [bare, PANEL, "--size", "1280x800"], []),
    ]
    results = {name: [] for name, _, _ in cases}
    for i in range(runs):
        for name, cmd, env in cases:
            results[name].append(in_testenv(cmd, env))
        sys.stderr.write("run %d of %d done\n" % (i + 1, runs))

    def med(name, key):
        return statistics.median(r[key] for r in results[name])

    print("start to load event and UI process memory, medians of %d runs" % runs)
    print("%-20s %9s %9s %9s %10s %9s" % ("", "load", "min", "max", "RSS", "peak"))
    for name in ("bare window", "shell, sign-in off", "shell, sign-in on", "bare at 1280x800"):
        loads = [r["load_ms"] for r in results[name]]
        print("%-20s %6.0f ms %6.0f ms %6.0f ms %6.1f MiB %5.1f MiB" % (
            name, statistics.median(loads), min(loads), max(loads), med(name, "rss_mib"),
            med(name, "peak_mib")))
    bare, off, on = (med(n, "load_ms") for n in ("bare window", "shell, sign-in off",
                                                 "shell, sign-in on"))
    keyring = med("keyring", "keyring_ms")
    print("keyring round trip (cold read, fresh process): %.1f ms" % keyring)
    print()
    print("sign-in off / bare window:        %.2f    (goal <= 1.10)" % (off / bare))
    print("sign-in on - bare window:         %+.0f ms  (goal <= keyring %.0f + 30 = %.0f ms)" % (
        on - bare, keyring, keyring + 30))
    rss = med("shell, sign-in off", "rss_mib") - med("bare window", "rss_mib")
    print("UI RSS, sign-in off - bare:       %+.1f MiB (goal <= 4 MB = %.1f MiB); at the load "
          "event %+.1f MiB, peak %+.1f MiB" % (
              rss, 4 * MB_IN_MIB,
              med("shell, sign-in off", "rss_load_mib") - med("bare window", "rss_load_mib"),
              med("shell, sign-in off", "peak_mib") - med("bare window", "peak_mib")))
    print("UI RSS, sign-in off - bare at 1280x800: %+.1f MiB (the window size: %+.1f MiB)" % (
        med("shell, sign-in off", "rss_mib") - med("bare at 1280x800", "rss_mib"),
        med("bare at 1280x800", "rss_mib") - med("bare window", "rss_mib")))
    print()
    print("where the time goes, ms since process start (medians):")
    names = ["bare window", "shell, sign-in off", "shell, sign-in on"]
    print("%-24s" % "" + "".join("%21s" % n for n in names))
    phases = []
    for name in names[1:]:
        for r in results[name]:
            phases += [p for p in r["marks"] if p not in phases]
    rows = [(p, "marks") for p in phases] + [("first panel request", "request_ms"),
                                              ("load event", "load_ms")]
    rows.sort(key=lambda row: med("shell, sign-in off", row[1]) if row[1] != "marks" else
              statistics.median(r["marks"].get(row[0], 0) for r in results["shell, sign-in off"]))
    for phase, key in rows:
        cells = []
        for name in names:
            if key == "marks":
                values = [r["marks"][phase] for r in results[name] if phase in r["marks"]]
            else:
                values = [r[key] for r in results[name]]
            cells.append("%18.0f ms" % statistics.median(values) if values else "%21s" % "-")
        print("%-24s" % phase + "".join(cells))


if __name__ == "__main__":
    main()
