"""tests/testenv seen from the host: the command's exit status, clean stopping, nothing left
behind, and several environments side by side."""

import os
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

TESTENV = os.environ.get("VELMO_TESTENV_PATH") or os.path.join(
    os.path.dirname(os.path.realpath(__file__)), "..", "testenv")


def testenv(*args, timeout=60, **kw):
    return subprocess.run([TESTENV, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, **kw)


def processes_mentioning(text, at_start=False):
    """PIDs of host processes whose command line contains (or begins with) `text`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if cmdline.startswith(text.encode()) if at_start else text.encode() in cmdline:
            found.append(int(pid))
    return found


class ExitStatus(unittest.TestCase):
    def test_status_of_the_command_passes_through(self):
        cases = [("exit 0", 0), ("exit 7", 7), ("kill -9 $$", 137), ("kill -TERM $$", 143)]
        for line, status in cases:
            with self.subTest(line=line):
                self.assertEqual(testenv("--no-display", "--no-secret-service", "--quiet-logs",
                                         "--", "/bin/sh", "-c", line).returncode, status)

    def test_a_missing_command_or_options_fail_clearly(self):
        r = testenv("--", "/nonexistent/program")
        self.assertEqual(r.returncode, 127)
        self.assertIn(b"/nonexistent/program", r.stderr)
        self.assertEqual(testenv("--locked-keyring", "--no-secret-service", "--", "true")
                         .returncode, 2)
        self.assertEqual(testenv().returncode, 2)


class Isolation(unittest.TestCase):
    def test_inside_sees_its_own_hosts_certs_tmp_and_display(self):
        with open("/etc/hosts", "rb") as f:
            host_hosts = f.read()
        marker = "velmo-testenv-probe-%d" % os.getpid()
        r = testenv("--wm", "--env", "VELMO_X=a=b", "--", "/bin/sh", "-c",
                    "grep -c '^127.0.0.1 localhost app.velmo.ir ' /etc/hosts; cat /etc/ssl/certs/ca-certificates.crt"
                    " | grep -c BEGIN; touch /tmp/%s; echo $DISPLAY;"
                    " xprop -root _NET_SUPPORTING_WM_CHECK; echo $VELMO_X" % marker)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[:3], ["1", "1", ":0"])
        self.assertIn("window id", lines[3])
        self.assertEqual(lines[4], "a=b")
        with open("/etc/hosts", "rb") as f:
            self.assertEqual(f.read(), host_hosts)
        self.assertFalse(os.path.exists("/tmp/" + marker))

    def test_orphans_are_reaped(self):
        # What a program starts and leaves is reaped by the namespace's PID 1, not kept as a
        # zombie that a test would mistake for a running process.
        r = testenv("--no-display", "--no-secret-service", "--", "/bin/sh", "-c",
                    "(sleep 0.2 &); sleep 0.6; ps -o stat= -e | grep -c '^Z'")
        self.assertEqual(r.stdout.decode().strip(), "0", r.stderr)

    def test_run_directory_goes_unless_kept(self):
        parent = tempfile.mkdtemp(prefix="testenv-test.")
        env = dict(os.environ, TMPDIR=parent)
        r = testenv("--no-display", "--", "/bin/sh", "-c", "echo $VELMO_TESTENV_RUN", env=env)
        run = r.stdout.decode().strip()
        self.assertTrue(run.startswith(parent), run)
        self.assertFalse(os.path.exists(run))
        r = testenv("--keep", "--no-display", "--", "/bin/sh", "-c",
                    "echo $VELMO_TESTENV_RUN; echo x > $VELMO_TESTENV_ARTIFACTS/a", env=env)
        run = r.stdout.decode().strip()
        self.assertTrue(os.path.exists(os.path.join(run, "pki", "ca.crt")))
        self.assertTrue(os.path.exists(os.path.join(run, "artifacts", "a")))
        subprocess.run(["rm", "-rf", parent], check=True)


CALLER_PROBE = """
import os, socket
print(os.environ.get("VELMO_TESTENV_CALLER_DISPLAY"), os.environ.get("DISPLAY"),
      os.environ.get("WAYLAND_DISPLAY"))
if os.environ.get("WAYLAND_DISPLAY"):
    s = socket.socket(socket.AF_UNIX)
    s.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
    print(s.recv(64).decode())
"""


class CallerDisplay(unittest.TestCase):
    def test_a_wayland_socket_is_bound_in_and_an_unreachable_display_is_not(self):
        runtime = tempfile.mkdtemp(prefix="testenv-runtime.")
        server = socket.socket(socket.AF_UNIX)
        server.bind(os.path.join(runtime, "wayland-7"))
        server.listen(1)

        def answer():
            conn, _ = server.accept()
            conn.sendall(b"compositor")
            conn.close()
        threading.Thread(target=answer, daemon=True).start()
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}
        try:
            r = testenv("--caller-display", "--no-secret-service", "--", "/usr/bin/python3", "-c",
                        CALLER_PROBE, env=dict(base, WAYLAND_DISPLAY="wayland-7",
                                               XDG_RUNTIME_DIR=runtime))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode().splitlines(), ["1 None wayland-7", "compositor"])
            # A display on another host, a gone socket: the environment's own Xvfb instead.
            for env in ({"DISPLAY": "localhost:10.0"}, {"DISPLAY": ":97"},
                        {"WAYLAND_DISPLAY": "wayland-8", "XDG_RUNTIME_DIR": runtime}):
                with self.subTest(env=env):
                    r = testenv("--caller-display", "--no-secret-service", "--", "/usr/bin/python3",
                                "-c", CALLER_PROBE, env=dict(base, **env))
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout.decode().splitlines(), ["None :0 None"])
        finally:
            server.close()
            subprocess.run(["rm", "-rf", runtime], check=True)


class Stopping(unittest.TestCase):
    def test_signal_stops_everything_at_once(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            with self.subTest(sig=sig):
                parent = tempfile.mkdtemp(prefix="testenv-stop.")
                env = dict(os.environ, TMPDIR=parent)
                p = subprocess.Popen([TESTENV, "--platform", "--wm", "--", "sleep", "600"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                deadline = time.monotonic() + 20
                while not processes_mentioning("sleep\0" "600\0", at_start=True):
                    self.assertLess(time.monotonic(), deadline, "environment did not start")
                    time.sleep(0.05)
                run = os.path.join(parent, os.listdir(parent)[0])
                self.assertTrue(processes_mentioning(run))  # the platform server, for one
                start = time.monotonic()
                p.send_signal(sig)
                status = p.wait(10)
                self.assertLess(time.monotonic() - start, 10.0)  # a hang check, not a speed goal
                self.assertEqual(status, -sig if sig == signal.SIGKILL else 128 + sig)
                deadline = time.monotonic() + 5
                while processes_mentioning(run) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(processes_mentioning(run), [])
                if sig != signal.SIGKILL:
                    self.assertEqual(os.listdir(parent), [])
                subprocess.run(["rm", "-rf", parent], check=True)


class SideBySide(unittest.TestCase):
    def test_four_environments_each_with_their_own_platform_and_display(self):
        line = ("curl -sS -o /dev/null -w '%{http_code}' https://app.velmo.ir/ &&"
                " xdpyinfo >/dev/null && printf v | secret-tool store --label=l x y &&"
                " secret-tool lookup x y && sleep 1")
        procs = [subprocess.Popen([TESTENV, "--platform", "--", "/bin/sh", "-c", line],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                 for _ in range(4)]
        for p in procs:
            out, err = p.communicate(timeout=60)
            self.assertEqual((p.returncode, out.decode().strip()), (0, "200v"), err.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
