"""The main window's permission policy with real WebKit permission requests: location and user
media are granted on the panel's host and denied elsewhere; other kinds are always denied.
shell_media_probe is the shell with WebKit's mock capture devices on (the machine has no camera or
microphone); everything else is the shipped start-up."""

import harness

PROBE = """
var out = {};
out.media = await navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(
    function (s) { s.getTracks().forEach(function (t) { t.stop(); }); return "granted"; },
    function (e) { return e.name; });
out.location = await new Promise(function (resolve) {
  navigator.geolocation.getCurrentPosition(function () { resolve("position"); },
      function (e) { resolve(e.code === e.PERMISSION_DENIED ? "denied" : "allowed-but-" + e.code); },
      {timeout: 5000});
});
out.notification = await Notification.requestPermission();
return out;
"""

GRANTED = {"media": "granted", "location": "allowed", "notification": "denied"}
DENIED = {"media": "NotAllowedError", "location": "denied", "notification": "denied"}


def summary(answer):
    """Location is "allowed" when the request got past the policy (no position source here)."""
    got = dict(answer)
    if got["location"] == "position" or got["location"].startswith("allowed-but-"):
        got["location"] = "allowed"
    return got


class PermissionTest(harness.TestCase):
    def probe(self, target):
        answer = self.platform.run_in_page(PROBE, target=target, timeout=40)
        self.assertTrue(answer["ok"], answer)
        return summary(answer["value"])

    def test_granted_on_the_panel_host_only(self):
        self.platform.set_scenario(script_name=["remote"])
        self.platform.set_scenario(path="/app/pelarinth/deeper", script_name=["remote"])
        # Scenarios are kept by path: one path per host.
        self.platform.set_scenario(path="/sibling", host="zept.velmo.ir", script_name=["remote"])
        self.platform.set_scenario(path="/foreign", host="evil.example", script_name=["remote"])
        self.start(harness.binary("VELMO_BIN_SHELL_MEDIA_PROBE"),
                   extra_env={"VELMO_SHARED_SIGNIN": "0"})
        self.platform.wait_report(type="remote-ready", timeout=30)
        self.assertEqual(self.probe("standalone=1"), GRANTED)
        # A further window on the same page's host has no policy: WebKit's default denies.
        opened = self.platform.run_in_page(
            "return await window.__HOST__.core.invoke('velmo_open_window', {url: %r})"
            % "https://app.velmo.ir/app/pelarinth/deeper?t=second;", target="standalone=1")
        self.assertTrue(opened["ok"], opened)
        self.platform.wait_report(type="remote-ready", href=lambda h: h and "t=second;" in h,
                                  timeout=30)
        self.assertEqual(self.probe("t=second;")["location"], "denied")
        current = "standalone=1"
        for address, expected in (("https://app.velmo.ir/app/pelarinth/deeper?t=deeper;", GRANTED),
                                  ("https://zept.velmo.ir/sibling?t=zept;", DENIED),
                                  ("https://evil.example/foreign?t=evil;", DENIED)):
            with self.subTest(address=address):
                tag = address.rsplit("?", 1)[1]
                self.platform.run_in_page("location.href = %r" % address, target=current)
                current = tag
                self.platform.wait_report(type="remote-ready", href=lambda h, t=tag: h and t in h,
                                          timeout=30)
                self.assertEqual(self.probe(tag), expected)


if __name__ == "__main__":
    harness.main()
