"""The speech commands in the real shell with a recording `spd-say` first on PATH: the exact
argument vectors, the decoding of `rate` and `lang`, the once-per-process probe, and no zombie
left by the speaking runs that are not waited for."""

import os
import tempfile

import harness
from harness.page_driver import Driver, panel_scenario, records, shell, write_recorder

def zombies_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[0] == "Z" and int(fields[1]) == pid:
                found.append(int(entry))
    return found


class Speech(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp()
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        self.log = os.path.join(self.dir, "spd-say.log")
        panel_scenario(self.platform)

    def install_spd_say(self):
        write_recorder(os.path.join(self.bin, "spd-say"), self.log)

    def start_shell(self):
        self.shell = shell(self, extra_env={"PATH": self.bin + ":/usr/bin:/bin"})
        page = Driver(self.platform)
        page.wait_ready()
        return page

    def speak(self, page, args, runs):
        """Speaks and waits for the recorder to have seen `runs` runs in all."""
        self.assertIsNone(page.ok("tts_speak", args))
        harness.wait_until(lambda: len(records(self.log)) >= runs, 10, "%d runs" % runs)

    def test_argument_vectors(self):
        self.install_spd_say()
        page = self.start_shell()
        self.assertIs(page.ok("tts_available"), True)
        cases = [
            ({"text": "-x hello", "lang": "fa-IR", "rate": 0.5},
             ["-r", "-50", "-l", "fa", "--", "-x hello"]),
            ({"text": " hi ", "lang": "en_US", "rate": 2}, ["-r", "100", "-l", "en", "--", " hi "]),
            ({"text": "a", "lang": None, "rate": None}, ["-r", "0", "--", "a"]),
            ({"text": "b", "lang": "", "rate": 0.115}, ["-r", "-89", "-l", "", "--", "b"]),
            ({"text": "\u0633" * 401, "rate": -3}, ["-r", "-90", "--", "\u0633" * 400]),
        ]
        for args, speaking in cases:
            with self.subTest(args=args):
                open(self.log, "w").close()
                self.speak(page, args, 2)
                self.assertEqual(records(self.log), [["-C"], speaking])
        harness.wait_until(lambda: not zombies_of(self.shell.pid), 10, "no zombie children")

        os.truncate(self.log, 0)
        self.assertIsNone(page.ok("tts_stop"))
        self.assertEqual(records(self.log), [["-C"]])
        self.assertIsNone(page.ok("tts_speak", {"text": " \n\t "}))
        for args, key in [({"text": "x", "rate": "2"}, "rate"), ({"text": "x", "lang": 1}, "lang"),
                          ({"text": 5}, "text"), ({}, "text")]:
            with self.subTest(args=args):
                error = page.error("tts_speak", args)
                self.assertIn("tts_speak", error)
                self.assertIn(key, error)
        self.assertEqual(records(self.log), [["-C"]])  # nothing started for any of these

    def test_probe_once_for_availability_every_time_for_speech(self):
        page = self.start_shell()
        self.assertIs(page.ok("tts_available"), False)
        self.assertEqual(page.error("tts_speak", {"text": "hello"}), "no tts backend")
        self.assertEqual(page.error("tts_speak", {"text": "   "}), "no tts backend")
        self.assertIsNone(page.ok("tts_stop"))
        self.install_spd_say()
        self.assertIs(page.ok("tts_available"), False)  # remembered until the shell restarts
        self.speak(page, {"text": "now"}, 2)
        self.assertEqual(records(self.log), [["-C"], ["-r", "0", "--", "now"]])

    def test_a_speech_program_that_is_no_program_is_not_run_by_a_shell(self):
        with open(os.path.join(self.bin, "spd-say"), "w") as f:
            f.write("printf ran >> '%s'\n" % self.log)  # a text without "#!"
        os.chmod(os.path.join(self.bin, "spd-say"), 0o755)
        page = self.start_shell()
        self.assertEqual(page.error("tts_speak", {"text": "hello"}), "spd-say: Exec format error")
        self.assertIsNone(page.ok("tts_stop"))
        self.assertFalse(os.path.exists(self.log))


if __name__ == "__main__":
    harness.main()
