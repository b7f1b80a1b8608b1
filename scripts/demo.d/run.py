#!/usr/bin/python3
"""The demo, inside tests/testenv --platform: serves the demo panel on the local platform and runs
the shell on it. On the caller's own display (testenv --caller-display got one) the shell stays
until its window is closed or SECONDS (when above 0) have passed; on the environment's private
display a screenshot is saved instead, its path printed, and the shell kept SECONDS longer.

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


def on_the_callers_display(program, seconds):
    """Waits until the shell has ended (its window closed) or `seconds` have passed; returns the
    shell's own exit status, or 0 when the time ran out."""
    print("the shell is on your display: close its window to end the demo%s"
          % (" (it ends by itself after %.0f s)" % seconds if seconds > 0 else ""), flush=True)
    try:
        status = program.wait(timeout=seconds if seconds > 0 else None)
    except harness.Timeout:
        return 0
    print("the shell ended (status %d)" % status, flush=True)
    return 0 if status == 0 else 1


def on_the_private_display(platform, out_dir, seconds):
    platform.wait_report(type="demo-done", timeout=60)
    time.sleep(1.0)
    os.makedirs(out_dir, exist_ok=True)
    path = harness.screenshot("demo.png", directory=out_dir)
    print("screenshot: %s" % path, flush=True)
    if seconds > 0:
        print("the shell keeps running on the private display for %.0f s" % seconds, flush=True)
        time.sleep(seconds)
    return 0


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
        if os.environ.get("VELMO_TESTENV_CALLER_DISPLAY") == "1":
            return on_the_callers_display(program, seconds)
        return on_the_private_display(platform, out_dir, seconds)
    finally:
        program.stop()
        sys.stderr.write(program.stderr())


if __name__ == "__main__":
    sys.exit(main())
