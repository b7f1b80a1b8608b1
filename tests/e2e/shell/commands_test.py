"""The shell's own page commands through the real host bridge: the own-page rule behind gate and
ready, names the dispatcher does not know, the access table's window rule, and a second app
process started by velmo_open_app_window."""

import json
import os

import harness

APP = "https://app.velmo.ir"
NOT_OWN_READY = "ready: not the application's own page"
NOT_OWN_GATE = "gate: not the application's own page"


def proc_entries():
    """(pid, ppid, state, argv) of every process."""
    out = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv = [a.decode(errors="replace") for a in f.read().split(b"\0")[:-1]]
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        out.append((int(pid), int(fields[1]), fields[0], argv))
    return out


class CommandsTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.platform.set_scenario(script_name=["remote"])
        for path, host in (("/side", "zept.velmo.ir"), ("/app/pelarinth/second", None)):
            self.platform.set_scenario(path=path, host=host, script_name=["remote"])
        self.shell = self.start(harness.binary("VELMO_PELARINTH"),
                                extra_env={"VELMO_SHARED_SIGNIN": "0"})
        self.wait_page("standalone=1")

    def wait_page(self, target):
        self.platform.wait_report(type="remote-ready", href=lambda h: h and target in h, timeout=30)

    def call(self, cmd, args=None, target="standalone=1"):
        js = ("try { return {ok: true, value: await window.__HOST__.core.invoke(%s, %s)}; }"
              " catch (e) { return {ok: false, error: String(e)}; }") % (
                  json.dumps(cmd), json.dumps({} if args is None else args))
        answer = self.platform.run_in_page(js, target=target, timeout=30)
        self.assertTrue(answer["ok"], answer)
        got = answer["value"]
        return (True, got["value"]) if got["ok"] else (False, got["error"])

    def test_gate_and_ready_answer_the_own_page_only(self):
        for cmd in ("velmo_app_ready", "velmo_gate_open", "velmo_gate_show"):
            with self.subTest(cmd=cmd, page="panel"):
                self.assertEqual(self.call(cmd), (True, None))
        # The same window on the platform's sibling host: admitted, but not the own page.
        self.platform.run_in_page("location.href = 'https://zept.velmo.ir/side?t=zept;'",
                                  target="standalone=1")
        self.wait_page("t=zept;")
        for cmd, error in (("velmo_app_ready", NOT_OWN_READY), ("velmo_gate_open", NOT_OWN_GATE),
                           ("velmo_gate_show", NOT_OWN_GATE)):
            with self.subTest(cmd=cmd, page="sibling"):
                self.assertEqual(self.call(cmd, target="t=zept;"), (False, error))

    def test_names_the_dispatcher_does_not_know(self):
        for name in ("zept_devtools", "zept_private_window", "zept_set_options"):
            with self.subTest(name=name):
                ok, error = self.call(name)
                self.assertFalse(ok)
                self.assertIn("not found", error)
        for name in ("VELMO_APP_READY", "velmo_app_ready ", "velmo_app_read"):
            with self.subTest(name=name):
                ok, error = self.call(name)
                self.assertFalse(ok)
                self.assertIn("not allowed", error)

    def test_other_windows_are_not_the_own_page(self):
        page = APP + "/app/pelarinth/second?driver=%s;"
        self.assertEqual(self.call("velmo_open_window", {"url": page % "private", "label": "private-x"}),
                         (True, None))
        self.wait_page("driver=private;")
        self.assertEqual(self.call("velmo_app_ready", target="driver=private;"), (False, NOT_OWN_READY))
        self.assertEqual(self.call("velmo_gate_open", target="driver=private;"), (False, NOT_OWN_GATE))
        # Without a label the window is velmo-game, which the access table does not cover.
        self.assertEqual(self.call("velmo_open_window", {"url": page % "game"}), (True, None))
        self.wait_page("driver=game;")
        for cmd in ("velmo_app_ready", "tts_available", "plugin:event|listen"):
            with self.subTest(cmd=cmd):
                ok, error = self.call(cmd, target="driver=game;")
                self.assertFalse(ok)
                self.assertIn("not allowed", error)

    def test_open_app_window_refuses_what_is_not_the_panel_host(self):
        cases = [
            ({"url": "http://app.velmo.ir/app/pelarinth"}, "foreign host refused"),
            ({"url": "https://evil.example/app/pelarinth"}, "foreign host refused"),
            ({"url": "https://app.velmo.ir.evil.example/"}, "foreign host refused"),
            ({"url": "no address"}, "bad address"),
            ({}, "`url`"),
            ({"url": 5}, "`url`"),
            ([APP + "/"], "`url`"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                ok, text = self.call("velmo_open_app_window", args)
                self.assertFalse(ok)
                self.assertIn(error, text)
        # The command answers only once a start is over (a start waits for the exec, to report
        # its failure): after these answers a started process would be there already.
        self.assertEqual(self.second_processes(), [])

    def test_open_app_window_starts_a_second_process_on_the_normalised_address(self):
        self.assertEqual(self.call("velmo_open_app_window",
                                   {"url": "https://APP.VELMO.IR/app/pelarinth/../pelarinth?second=1"}),
                         (True, None))
        wanted = APP + "/app/pelarinth?second=1"
        found = harness.env.wait_until(self.second_processes, 20, "a second shell process")
        self.assertEqual([argv[1:] for _, _, _, argv in found], [[wanted]])
        # Not a child of the first shell, and no zombie left behind there.
        self.assertTrue(all(ppid != self.shell.pid for _, ppid, _, _ in found))
        self.assertEqual([p for p in proc_entries() if p[1] == self.shell.pid and p[2] == "Z"], [])
        request = self.platform.wait_request(path="/app/pelarinth", query="second=1")
        self.assertEqual(request["host"], "app.velmo.ir")

    def second_processes(self):
        shell = os.path.realpath(harness.binary("VELMO_PELARINTH"))
        return [p for p in proc_entries()
                if p[0] != self.shell.pid and p[3] and p[2] != "Z"
                and os.path.realpath(p[3][0]) == shell]


if __name__ == "__main__":
    harness.main()
