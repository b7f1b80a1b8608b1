"""One start of one program, inside tests/testenv --platform (startup_bench.py runs it):

    one_start.py PROGRAM [ARGS...]

Starts PROGRAM, waits for the panel page's load event (the platform's load report), then watches
the program's memory for a while and prints one JSON line:

    load_ms       process start to the page's load event (the report's arrival at the platform)
    request_ms    process start to the platform's first request for the panel page
    rss_load_mib  the UI process's resident memory at the load event
    rss_mib       ... SETTLE_S later, when both programs have painted and stopped growing
    peak_mib      its peak (VmHWM) by then
    marks         {phase: ms since process start} from a VELMO_STARTUP_TRACE=1 trace, if any
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402

PANEL_PATH = "/app/pelarinth"
SETTLE_S = 1.5
MARK = re.compile(r"^\[velmo-startup\] \+[0-9.]+ ms (.+) \(wall ([0-9.]+)\)$")


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError("no %s for %d" % (key, pid))


def main():
    argv = sys.argv[1:]
    platform = harness.Platform()
    platform.reset()
    err = tempfile.TemporaryFile()
    started = time.time()
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                         start_new_session=True)
    try:
        report = platform.wait_report(type="load", timeout=30)
        rss_load = status_kb(p.pid, "VmRSS")
        time.sleep(SETTLE_S)
        rss = status_kb(p.pid, "VmRSS")
        peak = status_kb(p.pid, "VmHWM")
    finally:
        os.killpg(p.pid, 9)
        p.wait()
    request = next(r for r in platform.requests() if r["path"] == PANEL_PATH)
    err.seek(0)
    marks = {}
    for line in err.read().decode(errors="replace").splitlines():
        m = MARK.match(line)
        if m and m.group(1) not in marks:
            marks[m.group(1)] = (float(m.group(2)) - started) * 1000
    print(json.dumps({
        "load_ms": (report["time"] - started) * 1000,
        "request_ms": (request["time"] - started) * 1000,
        "rss_load_mib": rss_load / 1024,
        "rss_mib": rss / 1024,
        "peak_mib": peak / 1024,
        "marks": marks,
    }))


if __name__ == "__main__":
    main()
