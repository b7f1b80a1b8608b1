#!/usr/bin/python3
"""The demo, inside tests/testenv --platform: serves the demo panel on the local platform, runs
the shell on it, and saves a screenshot of the private display.

    run.py SHELL OUT_DIR SECONDS
"""

import os
import sys
import time

import harness

HERE = os.path.dirname(os.path.realpath(__file__))


def read(name):
    with open(os.path.join(HERE, name)) as f:
        return f.read()


def main():
    shell, out_dir, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    platform = harness.Platform()
    platform.reset()
    platform.set_scenario(path="/app/pelarinth", title="Pelarinth demo", heading="Pelarinth demo",
                          body=read("panel.html"), script=read("panel.js"))
    platform.set_scenario(path="/app/pelarinth/extra", title="Second window",
                          heading="Second window", body=read("extra.html"))
    env = {"VELMO_SHARED_SIGNIN": os.environ.get("VELMO_SHARED_SIGNIN", "0")}
    program = harness.Program(
        [shell, "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18&auto=1"],
        extra_env=env, name="velmo-pelarinth")
    try:
        platform.wait_report(type="demo-done", timeout=60)
        time.sleep(1.0)
        os.makedirs(out_dir, exist_ok=True)
        path = harness.screenshot("demo.png", directory=out_dir)
        print("screenshot: %s" % path, flush=True)
        if seconds > 0:
            print("the shell keeps running on the private display for %.0f s" % seconds, flush=True)
            time.sleep(seconds)
    finally:
        program.stop()
        sys.stderr.write(program.stderr())
    return 0


if __name__ == "__main__":
    sys.exit(main())
