"""The e2e harness against a real WebKitGTK browser window, the platform and the network."""

import os
import socket
import ssl
import time
import unittest
import unittest.mock
import urllib.error
import urllib.request

import harness

PANEL = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"


def browser():
    return harness.binary("VELMO_BIN_VELMO_SMOKE_BROWSER")


def get(url, timeout=5):
    """GET with the system trust store (the test CA inside testenv): (status, body)."""
    try:
        with urllib.request.urlopen(url, timeout=timeout,
                                    context=ssl.create_default_context()) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


class PagesAndLogs(harness.TestCase):
    def test_panel_page_script_reports_and_the_server_logs_the_request(self):
        self.platform.set_scenario(
            body="<div style='background:#00c;height:500px'></div>",
            script="__report({type: 'hello', globals: typeof window.__report})")
        b = self.start(browser(), PANEL)
        report = self.platform.wait_report(type="hello")
        self.assertEqual(report["data"]["globals"], "function")
        self.assertEqual(report["host"], "app.velmo.ir")
        req = self.platform.wait_request(path="/app/pelarinth")
        self.assertEqual((req["scheme"], req["host"], req["query"]),
                         ("https", "app.velmo.ir", "standalone=1&sv=1.0.0.18"))
        self.assertIn("WebKit", self.platform.header(req, "User-Agent"))
        b.wait_output(r"^load-finished " + PANEL.replace("?", r"\?"))

        deadline = time.monotonic() + 10
        while True:  # the first frame may reach the screen a moment after the load
            png = harness.screenshot("panel.png")
            if harness.pixel(png, 500, 300) == (0, 0, 204) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(harness.pixel(png, 500, 300), (0, 0, 204))
        titles = [w["title"] for w in harness.windows()]
        self.assertIn("smoke browser", titles)

        self.assertEqual(b.stop(), 0)  # SIGTERM: the browser quits cleanly
        self.assertIn("quit", b.stderr())

    def test_foreign_frame_loads_over_trusted_tls_and_reports_from_its_origin(self):
        self.platform.set_scenario(body="<iframe src='https://evil.example/frame'></iframe>")
        self.start(browser(), PANEL)
        r = self.platform.wait_report(type="load", href="https://evil.example/frame")
        self.assertFalse(r["data"]["top"])
        self.assertEqual(r["host"], "evil.example")

    def test_commands_reach_a_loaded_page_and_named_scripts_run(self):
        self.platform.set_scenario(script_name=["remote", "globals", "invoke"])
        self.start(browser(), PANEL)
        self.platform.wait_report(type="remote-ready")
        g = self.platform.wait_report(type="globals")["data"]
        self.assertEqual((g["panelUrl"], g["host"]), (None, "undefined"))  # no shell here
        self.assertEqual(self.platform.run_in_page("return document.title"),
                         {"type": "eval", "seq": unittest.mock.ANY, "ok": True,
                          "value": "Velmo pelarinth"})
        r = self.platform.run_in_page("throw new Error('boom')", target="/app/pelarinth")
        self.assertEqual((r["ok"], r["error"]), (False, "boom"))
        r = self.platform.run_in_page("return (await __invoke('tts_available')).error")
        self.assertEqual(r["value"], "no host bridge")
        self.assertFalse([q for q in self.platform.requests() if q["path"] == "/__commands"])

    def test_rogue_certificate_fails_in_the_browser_and_reaches_no_route(self):
        b = self.start(browser(), "https://rogue.example/")
        b.wait_output(r"^tls-error https://rogue\.example/")
        self.platform.wait_tls_error(server_name="rogue.example")
        self.assertEqual(self.platform.requests(), [])

    def test_canned_routes_delays_and_tls_switches(self):
        self.platform.set_route("/api/thing", json={"n": 1}, status=201, times=1)
        self.assertEqual(get("https://app.velmo.ir/api/thing"), (201, '{"n": 1}'))
        self.assertEqual(get("https://app.velmo.ir/api/thing")[0], 404)  # used up
        self.platform.set_route("/slow", body="late", delay=2)
        with self.assertRaises((socket.timeout, TimeoutError, urllib.error.URLError)):
            get("https://app.velmo.ir/slow", timeout=0.5)
        self.platform.set_route("/drop", close=True)
        with self.assertRaises((urllib.error.URLError, ConnectionError, OSError)):
            get("https://app.velmo.ir/drop")
        self.platform.set_tls("app.velmo.ir", "rogue")
        with self.assertRaises(urllib.error.URLError) as cm:
            get("https://app.velmo.ir/")
        self.assertIsInstance(cm.exception.reason, ssl.SSLCertVerificationError)
        self.platform.set_tls("app.velmo.ir", None)
        self.assertEqual(get("https://app.velmo.ir/")[0], 200)
        self.platform.reset()
        self.assertEqual(self.platform.requests(), [])


