"""The platform's sign-in API, enough for the desktop apps' shared sign-in: tickets, client
sessions, token refresh, sign-out everywhere and the browser hand-off page.

State (reset by /__control/reset): accounts by id, each with its live refresh and access tokens;
one-use tickets. Tokens use only characters the shared record allows.

POST /__control/signin shapes it:
  {"account": {"user_id": "u1", "refresh_token": R, "access_token": A}}  adds tokens to an account
  {} (or anything else)                                                 only reads
and answers {"accounts": {id: {"refresh": [...], "access": [...]}}, "tickets": {ticket: id},
"logouts": [{"user_id", "everywhere"}], "sessions": [{"user_id", "next"}]}.
"""

import secrets
import urllib.parse

from core import Response


def register(platform):
    state = platform.state.setdefault("signin", {})

    def clear(_p=None):
        state.clear()
        state.update({"accounts": {}, "tickets": {}, "logouts": [], "sessions": []})

    clear()
    platform.on_reset(clear)

    def account(user_id):
        return state["accounts"].setdefault(user_id, {"refresh": [], "access": []})

    def owner(kind, token):
        for user_id, acct in state["accounts"].items():
            if token in acct[kind]:
                return user_id
        return None

    def issue(user_id):
        acct = account(user_id)
        access, refresh = "acc-" + secrets.token_urlsafe(18), "ref-" + secrets.token_urlsafe(24)
        acct["access"].append(access)
        acct["refresh"].append(refresh)
        return access, refresh

    def body_string(req, key):
        data = req.json()
        value = data.get(key) if isinstance(data, dict) else None
        return value if isinstance(value, str) else None

    @platform.route("/api/sso/ticket", methods=["POST"], hosts="platform")
    def ticket(p, req):
        auth = req.headers.get("Authorization") or ""
        with p.lock:
            user_id = owner("access", auth[7:]) if auth.startswith("Bearer ") else None
            if user_id is None:
                return Response.json({"error": "unauthorized"}, 401)
            t = "tkt-" + secrets.token_urlsafe(24)
            state["tickets"][t] = user_id
        return Response.json({"ticket": t})

    @platform.route("/api/sso/client-session", methods=["POST"], hosts="platform")
    def client_session(p, req):
        t = body_string(req, "ticket")
        with p.lock:
            user_id = state["tickets"].pop(t, None) if t else None
            if user_id is None:
                return Response.json({"error": "bad ticket"}, 401)
            access, refresh = issue(user_id)
        return Response.json({"user": {"id": user_id}, "token": access, "refreshToken": refresh})

    @platform.route("/api/auth/refresh", methods=["POST"], hosts="platform")
    def refresh(p, req):
        r = body_string(req, "refreshToken")
        with p.lock:
            user_id = owner("refresh", r) if r else None
            if user_id is None:
                return Response.json({"error": "unauthorized"}, 401)
            account(user_id)["refresh"].remove(r)  # refresh tokens rotate
            access, new_refresh = issue(user_id)
        return Response.json({"token": access, "refreshToken": new_refresh})

    @platform.route("/api/auth/logout", methods=["POST"], hosts="platform")
    def logout(p, req):
        data = req.json() if isinstance(req.json(), dict) else {}
        r = data.get("refreshToken")
        with p.lock:
            user_id = owner("refresh", r) if isinstance(r, str) else None
            if user_id is not None:
                if data.get("everywhere") is True:
                    state["accounts"][user_id] = {"refresh": [], "access": []}
                else:
                    account(user_id)["refresh"].remove(r)
            state["logouts"].append({"user_id": user_id, "everywhere": data.get("everywhere")})
        return Response.json({"ok": True})

    @platform.route("/api/sso/session", methods=["GET"], hosts="platform")
    def session(p, req):
        t, nxt = req.arg("ticket"), req.arg("next", "/")
        if not nxt.startswith("/") or nxt.startswith("//"):
            nxt = "/"
        with p.lock:
            user_id = state["tickets"].pop(t, None) if t else None
            state["sessions"].append({"user_id": user_id, "next": nxt})
        if user_id is None:
            return Response.json({"error": "bad ticket"}, 401)
        cookie = "velmo_session=%s; Path=/; Secure; HttpOnly; SameSite=Lax" % (
            urllib.parse.quote(user_id))
        return Response(302, "", headers=[("Location", nxt), ("Set-Cookie", cookie)])

    @platform.control("signin")
    def control(p, req):
        data = req.json()
        with p.lock:
            if isinstance(data, dict) and isinstance(data.get("account"), dict):
                a = data["account"]
                acct = account(str(a["user_id"]))
                if a.get("refresh_token"):
                    acct["refresh"].append(str(a["refresh_token"]))
                if a.get("access_token"):
                    acct["access"].append(str(a["access_token"]))
            return Response.json({k: state[k] for k in ("accounts", "tickets", "logouts",
                                                          "sessions")})
