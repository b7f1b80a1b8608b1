"""The desktop bridge's speech protocol: every rule in a real WebKitGTK page against a page-side
stand-in of the host's invoke function (shell_bridge_page), and the whole road in the real shell
with a recording `spd-say` on PATH."""

import json
import os
import shutil
import tempfile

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
    "speak-cut-between-pairs": ([avail(), speak("x" * 399), speak("x" * 398 + "\U0001F600")],
                                [ORIGIN]),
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


RECORDER = """#!/usr/bin/python3
import json, sys
with open(%r, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
"""

SPEAKING_PAGE = """
addEventListener("message", function (e) {
  if (e.data && e.data.type === "velmo.tts.pong") __report({type: "pong", origin: e.origin});
});
postMessage({type: "velmo.tts.ping"}, "*");
setTimeout(function () {
  TEXTS.forEach(function (text) { postMessage({type: "velmo.tts.speak", text: text, lang: "fa-IR"}, "*"); });
  __report({type: "spoke"});
}, 1500);
"""


class BridgeInTheShellTest(harness.TestCase):
    def start_shell(self, with_spd_say, texts=("  salaam  ",)):
        d = tempfile.mkdtemp()
        self.log = os.path.join(d, "spd-say.log")
        bindir = os.path.join(d, "bin")
        os.mkdir(bindir)
        if with_spd_say:
            path = os.path.join(bindir, "spd-say")
            with open(path, "w") as f:
                f.write(RECORDER % self.log)
            os.chmod(path, 0o755)
        self.platform.set_scenario(script="var TEXTS = %s;\n" % json.dumps(list(texts))
                                   + SPEAKING_PAGE)
        self.start(harness.binary("VELMO_PELARINTH"),
                   extra_env={"VELMO_SHARED_SIGNIN": "0", "PATH": bindir + ":/usr/bin:/bin"})
        self.platform.wait_report(type="spoke", timeout=30)

    def runs(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def test_page_speech_reaches_spd_say(self):
        self.start_shell(with_spd_say=True)
        self.assertEqual(self.platform.wait_report(type="pong")["data"]["origin"], ORIGIN)
        speaking = harness.env.wait_until(
            lambda: [r for r in self.runs() if r and r[-1] == "salaam"], 10, "spd-say speaking")
        self.assertEqual(speaking[0][-2:], ["--", "salaam"])
        self.assertIn("fa", speaking[0])

    def test_texts_with_astral_characters_and_lone_surrogates_are_spoken(self):
        # JSON text of the page's argument carries a lone surrogate as an escape; the host reads
        # it as U+FFFD. The cut at 400 code units falls inside the pair of the first text.
        self.start_shell(with_spd_say=True, texts=["x" * 399 + "\U0001F600tail", "a\ud83db"])
        def spoken():
            texts = [r[-1] for r in self.runs() if len(r) >= 2 and r[-2] == "--"]
            return texts if len(texts) >= 2 else None
        texts = harness.env.wait_until(spoken, 10, "spd-say speaking both texts")
        self.assertEqual(sorted(texts), ["a\ufffdb", "x" * 399])

    def test_without_a_speech_program_the_page_keeps_its_own(self):
        if shutil.which("spd-say", path="/usr/bin:/bin"):
            self.skipTest("this machine has a speech program of its own")
        self.start_shell(with_spd_say=False)
        self.assertEqual([r for r in self.platform.reports() if r["data"].get("type") == "pong"], [])


if __name__ == "__main__":
    harness.main()
