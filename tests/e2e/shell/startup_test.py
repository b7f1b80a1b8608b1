"""Start-up of the real shell: the command line, the locale, the page script's globals, the start
address rule and the environment it hands to WebKit."""

import os
import re
import tempfile

import harness

BUILTIN = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"
GLOBALS = ("__report({type: 'globals', panel: window.__VX_PANEL_URL, lang: window.__VX_BOOT_LANG,"
           " desktop: window.__VELMO_DESKTOP__, guard: typeof window.__vxScopeTarget,"
           " href: location.href})")
NO_LOCALE = {"LC_ALL": None, "LC_MESSAGES": None, "LANG": None, "LANGUAGE": None}


def wait_window(title, timeout=20):
    return harness.env.wait_until(
        lambda: [w for w in harness.windows() if w["title"] == title], timeout,
        "a window titled %r" % title)


class StartupTest(harness.TestCase):
    def shell(self, *args, **env):
        return self.start(harness.binary("VELMO_PELARINTH"), *args,
                          extra_env=dict(NO_LOCALE, VELMO_SHARED_SIGNIN="0", **env))

    def test_globals_come_before_the_first_script_on_every_load(self):
        self.platform.set_scenario(head=GLOBALS, script="setTimeout(function () {"
                                   " location.href = '/app/pelarinth/next'; }, 200)")
        self.platform.set_scenario(path="/app/pelarinth/next", head=GLOBALS, script=(
            "setTimeout(function () { location.href = 'https://evil.example/away'; }, 200)"))
        self.platform.set_scenario(path="/away", host="evil.example", head=GLOBALS)
        self.shell(LANG="fa_IR.UTF-8")
        for href in (BUILTIN, "https://app.velmo.ir/app/pelarinth/next",
                     "https://evil.example/away"):
            got = self.platform.wait_report(type="globals", href=href)["data"]
            self.assertEqual((got["panel"], got["lang"], got["desktop"], got["guard"]),
                             (BUILTIN, "fa", True, "function"), href)
        wait_window("\u067e\u0644\u0627\u0631\u06cc\u0646\u062b")

    def test_locale_gives_title_and_boot_language_by_their_own_rules(self):
        # LC_ALL=C makes the title English; the boot language skips the one-letter "C".
        self.platform.set_scenario(head=GLOBALS)
        self.shell(LC_ALL="C", LANG="fa_IR.UTF-8")
        self.assertEqual(self.platform.wait_report(type="globals")["data"]["lang"], "fa")
        wait_window("Pelarinth")

    def test_no_locale_gives_an_empty_boot_language(self):
        self.platform.set_scenario(head=GLOBALS)
        self.shell()
        self.assertEqual(self.platform.wait_report(type="globals")["data"]["lang"], "")
        wait_window("Pelarinth")

    def test_an_accepted_argument_is_the_panel_address_exactly_as_typed(self):
        for typed, path in (('https://app.velmo.ir/app/pelarinth?x="q\\&y=\u062b', "/app/pelarinth"),
                            ("https://app.velmo.ir:8443/app/other?x=1", "/app/other")):
            with self.subTest(typed=typed):
                self.platform.reset()
                self.platform.set_scenario(path=path, head=GLOBALS)
                p = self.shell(typed)
                self.assertEqual(self.platform.wait_report(type="globals")["data"]["panel"], typed)
                self.assertIn("x=", self.platform.wait_request(path=path)["query"])
                p.stop()

    def test_refused_arguments_leave_the_built_in_address(self):
        self.platform.set_scenario(head=GLOBALS)
        for argv in (["http://app.velmo.ir/app/pelarinth?x=1"], ["https://evil.example/app/pelarinth"],
                     ["/app/pelarinth"], ["--velmo-signout=1"], ["junk", "https://app.velmo.ir/x"]):
            with self.subTest(argv=argv):
                self.platform.reset()
                self.platform.set_scenario(head=GLOBALS)
                p = self.shell(*argv)
                got = self.platform.wait_report(type="globals")["data"]
                self.assertEqual((got["panel"], got["href"]), (BUILTIN, BUILTIN))
                p.stop()

    def test_an_upper_case_scheme_opens_the_placeholder_page(self):
        self.platform.set_scenario(head=GLOBALS)
        p = self.shell("HTTPS://APP.VELMO.IR/app/pelarinth", VELMO_STARTUP_TRACE="1")
        wait_window("Pelarinth")
        # The main window's first load has finished: had it gone to the platform, its request
        # would have come first.
        p.wait_output(r"^\[velmo-startup\] .* load finished ")
        self.assertTrue(p.running())
        self.assertEqual([r for r in self.platform.requests() if r["path"].startswith("/app/")], [])

    def test_sign_in_log_line_only_with_the_switch_off(self):
        self.platform.set_scenario(head=GLOBALS)
        off = self.shell()
        self.platform.wait_report(type="globals")
        off.wait_output(r"^\[velmo-signin\] start: off$")
        off.stop()
        self.platform.reset()
        self.platform.set_scenario(head=GLOBALS)
        on = self.start(harness.binary("VELMO_PELARINTH"), extra_env=dict(NO_LOCALE, VELMO_SHARED_SIGNIN=None))
        self.platform.wait_report(type="globals")
        self.assertNotIn("start: off", on.stderr())

    def test_startup_trace_only_when_asked_and_only_phase_names(self):
        phases = ["entry", "context built", "host built", "setup", "start address",
                  "main window created", "setup done", "main window mapped", "load started",
                  "load committed", "load finished"]
        quiet = self.shell()
        self.platform.wait_report(type="load")
        quiet.stop()
        self.assertNotIn("[velmo-startup]", quiet.stderr())
        self.platform.reset()
        traced = self.shell(VELMO_STARTUP_TRACE="1")
        traced.wait_output(r"^\[velmo-startup\] .* load finished ")
        lines = [l for l in traced.stderr().splitlines() if l.startswith("[velmo-startup]")]
        # A fixed phase name and two times per line: never an address or anything of the page.
        form = re.compile(r"^\[velmo-startup\] \+[0-9]+\.[0-9] ms ([a-z ]+) \(wall [0-9]+\.[0-9]{6}\)$")
        self.assertTrue(all(form.match(l) for l in lines), lines)
        seen = [form.match(l).group(1) for l in lines]
        self.assertEqual([p for p in seen if p in phases], phases)
        self.assertIn("web process launched", seen)

    def test_http_client_library_stays_unloaded_without_a_sign_in_request(self):
        # libcurl and the libraries it brings are opened when a sign-in request needs them, not
        # mapped and relocated at every start.
        p = self.shell()
        self.platform.wait_report(type="load")
        with open("/proc/%d/maps" % p.pid) as f:
            self.assertNotIn("libcurl", f.read())

    def test_webkit_variables_default_to_one_only_when_absent(self):
        self.platform.set_scenario(head=GLOBALS)
        p = self.shell(WEBKIT_DISABLE_DMABUF_RENDERER=None, WEBKIT_DISABLE_COMPOSITING_MODE="0")
        self.platform.wait_report(type="globals")
        env = web_process_environment(p.pid)
        self.assertEqual(env.get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1")
        self.assertEqual(env.get("WEBKIT_DISABLE_COMPOSITING_MODE"), "0")

    def test_sign_in_flags_run_their_mode_without_a_window(self):
        binary = harness.binary("VELMO_PELARINTH")
        bindir = tempfile.mkdtemp()
        # A program started under the flag's own name runs that mode too.
        os.symlink(binary, os.path.join(bindir, "--velmo-signout"))
        path = bindir + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        cases = [
            ([binary, "https://app.velmo.ir/x", "--velmo-signout"], {}, r"^shared sign-in: "),
            ([binary, "--velmo-signout", "--velmo-signin-state"], {}, r"^shared sign-in: signed (in|out)$"),
            ([binary, "--velmo-signin-state", "--velmo-signout"], {}, r"^shared sign-in: signed (in|out)$"),
            (["--velmo-signout"], {"PATH": path}, r"^shared sign-in: "),
        ]
        for argv, env, line in cases:
            with self.subTest(argv=argv):
                p = self.start(argv[0], *argv[1:], extra_env=env)
                self.assertEqual(p.wait(30), 0, p.stderr())
                self.assertRegex(p.stdout(), re.compile(line, re.M))
        self.assertEqual(self.platform.requests(), [])
        self.assertEqual(harness.windows(), [])


def web_process_environment(shell_pid, timeout=20):
    """The environment of a WebKit web process that the shell started."""
    def find():
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmd = f.read()
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read()
            except OSError:
                continue
            if b"WebKitWebProcess" in cmd:
                return dict(item.split("=", 1) for item in environ.decode(errors="replace").split("\0")
                            if "=" in item)
        return None
    return harness.env.wait_until(find, timeout, "a WebKit web process")


if __name__ == "__main__":
    harness.main()
