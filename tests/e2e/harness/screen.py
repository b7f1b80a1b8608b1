"""The display: screenshots, pixels and top-level windows (X11 tools under Xvfb)."""

import os
import re
import subprocess

from .env import artifacts_dir

# The first `convert` on PATH may be a stand-in: use ImageMagick's own.
CONVERT = "/usr/bin/convert"


def screenshot(name="screen.png", directory=None):
    """Saves the whole screen as PNG; returns the path."""
    path = os.path.join(directory or artifacts_dir(), name)
    xwd = subprocess.Popen(["xwd", "-root", "-silent"], stdout=subprocess.PIPE)
    try:
        subprocess.run([CONVERT, "xwd:-", path], stdin=xwd.stdout, check=True, timeout=30)
    finally:
        xwd.stdout.close()
        xwd.wait(30)
    return path


def pixel(png, x, y):
    """The colour at (x, y) of a PNG as an (r, g, b) tuple."""
    out = subprocess.run([CONVERT, png, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                         check=True, stdout=subprocess.PIPE, timeout=30).stdout.decode()
    m = re.match(r"gray\((\d+)\)", out)  # convert names grey-only images this way
    if m:
        return (int(m.group(1)),) * 3
    m = re.search(r"\((\d+),(\d+),(\d+)", out)
    if not m:
        raise ValueError("no colour in %r" % out)
    return tuple(int(v) for v in m.groups())


def _run(*argv):
    return subprocess.run(list(argv), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=10).stdout.decode(errors="replace")


def window_info(window_id):
    """id, title, x, y (absolute), width, height and viewable of one window."""
    out = _run("xwininfo", "-id", window_id)

    def num(label):
        m = re.search(r"%s:\s+(-?\d+)" % label, out)
        return int(m.group(1)) if m else 0

    m = re.search(r'xwininfo: Window id: \S+ "(.*)"', out)
    return {"id": window_id, "title": m.group(1) if m else None,
            "x": num("Absolute upper-left X"), "y": num("Absolute upper-left Y"),
            "width": num("Width"), "height": num("Height"),
            "viewable": "IsViewable" in out}


def windows(viewable_only=True):
    """The top-level client windows (the window manager's client list when one runs, else the
    root's children), as window_info() dicts."""
    ids = re.findall(r"0x[0-9a-f]+", _run("xprop", "-root", "_NET_CLIENT_LIST").split("#")[-1])
    if not ids:
        ids = re.findall(r"^\s+(0x[0-9a-f]+)", _run("xwininfo", "-root", "-children"), re.M)
    found = [window_info(i) for i in ids]
    return [w for w in found if w["viewable"] or not viewable_only]


def window_state(window_id):
    """The EWMH state atoms of a window (with a window manager): for example
    {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"}."""
    out = _run("xprop", "-id", window_id, "_NET_WM_STATE")
    return set(re.findall(r"_NET_WM_STATE_\w+", out))
