"""The display: screenshots, pixels and top-level windows (X11 tools under Xvfb)."""

import ctypes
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


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(window_id):
    """Asks a top-level window to close as its close button would: the ICCCM WM_DELETE_WINDOW
    message, sent straight to the window (no window manager needed)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display %r" % os.environ.get("DISPLAY"))
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window_id, 16) if isinstance(window_id, str) else window_id
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed for window %s" % window_id)
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)
