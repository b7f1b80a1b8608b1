"""The start-up hand-off of a stored shared session into the real shell's main window, and what
each way of falling back to the page's own sign-in leaves in the shared record."""

import time

import harness
from signin_support import (BUILTIN, BUILTIN_NEXT, PAGE, SIGNED_OUT_ELSEWHERE, SigninCase,
                            query, quiet_for, signin_lines, store_record, stored_record,
                            wait_line)

HANDED_OFF = "[velmo-signin] start: shared session \u2192 ticket hand-off"
OLD = "ref-old-0123456789abcdef"


def own_signin(word):
    return "[velmo-signin] start: own sign-in (%s)" % word


class Handoff(SigninCase):
    def test_a_stored_session_becomes_the_main_window_session(self):
        self.account("u1", refresh_token=OLD)
        store_record("u1", OLD)
        self.write_marker(1000)
        self.panel()
        before = int(time.time() * 1000)
        shell = self.shell()

        got = self.platform.wait_report(type="globals")["data"]
        self.assertEqual((got["panel"], got["href"]), (BUILTIN, BUILTIN))
        handoff = self.platform.wait_request(path="/api/sso/session")
        self.assertEqual(query(handoff)["next"], BUILTIN_NEXT)
        self.assertIn("next=%2Fapp%2Fpelarinth%3Fstandalone%3D1%26sv%3D1.0.0.18", handoff["query"])
        panel = self.platform.wait_request(path="/app/pelarinth")
        self.assertEqual(self.platform.header(panel, "Cookie"), "velmo_session=u1")
        # Nothing loaded before the hand-off address: it is the start address.
        first = [r["path"] for r in self.platform.requests() if r["method"] == "GET"][0]
        self.assertEqual(first, "/api/sso/session")

        record = stored_record()
        self.assertEqual(record["user_id"], "u1")
        self.assertEqual(self.live_refresh_tokens("u1"), [record["refresh_token"]])
        self.assertNotEqual(record["refresh_token"], OLD)
        self.assertGreaterEqual(record["updated_at"], before)
        self.assertEqual(signin_lines(shell), [HANDED_OFF])
        # The marker already on disk was taken as seen at start-up.
        self.assertFalse(quiet_for(2.5, lambda: SIGNED_OUT_ELSEWHERE in shell.stderr()))

    def test_every_fallback_opens_the_panel_and_leaves_the_record_as_it_should(self):
        rotated = "rotated"
        cases = [
            # (name, stored refresh token or None, canned replies, word, record after)
            ("no record", None, [], "no-record", None),
            ("refresh refused", "ref-unknown-0123456789ab", [], "refused", None),
            ("refresh fails", OLD, [("/api/auth/refresh", {"status": 502})], "offline", OLD),
            ("refresh dropped", OLD, [("/api/auth/refresh", {"close": True})], "offline", OLD),
            ("no refreshToken", OLD,
             [("/api/auth/refresh", {"json": {"token": "acc-canned-0123456789"}})], "offline", OLD),
            ("15-byte token", OLD,
             [("/api/auth/refresh",
               {"json": {"token": "acc-canned-0123456789", "refreshToken": "abcdefghijklmno"}})],
             "no-vault", OLD),
            ("ticket refused", OLD, [("/api/sso/ticket", {"status": 403})], "refused", None),
            ("ticket fails", OLD, [("/api/sso/ticket", {"status": 500})], "offline", rotated),
        ]
        for name, token, canned, word, after in cases:
            with self.subTest(name):
                self.platform.reset()
                harness.secret_clear(service="ir.velmo.desktop.signin", username="shared")
                self.panel()
                if token:
                    if token == OLD:
                        self.account("u1", refresh_token=OLD)
                    store_record("u1", token)
                for path, reply in canned:
                    self.platform.set_route(path, method="POST", **reply)
                shell = self.shell()
                wait_line(shell, own_signin(word))
                got = self.platform.wait_report(type="globals")["data"]
                self.assertEqual(got["href"], BUILTIN)
                self.assertEqual([r for r in self.platform.requests()
                                  if r["path"] == "/api/sso/session"], [])
                record = stored_record()
                if after is None:
                    self.assertIsNone(record)
                elif after == rotated:
                    self.assertEqual(self.live_refresh_tokens("u1"), [record["refresh_token"]])
                else:
                    self.assertEqual(record["refresh_token"], after)
                self.assertEqual(signin_lines(shell), [own_signin(word)])
                shell.stop()

    def test_a_start_address_whose_path_would_leave_the_origin_hands_off_to_the_root(self):
        # The entry takes both addresses (https on the panel's host), but in their paths the URL
        # standard reads the backslash as a slash and drops the tab: as next paths they would
        # lead the hand-off's redirect to evil.example.
        self.platform.set_scenario(path="/x", host="evil.example", head=PAGE)
        for address in ("https://app.velmo.ir/\\evil.example/x",
                        "https://app.velmo.ir/\t/evil.example/x"):
            with self.subTest(address=address):
                logged = self.platform.requests()
                since = logged[-1]["seq"] if logged else 0
                self.account("u1", refresh_token=OLD)
                store_record("u1", OLD)
                shell = self.shell(address)
                handoff = self.platform.wait_request(path="/api/sso/session",
                                                     seq=lambda n: n > since)
                self.assertEqual(query(handoff)["next"], "/")
                self.platform.wait_request(path="/", host="app.velmo.ir", method="GET",
                                           seq=lambda n: n > handoff["seq"])
                away = quiet_for(1.5, lambda: [r["path"] for r in self.platform.requests(since)
                                               if r["host"] == "evil.example"])
                self.assertEqual(away, [])
                self.assertEqual(signin_lines(shell), [HANDED_OFF])
                shell.stop()

    def test_a_lock_held_elsewhere_is_busy_after_three_seconds(self):
        self.account("u1", refresh_token=OLD)
        store_record("u1", OLD)
        self.write_marker(5000)
        self.hold_lock()
        self.panel()
        started = time.monotonic()
        shell = self.shell()
        wait_line(shell, own_signin("busy"))
        waited = time.monotonic() - started
        self.assertGreaterEqual(waited, 2.9)
        self.assertLess(waited, 8)
        self.platform.wait_report(type="globals")
        self.assertEqual(stored_record()["refresh_token"], OLD)
        self.assertEqual([r["path"] for r in self.platform.requests()
                          if r["path"].startswith("/api/")], [])
        # The stamp was set before the lock was asked for: the old marker is no news.
        self.assertFalse(quiet_for(2.5, lambda: SIGNED_OUT_ELSEWHERE in shell.stderr()))

    def test_switched_off_nothing_is_handed_over_or_followed(self):
        self.account("u1", refresh_token=OLD)
        store_record("u1", OLD)
        self.hold_lock()  # would make a hand-off wait: with the switch off nothing asks for it
        self.panel()
        shell = self.shell(VELMO_SHARED_SIGNIN=" 0 ")
        self.platform.wait_report(type="globals", href=BUILTIN)
        self.assertEqual(signin_lines(shell), ["[velmo-signin] start: off"])
        self.signout_elsewhere_without_lock()
        self.assertFalse(quiet_for(3, lambda: SIGNED_OUT_ELSEWHERE in shell.stderr()))
        self.assertEqual(len(self.page_loads()), 1)
        self.assertEqual(stored_record()["refresh_token"], OLD)
        self.assertEqual([r["path"] for r in self.platform.requests()
                          if r["path"].startswith("/api/")], [])

    def signout_elsewhere_without_lock(self):
        # A newer marker, as a sign-out elsewhere leaves it (the lock here is our own).
        self.write_marker(int(time.time() * 1000))


if __name__ == "__main__":
    harness.main()
