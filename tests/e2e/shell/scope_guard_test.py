"""The scope guard in the real shell's main window: its decision function over a table, and the
bounces it makes, with their limits, in a live window."""

import json
import os

import harness

HERE = os.path.dirname(os.path.realpath(__file__))
PAGES = os.path.join(HERE, "pages")
S = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18"
APP = "https://app.velmo.ir"

# (start, here, referrer) -> where the guard sends the window ("" = stay)
TABLE = [
    ((S, APP + "/", ""), S),
    ((S, APP, ""), S),
    ((S, APP + "/index.html", ""), S),
    ((S, APP + "/index.htm", ""), S),
    ((S, APP + "/home", ""), S),
    ((S, APP + "/home/", ""), ""),
    ((S, APP + "/Home", ""), ""),
    ((S, APP + "/index.php", ""), ""),
    ((S, APP + "/app/pelarinth", ""), ""),
    ((S, APP + "/app/pelarinth/deep/er?x=1", ""), ""),
    ((S, APP + "/app/pelarinthx", ""), ""),
    ((S, APP + "/app/other", ""), ""),
    ((S, APP + "/app/other", APP + "/"), S),
    ((S, APP + "/app/other", APP + "/home?x=1"), S),
    ((S, APP + "/app/other", APP + "/app/pelarinth"), ""),
    ((S, APP + "/app/other", "https://zept.velmo.ir/"), ""),
    ((S, APP + "/app/other", "not a url"), ""),
    ((S, APP + "/?auth=1&next=/x", ""), ""),
    ((S, APP + "/?next", ""), ""),
    ((S, APP + "/?a=1&redirect=", ""), ""),
    ((S, APP + "/?share=1", ""), ""),
    ((S, APP + "/?velmo_sso=1", ""), ""),
    ((S, APP + "/?signin", ""), ""),
    ((S, APP + "/?login=1", ""), ""),
    ((S, APP + "/?ticket=t", ""), ""),
    ((S, APP + "/app/other?ticket=t", APP + "/"), ""),
    ((S, APP + "/?Auth=1", ""), S),
    ((S, APP + "/#auth", ""), S),
    ((S, "https://zept.velmo.ir/", ""), ""),
    ((S, "http://app.velmo.ir/", ""), ""),
    ((S, APP + ":8443/", ""), ""),
    ((S, APP + ":443/", ""), S),
    (("https://app.velmo.ir/app/browser?x=1", APP + "/", ""), ""),
    (("https://app.velmo.ir/app/browser/sub", APP + "/", ""), ""),
    (("https://app.velmo.ir/foo", APP + "/", ""), ""),
    (("https://app.velmo.ir/app/", APP + "/", ""), ""),
    (("https://app.velmo.ir/app//x", APP + "/", ""), ""),
    (("not a url", APP + "/", ""), ""),
    ((S, "garbage", ""), ""),
    (("HTTPS://APP.VELMO.IR/app/pelarinth", APP + "/", ""), APP + "/app/pelarinth"),
    (("https://app.velmo.ir/app/a%20b/c", APP + "/app/a%20b/x", ""), ""),
]


