"""What the sign-in end-to-end scripts share: the shell with a sign-in directory of its own, the
shared record as the platform's other desktop apps see it, the driven panel page, and the check
that no token, ticket or record ever reaches standard error."""

import json
import os
import re
import tempfile
import time

import harness

BUILTIN = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"
BUILTIN_NEXT = "/app/pelarinth?standalone=1&sv=1.0.0.18"
ITEM = {"service": "ir.velmo.desktop.signin", "username": "shared"}
NO_LOCALE = {"LC_ALL": None, "LC_MESSAGES": None, "LANG": None, "LANGUAGE": None}
PAGE = ("__report({type: 'globals', panel: window.__VX_PANEL_URL, href: location.href,"
        " cookie: document.cookie})")
SIGNED_OUT_ELSEWHERE = ("[velmo-signin] signed out elsewhere: clearing this app's cookies and "
                        "showing the sign-in wall")

# Tokens and tickets the platform issues (acc-, ref-, tkt-) and the ones the tests make (tok-).
SECRET_TEXT = re.compile(r"(acc|ref|tkt|tok)-[A-Za-z0-9_~.-]{4,}|refresh_?[tT]oken|\"user_id\"")


def store_record(user_id, refresh_token, updated_at=1700000000000):
    """Stores the shared record as another desktop app would."""
    harness.secret_store(json.dumps({"v": 1, "user_id": user_id, "refresh_token": refresh_token,
                                     "updated_at": updated_at}, separators=(",", ":")), **ITEM)


def stored_record():
    text = harness.secret_lookup(**ITEM)
    return None if text is None else json.loads(text)


def signin_lines(program):
    return [l for l in program.stderr().splitlines() if l.startswith("[velmo-signin] ")]


def query(request):
    """A logged request's query as a dict of decoded values."""
    from urllib.parse import parse_qs
    return {k: v[0] for k, v in parse_qs(request["query"] or "", keep_blank_values=True).items()}


class SigninCase(harness.TestCase):
    """A reset platform, an empty store and a fresh sign-in directory per test; the shell is
    started with that directory and sign-in on unless the test says otherwise."""

    def setUp(self):
        # Registered first, so it runs last: after every program has stopped.
        self.addCleanup(self.check_no_secrets_logged)
        super().setUp()
        harness.secret_clear(**ITEM)
        self.dir = tempfile.mkdtemp(prefix="signin-")

    def shell(self, *args, **env):
        return self.start(harness.binary("VELMO_PELARINTH"), *args,
                          extra_env=dict(NO_LOCALE, VELMO_SIGNIN_DIR=self.dir,
                                         **dict({"VELMO_SHARED_SIGNIN": None}, **env)))

    def signout_elsewhere(self):
        """The command-line sign-out of another process, on the same sign-in directory."""
        p = self.start(harness.binary("VELMO_PELARINTH"), "--velmo-signout",
                       extra_env={"VELMO_SIGNIN_DIR": self.dir})
        self.assertEqual(p.wait(30), 0, p.stderr())

    def marker(self):
        try:
            with open(os.path.join(self.dir, "signed-out-at")) as f:
                return int(f.read().strip())
        except FileNotFoundError:
            return None

    def write_marker(self, value):
        with open(os.path.join(self.dir, "signed-out-at"), "w") as f:
            f.write("%d\n" % value)

    def hold_lock(self):
        os.makedirs(self.dir, exist_ok=True)
        open(os.path.join(self.dir, "device.lock"), "w").close()

    def release_lock(self):
        os.unlink(os.path.join(self.dir, "device.lock"))

    def account(self, user_id, **tokens):
        """Makes the platform know tokens of `user_id`; returns its state."""
        return self.platform.call("signin", {"account": dict(tokens, user_id=user_id)})

    def live_refresh_tokens(self, user_id):
        state = self.platform.call("signin", {})
        return state["accounts"].get(user_id, {}).get("refresh", [])

    def panel(self, path="/app/pelarinth"):
        self.platform.set_scenario(path=path, head=PAGE, script_name=["remote"])

    def invoke(self, cmd, args=None, target="standalone=1", timeout=30):
        """(ok, value or error text) of a command called from the loaded page at `target`."""
        js = "return await window.__HOST__.core.invoke(%s, %s);" % (
            json.dumps(cmd), json.dumps({} if args is None else args))
        answer = self.platform.run_in_page(js, target=target, timeout=timeout)
        return (True, answer.get("value")) if answer["ok"] else (False, answer.get("error"))

    def page_loads(self, since_seq=0, **match):
        return [r["data"] for r in self.platform.reports()
                if r["seq"] > since_seq and r["data"].get("type") == "globals"
                and all(r["data"].get(k) == v for k, v in match.items())]

    def check_no_secrets_logged(self):
        for p in self._programs:
            found = SECRET_TEXT.search(p.stderr())
            self.assertIsNone(found, "secret-looking text on stderr: %r" % (found and found.group(0)))


def wait_line(program, line, timeout=20):
    return program.wait_output("^" + re.escape(line) + "$", timeout=timeout)


def quiet_for(seconds, fn):
    """Watches `fn()` for `seconds` and returns its last value (for 'nothing happens' checks)."""
    deadline = time.monotonic() + seconds
    value = fn()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        value = fn()
        if value:
            return value
    return value
