"""The real shell from its start to the panel page's request at the local platform, with shared
sign-in on (no record stored: one Secret Service round trip) and off, alternating. Prints the
median, fastest and slowest of each and the difference of the medians.

    tests/testenv --platform -- /usr/bin/python3 bench/signin/startup_bench.py SHELL [runs]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402


def one_start(platform, shell, switch):
    platform.reset()
    env = dict(os.environ, VELMO_SIGNIN_DIR=tempfile.mkdtemp(), VELMO_SHARED_SIGNIN=switch)
    started = time.time()
    p = subprocess.Popen([shell], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        req = platform.wait_request(path="/app/pelarinth", timeout=30)
        return (req["time"] - started) * 1000
    finally:
        os.killpg(p.pid, 9)
        p.wait()


def main():
    shell = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    subprocess.run(["secret-tool", "clear", "service", "ir.velmo.desktop.signin", "username",
                    "shared"], stderr=subprocess.DEVNULL)
    platform = harness.Platform()
    times = {"1": [], "0": []}
    one_start(platform, shell, "0")  # warm the page cache and the web process's libraries
    for _ in range(runs):
        for switch in ("1", "0"):
            times[switch].append(one_start(platform, shell, switch))
    for switch, name in (("1", "sign-in on"), ("0", "sign-in off")):
        t = times[switch]
        print("%-12s median %7.1f ms  min %7.1f ms  max %7.1f ms  (n=%d)" % (
            name, statistics.median(t), min(t), max(t), len(t)))
    print("on beyond off: %.1f ms (medians)" % (
        statistics.median(times["1"]) - statistics.median(times["0"])))


if __name__ == "__main__":
    main()
