"""X helpers of the test harness for the sandbox's Xvfb and window manager: screenshots,
screen colours, and windows found by title with their geometry and _NET_WM_STATE.
Use them through tolvo_harness."""

import collections
import re
import subprocess
import time
from pathlib import Path


def _run(argv, timeout=30.0):
    return subprocess.run(list(map(str, argv)), capture_output=True, text=True, timeout=timeout)




def screenshot(path):
    """Writes a PNG of the whole screen to path."""
    _run(["import", "-window", "root", str(path)], timeout=30).check_returncode()
    return Path(path)


def screen_pixel(x, y):
    """The (red, green, blue) colour of the screen at x, y (0..255 each)."""
    out = _run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"]).stdout
    match = re.search(r"#([0-9A-Fa-f]{6})", out)
    if not match:
        raise RuntimeError(f"no pixel in import's answer: {out!r}")
    value = int(match.group(1), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


def xdotool(*args, timeout=10.0):
    """Runs xdotool with args; returns its standard output."""
    return _run(["xdotool", *args], timeout=timeout).stdout


def find_windows(title):
    """Ids of the visible windows whose title matches the regular expression `title`."""
    out = _run(["xdotool", "search", "--onlyvisible", "--name", title]).stdout
    return [int(w) for w in out.split()]


def wait_window(title, timeout=20.0):
    """The id of the first visible window whose title matches `title`."""
    deadline = time.monotonic() + timeout
    while True:
        found = find_windows(title)
        if found:
            return found[0]
        if time.monotonic() >= deadline:
            raise TimeoutError(f"no visible window titled {title!r} within {timeout}s")
        time.sleep(0.1)


def window_title(wid):
    return _run(["xdotool", "getwindowname", str(wid)]).stdout.rstrip("\n")


Geometry = collections.namedtuple("Geometry", "x y width height")


def window_geometry(wid):
    """The window's position on the screen and its inner size."""
    out = _run(["xwininfo", "-id", str(wid)]).stdout
    field = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))
    return Geometry(
        field("Absolute upper-left X"),
        field("Absolute upper-left Y"),
        field("Width"),
        field("Height"),
    )


def window_property(wid, name):
    """xprop's text for property `name` of the window ('' where it is not set)."""
    out = _run(["xprop", "-id", str(wid), name]).stdout.strip()
    return "" if "not found" in out or "no such atom" in out else out


def window_state(wid):
    """The atoms of the window's _NET_WM_STATE, e.g. {'_NET_WM_STATE_FULLSCREEN'}."""
    return set(re.findall(r"_NET_WM_STATE_\w+", window_property(wid, "_NET_WM_STATE")))


def is_maximized(wid):
    state = window_state(wid)
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state


def is_fullscreen(wid):
    return "_NET_WM_STATE_FULLSCREEN" in window_state(wid)


def active_window():
    out = _run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out else None
