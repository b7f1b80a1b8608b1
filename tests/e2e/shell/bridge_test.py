"""The desktop bridge's speech protocol, run in a real WebKitGTK page against a page-side stand-in
of the host's invoke function (shell_bridge_page)."""

import os

import harness

HERE = os.path.dirname(os.path.realpath(__file__))
PAGES = os.path.join(HERE, "pages")
ORIGIN = "https://app.velmo.ir"


def avail():
    return {"cmd": "tts_available", "args": {}}


def speak(text, lang="fa-IR", rate=1):
    return {"cmd": "tts_speak", "args": {"text": text, "lang": lang, "rate": rate}}


# case name -> (calls the stand-in recorded, pong origins the page received)
MAIN = {
    "speak-trimmed": ([avail(), speak("hello", "en-US", 1.5)], []),
    "speak-blank": ([], []),
    "speak-long": ([avail(), speak("x" * 398)], []),
    "rates-and-langs": ([avail(), speak("a", rate=2), speak("b"), speak("c"), speak("d"),
                         speak("e"), speak("f"), speak("g"), speak("h", lang=""), speak("i"),
                         speak("j", "de", 0.5)], [ORIGIN]),
    "pending-drop": ([avail(), speak("first")], []),
    "unavailable": ([avail()], []),
    "probe-rejects": ([avail()], []),
    "invoke-throws": ([avail()], []),
    "invoke-not-a-promise": ([avail()], []),
    "stop-before-probe": ([avail(), {"cmd": "tts_stop", "args": {}}], [ORIGIN]),
    "not-speech": ([], []),
    "speak-fails": ([avail(), speak("x")], []),
    "frame-foreign": ([], []),
    "frame-lookalike": ([], []),
    "frame-sandboxed": ([], []),
    "frame-platform": ([avail(), speak("from frame")], []),
}


class BridgeTest(harness.TestCase):
    def run_suite(self, suite, *flags):
        self.platform.set_scenario(script_file=os.path.join(PAGES, "bridge_cases.js"))
        for host in ("evil.example", "app.velmo.ir.evil.example", "x.velmo.ir"):
            self.platform.set_scenario(path="/frame", host=host, auto_report=False,
                                       script_file=os.path.join(PAGES, "bridge_frame.js"))
        self.start(harness.binary("VELMO_BIN_SHELL_BRIDGE_PAGE"),
                   "%s/app/pelarinth?suite=%s&case=0" % (ORIGIN, suite), *flags)
        self.platform.wait_report(type="bridge-done", suite=suite, timeout=90)
        return {r["data"]["name"]: r["data"] for r in self.platform.reports()
                if r["data"].get("type") == "bridge-case" and r["data"].get("suite") == suite}

    def test_protocol(self):
        results = self.run_suite("main")
        self.assertEqual(sorted(results), sorted(MAIN))
        for name, (calls, pongs) in MAIN.items():
            with self.subTest(case=name):
                got = results[name]
                self.assertEqual(got["calls"], calls)
                self.assertEqual(got["pongs"], pongs)
                self.assertTrue(got["desktop"])
                self.assertEqual(got["unhandled"], 0)
                self.assertIsNone(got["error"])
        # The platform's frame got its pong, posted to its own origin; the foreign ones none.
        frame_pongs = [r for r in self.platform.reports() if r["data"].get("type") == "frame-pong"]
        self.assertEqual([(r["host"], r["data"]["origin"]) for r in frame_pongs],
                         [("x.velmo.ir", ORIGIN)])

    def test_without_an_invoke_function_nothing_is_sent(self):
        got = self.run_suite("noinvoke", "--no-invoke")["no-invoke"]
        self.assertEqual((got["calls"], got["pongs"], got["error"], got["unhandled"]),
                         (None, [], None, 0))

    def test_a_second_copy_of_the_script_installs_nothing(self):
        got = self.run_suite("twice", "--twice")["installed-once"]
        self.assertEqual(got["calls"], [avail(), speak("x")])
        self.assertEqual(got["pongs"], [ORIGIN])


if __name__ == "__main__":
    harness.main()