class ScopeGuardTest(harness.TestCase):
    def run_plan(self, plan):
        self.platform.set_scenario(script="var PLAN = %s;\n" % json.dumps(plan),
                                   script_file=os.path.join(PAGES, "scope_panel.js"))
        for path in ("/", "/home", "/index.html", "/app/other"):
            self.platform.set_scenario(path=path, script_file=os.path.join(PAGES, "scope_stayed.js"))
        self.start(harness.binary("VELMO_PELARINTH"), extra_env={"VELMO_SHARED_SIGNIN": "0"})

    def panel_visits(self):
        return [r["data"] for r in self.platform.reports() if r["data"].get("type") == "panel"]

    def test_decision_table(self):
        self.platform.set_scenario(script="var CASES = %s;\n" % json.dumps([c for c, _ in TABLE]),
                                   script_file=os.path.join(PAGES, "scope_table.js"))
        self.start(harness.binary("VELMO_PELARINTH"), extra_env={"VELMO_SHARED_SIGNIN": "0"})
        answers = self.platform.wait_report(type="scope-table")["data"]["answers"]
        for (case, expected), got in zip(TABLE, answers):
            with self.subTest(case=case):
                self.assertEqual(got, expected)

    def test_launcher_sends_back_three_times_then_the_launcher_stays(self):
        self.run_plan([{"go": "/"}, {"go": "/home"}, {"go": "/index.html"}, {"go": "/"}])
        stayed = self.platform.wait_report(type="stayed")["data"]
        self.assertEqual(stayed["href"], APP + "/")
        self.assertEqual(json.loads(stayed["bounce"])["n"], 3)
        visits = self.panel_visits()
        self.assertEqual([v["visits"] for v in visits], [1, 2, 3, 4])
        self.assertEqual([v["href"] for v in visits], [S] * 4)
        self.assertEqual([json.loads(v["bounce"])["n"] if v["bounce"] else 0 for v in visits],
                         [0, 1, 2, 3])

    def test_a_record_older_than_fifteen_seconds_starts_the_count_again(self):
        # 3 bounces 16 s ago count for nothing; 2.9 a second ago counts as 2, so one more bounce
        # is allowed and the next is refused. The guard writes {"n", "t"} in that order.
        self.run_plan([{"old_record": {"n": 3, "age": 16000}, "go": "/"},
                       {"old_record": {"n": 2.9, "age": 1000}, "go": "/"}, {"go": "/"}])
        stayed = self.platform.wait_report(type="stayed")["data"]
        self.assertEqual(stayed["href"], APP + "/")
        self.assertRegex(stayed["bounce"], r'^\{"n":3,"t":\d+\}$')
        visits = self.panel_visits()
        self.assertEqual([v["visits"] for v in visits], [1, 2, 3])
        self.assertRegex(visits[1]["bounce"], r'^\{"n":1,"t":\d+\}$')

    def test_sign_in_pages_stay(self):
        self.run_plan([{"go": "/?auth=1&next=/x"}])
        self.assertEqual(self.platform.wait_report(type="stayed")["data"]["href"],
                         APP + "/?auth=1&next=/x")
        self.assertEqual(len(self.panel_visits()), 1)

    def test_a_page_reached_from_the_launcher_goes_back(self):
        # /?next=... stays (a sign-in page); it then opens /app/other, whose referrer is the
        # launcher entry, so /app/other goes back to the panel. Reached from the panel, it stays.
        self.run_plan([{"go": "/?next=1&go=/app/other"}, {"go": "/app/other"}])
        stayed = self.platform.wait_report(type="stayed", href=APP + "/app/other")["data"]
        self.assertEqual(stayed["referrer"], S)
        self.assertEqual([v["visits"] for v in self.panel_visits()], [1, 2])
        self.assertEqual(
            [r["data"]["href"] for r in self.platform.reports() if r["data"].get("type") == "stayed"],
            [APP + "/?next=1&go=/app/other", APP + "/app/other"])

    def test_frames_are_never_redirected(self):
        self.run_plan([{"frame": "/"}])
        stayed = self.platform.wait_report(type="stayed")["data"]
        self.assertEqual((stayed["href"], stayed["top"]), (APP + "/", False))
        self.assertEqual(len(self.panel_visits()), 1)

    def test_an_unreadable_record_counts_through_the_address(self):
        self.run_plan([{"bad_record": "{not json", "go": "/"}, {"go": "/?vxb=1"}, {"go": "/?vxb=2"}])
        stayed = self.platform.wait_report(type="stayed")["data"]
        self.assertEqual(stayed["href"], APP + "/?vxb=2")
        self.assertEqual([v["href"] for v in self.panel_visits()], [S, S + "&vxb=1", S + "&vxb=2"])
        self.assertEqual(stayed["bounce"], "{not json")


if __name__ == "__main__":
    harness.main()
