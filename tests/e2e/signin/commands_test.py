"""The five sign-in commands called from pages of the real shell: answers, the shared record they
leave, their log lines, the own-page rule and the switch."""

import json
import os
import ssl
import time
import urllib.request

import harness
from signin_support import (BUILTIN, SIGNED_OUT_ELSEWHERE, SigninCase, query, quiet_for,
                            signin_lines, store_record, stored_record, wait_line)

ACCESS = "tok-access-0123456789"
ALT = "https://app.velmo.ir/app/pelarinth?standalone=1&alt=1"
SESSION = {"user": {"id": "u1"}, "token": "acc-canned-0123456789"}


def api_ticket(access):
    """A ticket of the platform, minted as a page would with its access token."""
    ctx = ssl.create_default_context(cafile=os.environ["VELMO_TESTENV_CA"])
    req = urllib.request.Request("https://app.velmo.ir/api/sso/ticket", method="POST",
                                 data=b'{"panel":"zept-desktop"}',
                                 headers={"Authorization": "Bearer " + access,
                                          "Content-Type": "application/json"})
    with urllib.request.urlopen(req, context=ctx, timeout=10) as r:
        return json.loads(r.read())["ticket"]


class Commands(SigninCase):
    def start_panel(self, *args, **env):
        self.panel()
        shell = self.shell(*args, **env)
        self.platform.wait_report(type="remote-ready")
        return shell

    def latest_report_seq(self):
        return max([r["seq"] for r in self.platform.reports()] or [0])

    def wait_reload(self, since, href, target="standalone=1"):
        """The next load of `href` after report `since`, once its page takes commands again."""
        got = self.platform.wait_report(type="globals", href=href,
                                        where={"seq": lambda s: s > since})
        self.platform.wait_report(type="remote-ready", href=lambda h: target in (h or ""),
                                  where={"seq": lambda s: s > got["seq"]})
        return got

    def test_mint_share_state_and_forget_from_the_panel(self):
        self.account("u1", access_token=ACCESS)
        shell = self.start_panel()
        self.assertEqual(self.invoke("velmo_signin_state"), (True, {"signed_in": False}))

        failures = [
            ("mint", {"access": " \t "}, None, "bad-token"),
            ("mint", {"access": "tok-unknown-0123456789"}, None, "refused"),
            ("mint", {"access": ACCESS}, ("/api/sso/ticket", {"status": 500}), "unavailable"),
            ("mint", {"access": ACCESS}, ("/api/sso/ticket", {"close": True}), "unavailable"),
            ("mint", {"access": ACCESS}, ("/api/sso/ticket", {"json": {"ticket": "tkt-short"}}),
             "bad-reply"),
            ("mint", {"access": ACCESS},
             ("/api/sso/client-session", {"json": dict(SESSION, refreshToken="abcdefghijklmno")}),
             "no-vault"),
            ("mint", {"access": ACCESS},
             ("/api/sso/client-session",
              {"json": {"user": {"id": "u 1"}, "token": "acc-x", "refreshToken": "a" * 20}}),
             "no-vault"),
            ("share", {"ticket": "  "}, None, "bad-ticket"),
            ("share", {"ticket": "tkt-never-issued-0123456789"}, None, "refused"),
            ("share", {"ticket": "tkt-never-issued-0123456789"},
             ("/api/sso/client-session", {"status": 503}), "unavailable"),
            ("share", {"ticket": "tkt-never-issued-0123456789"},
             ("/api/sso/client-session", {"json": {"token": "acc-x"}}), "bad-reply"),
        ]
        expected_lines = ["[velmo-signin] start: own sign-in (no-record)"]
        for cmd, args, canned, word in failures:
            with self.subTest(cmd=cmd, word=word, canned=canned):
                if canned:
                    self.platform.set_route(canned[0], method="POST", times=1, **canned[1])
                self.assertEqual(self.invoke("velmo_signin_" + cmd, args), (False, word))
                expected_lines.append("[velmo-signin] %s: %s" % (
                    "mint" if cmd == "mint" else "adopt", word))
                self.assertIsNone(stored_record())

        # A token that is not blank goes out as the page gave it, spaces included.
        self.assertEqual(self.invoke("velmo_signin_mint", {"access": "  %s " % ACCESS}),
                         (False, "refused"))
        expected_lines.append("[velmo-signin] mint: refused")
        sent = [r for r in self.platform.requests() if r["path"] == "/api/sso/ticket"][-1]
        self.assertEqual(self.platform.header(sent, "Authorization").rstrip(),
                         "Bearer   " + ACCESS)

        # Another app holds the device lock for longer than the wait.
        self.hold_lock()
        started = time.monotonic()
        self.assertEqual(self.invoke("velmo_signin_mint", {"access": ACCESS}), (False, "busy"))
        self.assertGreaterEqual(time.monotonic() - started, 2.9)
        self.release_lock()
        expected_lines.append("[velmo-signin] mint: busy")
        self.assertEqual(self.invoke("velmo_signin_state"), (True, {"signed_in": False}))

        # Arguments are checked before anything else: the host's argument error, no log line.
        ok, error = self.invoke("velmo_signin_mint", {})
        self.assertFalse(ok)
        self.assertIn("access", error)

        self.assertEqual(self.invoke("velmo_signin_mint", {"access": ACCESS}), (True, True))
        expected_lines.append("[velmo-signin] mint: shared record written")
        minted = stored_record()
        self.assertEqual(minted["user_id"], "u1")
        self.assertIn(minted["refresh_token"], self.live_refresh_tokens("u1"))
        self.assertEqual(self.invoke("velmo_signin_state"), (True, {"signed_in": True}))

        # A refused mint leaves the stored record as it was.
        self.assertEqual(self.invoke("velmo_signin_mint", {"access": "tok-gone-0123456789"}),
                         (False, "refused"))
        expected_lines.append("[velmo-signin] mint: refused")
        self.assertEqual(stored_record(), minted)

        self.assertEqual(self.invoke("velmo_signin_share", {"ticket": api_ticket(ACCESS)}),
                         (True, True))
        expected_lines.append("[velmo-signin] adopt: shared record written")
        shared = stored_record()
        self.assertNotEqual(shared["refresh_token"], minted["refresh_token"])
        self.assertIn(shared["refresh_token"], self.live_refresh_tokens("u1"))

        # Forget does not take its own marker as seen: the watcher then follows it.
        since = self.latest_report_seq()
        self.assertEqual(self.invoke("velmo_signin_forget"), (True, True))
        expected_lines.append("[velmo-signin] forget: record removed")
        self.assertIsNone(stored_record())
        self.assertIsNotNone(self.marker())
        logout = self.platform.wait_request(path="/api/auth/logout")
        self.assertEqual(json.loads(logout["body"]),
                         {"everywhere": True, "refreshToken": shared["refresh_token"]})
        wait_line(shell, SIGNED_OUT_ELSEWHERE, timeout=5)
        expected_lines.append(SIGNED_OUT_ELSEWHERE)
        self.wait_reload(since, BUILTIN)

        # With no record a sign-out everywhere still writes a new marker, followed as well.
        since = self.latest_report_seq()
        self.assertEqual(self.invoke("velmo_signin_forget"), (True, False))
        expected_lines += ["[velmo-signin] forget: no record", SIGNED_OUT_ELSEWHERE]
        self.wait_reload(since, BUILTIN)
        self.assertEqual(signin_lines(shell), expected_lines)

        # Two at once take turns through the device lock; neither is turned away. (Signing out
        # everywhere revoked the page's access token: it signs in again.)
        self.account("u1", access_token=ACCESS)
        both = self.platform.run_in_page(
            "var i = window.__HOST__.core.invoke;"
            "return await Promise.all([i('velmo_signin_mint', {access: %s}),"
            " i('velmo_signin_share', {ticket: %s})]);" % (
                json.dumps(ACCESS), json.dumps(api_ticket(ACCESS))))
        self.assertEqual((both["ok"], both.get("value")), (True, [True, True]))
        self.assertEqual(sorted(signin_lines(shell)[len(expected_lines):]),
                         ["[velmo-signin] adopt: shared record written",
                          "[velmo-signin] mint: shared record written"])
        self.assertIn(stored_record()["refresh_token"], self.live_refresh_tokens("u1"))

    def test_forget_here_clears_and_shows_the_built_in_panel(self):
        # Started on another panel address, signed in by the hand-off.
        self.account("u1", refresh_token="ref-start-0123456789")
        store_record("u1", "ref-start-0123456789")
        shell = self.start_panel(ALT)
        handoff = self.platform.wait_request(path="/api/sso/session")
        self.assertEqual(query(handoff)["next"], "/app/pelarinth?standalone=1&alt=1")
        alt = self.platform.wait_request(path="/app/pelarinth")
        self.assertEqual(self.platform.header(alt, "Cookie"), "velmo_session=u1")

        since = self.latest_report_seq()
        self.assertEqual(self.invoke("velmo_signin_forget_here", target="alt=1"), (True, True))
        self.wait_reload(since, BUILTIN)
        reload = [r for r in self.platform.requests() if r["path"] == "/app/pelarinth"][-1]
        self.assertEqual(query(reload), {"standalone": "1", "sv": "1.0.0.18"})
        self.assertIsNone(self.platform.header(reload, "Cookie"))
        self.assertIsNone(stored_record())
        self.assertIsNotNone(self.marker())
        # Its own sign-out is acted on once, by the command.
        self.assertFalse(quiet_for(3, lambda: SIGNED_OUT_ELSEWHERE in shell.stderr()))
        self.assertEqual(signin_lines(shell), [
            "[velmo-signin] start: shared session \u2192 ticket hand-off",
            "[velmo-signin] forget: record removed",
            "[velmo-signin] forget: this app clears its cookies now"])

        # Nothing stored: false, and it still clears and navigates.
        self.platform.run_in_page("document.cookie = 'probe=1; Path=/; Secure'; return 1")
        since = self.latest_report_seq()
        self.assertEqual(self.invoke("velmo_signin_forget_here"), (True, False))
        self.wait_reload(since, BUILTIN)
        reload = [r for r in self.platform.requests() if r["path"] == "/app/pelarinth"][-1]
        self.assertIsNone(self.platform.header(reload, "Cookie"))
        self.assertEqual(signin_lines(shell)[3:], [
            "[velmo-signin] forget: no record",
            "[velmo-signin] forget: this app clears its cookies now"])

        # The answer reaches the page before it is left, also when the machine is busy and the
        # reply and the navigation would race.
        for _ in range(8):
            since = self.latest_report_seq()
            self.assertEqual(self.invoke("velmo_signin_forget_here"), (True, False))
            self.wait_reload(since, BUILTIN)

    def test_switched_off_every_command_answers_false(self):
        store_record("u1", "ref-kept-0123456789ab")
        self.hold_lock()  # any sign-in work would wait for it
        shell = self.start_panel(VELMO_SHARED_SIGNIN="0")
        self.platform.run_in_page("document.cookie = 'probe=1; Path=/; Secure'; return 1")
        self.assertEqual(self.invoke("velmo_signin_state"), (True, {"signed_in": False}))
        for cmd, args in (("mint", {"access": "  "}), ("share", {"ticket": "tkt-x"}),
                          ("forget", {})):
            self.assertEqual(self.invoke("velmo_signin_" + cmd, args), (True, False), cmd)
        since = self.latest_report_seq()
        self.assertEqual(self.invoke("velmo_signin_forget_here"), (True, False))
        self.wait_reload(since, BUILTIN)
        reload = [r for r in self.platform.requests() if r["path"] == "/app/pelarinth"][-1]
        self.assertIsNone(self.platform.header(reload, "Cookie"))
        self.assertEqual(signin_lines(shell), [
            "[velmo-signin] start: off", "[velmo-signin] forget: this app clears its cookies now"])
        self.assertEqual(stored_record()["refresh_token"], "ref-kept-0123456789ab")
        self.assertEqual([r["path"] for r in self.platform.requests()
                          if r["path"].startswith("/api/")], [])

    def test_pages_other_than_the_own_page_may_only_forget(self):
        self.platform.set_scenario(path="/app/other", head="", script_name=["remote"],
                                   host="zept.velmo.ir")
        shell = self.start_panel()
        # A window of another label on the panel's host.
        self.assertEqual(self.invoke("velmo_open_window", {
            "url": "https://app.velmo.ir/app/pelarinth?driver=w2;", "label": "private-w2"})[0],
            True)
        self.platform.wait_report(type="remote-ready", href=lambda h: "driver=w2;" in (h or ""))
        # The main window on a page of another platform host.
        self.platform.call("page-command", {"js": "location.href = "
                                            "'https://zept.velmo.ir/app/other?page=z;'",
                                            "target": "standalone=1"})
        self.platform.wait_report(type="remote-ready", href=lambda h: "page=z;" in (h or ""))

        # The main window first: its own watcher then follows the sign-out and reloads it.
        for target in ("page=z;", "driver=w2;"):
            with self.subTest(target=target):
                store_record("u1", "ref-other-0123456789ab")
                for cmd, args in (("state", {}), ("mint", {"access": ACCESS}),
                                  ("share", {"ticket": "tkt-x"}), ("forget_here", {})):
                    self.assertEqual(self.invoke("velmo_signin_" + cmd, args, target=target),
                                     (False, "no"), cmd)
                self.assertIn("access", self.invoke("velmo_signin_mint", {}, target=target)[1])
                self.assertIsNotNone(stored_record())
                self.assertEqual(self.invoke("velmo_signin_forget", target=target), (True, True))
                self.assertIsNone(stored_record())
        self.assertEqual([l for l in signin_lines(shell) if "forget" in l],
                         ["[velmo-signin] forget: record removed"] * 2)


class UnreadableStore(SigninCase):
    """Run with no Secret Service on the bus."""

    def test_an_unreadable_store(self):
        self.account("u1", access_token=ACCESS)
        self.panel()
        shell = self.shell()
        self.platform.wait_report(type="remote-ready")
        self.assertEqual(self.invoke("velmo_signin_state"), (True, {"signed_in": False}))
        self.assertEqual(self.invoke("velmo_signin_mint", {"access": ACCESS}), (False, "no-vault"))
        self.assertEqual(self.invoke("velmo_signin_forget"), (False, "no-vault"))
        self.assertEqual(self.invoke("velmo_signin_forget_here"), (False, "no-vault"))
        self.assertEqual(signin_lines(shell), [
            "[velmo-signin] start: own sign-in (no-vault)", "[velmo-signin] mint: no-vault",
            "[velmo-signin] forget: no-vault", "[velmo-signin] forget: no-vault"])


if __name__ == "__main__":
    harness.main()