class Processes(harness.TestCase):
    def test_stop_kills_a_program_that_ignores_sigterm(self):
        b = self.start(browser(), PANEL, "--ignore-term")
        b.wait_output("^load-finished")
        start = time.monotonic()
        self.assertEqual(b.stop(grace=0.5), -9)
        self.assertLess(time.monotonic() - start, 5)

    def test_wait_output_fails_early_when_the_program_exits(self):
        p = self.start("/bin/sh", "-c", "echo bye >&2; exit 3")
        with self.assertRaises(harness.Timeout) as cm:
            p.wait_output("never", timeout=10)
        self.assertIn("bye", str(cm.exception))
        self.assertEqual(p.returncode, 3)

    def test_environment_is_passed_and_removed(self):
        p = self.start("/bin/sh", "-c", 'echo "a=$VELMO_A b=${HOME:-none}"',
                       extra_env={"VELMO_A": "1", "HOME": None})
        self.assertEqual(p.wait(), 0)
        self.assertEqual(p.stdout().strip(), "a=1 b=none")


    def test_stand_in_records_calls_and_answers_as_told(self):
        say = harness.StandIn("spd-say", exit_code=3, stdout="ok\n")
        p = self.start("/bin/sh", "-c", 'spd-say -- "$1" "two words"', "sh", "-x; rm -rf /",
                       extra_env={"PATH": say.path()})
        self.assertEqual(p.wait(), 3)
        self.assertEqual(p.stdout(), "ok\n")
        (call,) = say.wait_call()
        self.assertEqual(call["argv"], ["--", "-x; rm -rf /", "two words"])


@unittest.skipUnless(os.environ.get("VELMO_TESTENV_WM"), "needs tests/testenv --wm")
class WindowManager(harness.TestCase):
    def test_maximised_window_fills_the_screen_and_says_so(self):
        self.start(browser(), PANEL, "--maximize")

        def maximised():
            for w in harness.windows():
                if w["title"] == "smoke browser":
                    state = harness.window_state(w["id"])
                    if {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state:
                        return w
            return None

        w = harness.wait_until(maximised, 20, "a maximised browser window")
        self.assertEqual(w["width"], 1280)
        self.assertGreater(w["height"], 700)


class Network(harness.TestCase):
    def tearDown(self):
        harness.unblock_all()

    def test_blocked_port_times_out_while_others_answer(self):
        harness.block_port(8443)
        with self.assertRaises((socket.timeout, TimeoutError)):
            socket.create_connection(("app.velmo.ir", 8443), timeout=0.5)
        self.assertEqual(get("https://app.velmo.ir/")[0], 200)
        with self.assertRaises(ValueError):
            harness.block_port(443, "10.0.0.1")

    def test_names_resolve_only_from_the_hosts_file(self):
        self.assertEqual(socket.gethostbyname("a.b.velmo.ir"), "127.0.0.1")
        self.assertEqual(socket.gethostbyname("evil.example"), "127.0.0.2")
        with self.assertRaises(socket.gaierror):
            socket.gethostbyname("example.com")


class Keyring(harness.TestCase):
    def test_other_client_items_and_locking(self):
        harness.secret_store("v1", service="velmo.harness", username="u")
        self.assertEqual(harness.secret_lookup(service="velmo.harness", username="u"), "v1")
        harness.lock_keyring()
        self.assertIsNone(harness.secret_lookup(service="velmo.harness", username="u"))


if __name__ == "__main__":
    harness.main()
