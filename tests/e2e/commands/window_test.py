"""The window commands in the real program: window control of the calling window, extra
panel windows, a second instance of the program, and the gate and ready checks, each called
from a driver page through the page API, observed on the X server and in the server's log."""

import os
import unittest

import tolvo_harness as th
from commands_env import (
    BUILTIN_PANEL,
    MAIN_TITLE,
    PANEL,
    PANEL_HOST,
    CommandCase,
    children,
    titled,
    wait_titled,
)

DOMAIN = th.settings.domain
PLATFORM_NAME_FA = os.environ.get("TOLVO_PLATFORM_NAME_FA", "تولوو")
SCREEN = (1920, 1080)


def geometry_is(wid, width, height):
    def check():
        g = th.window_geometry(wid)
        return g if (g.width, g.height) == (width, height) else None

    return check


def centred(g, slack=30):
    """The window's middle is the screen's (the frame's decorations allowed for); a window
    taller than the screen starts at its top."""
    dx = abs(g.x + g.width / 2 - SCREEN[0] / 2)
    if g.height >= SCREEN[1]:
        return dx <= slack and g.y <= slack
    return dx <= slack and abs(g.y + g.height / 2 - SCREEN[1] / 2) <= slack


def centred_at(wid, width, height):
    """The geometry once the window has that size and is centred: the window manager may
    apply the size and the move as two steps."""
    def check():
        g = geometry_is(wid, width, height)()
        return g if g and centred(g) else None

    return check


def frame_geometry(wid):
    """The window's frame on the screen: its inner geometry with the window manager's
    decorations (_NET_FRAME_EXTENTS: left, right, top, bottom) around it."""
    g = th.window_geometry(wid)
    extents = th.window_property(wid, "_NET_FRAME_EXTENTS").partition("=")[2]
    left, right, top, bottom = (int(n) for n in extents.split(","))
    return th.Geometry(g.x - left, g.y - top, g.width + left + right, g.height + top + bottom)


def child_programs(pid):
    """The children of process `pid` that run the program's own executable."""
    program = os.path.realpath(th.settings.binary)

    def runs_program(child):
        try:
            return os.readlink(f"/proc/{child}/exe") == program
        except OSError:
            return False

    return [child for child, _ in children(pid) if runs_program(child)]


class WindowCase(CommandCase):
    def window(self, title):
        return wait_titled(self.pid, title)

    def open_window(self, page, tag, label, title=None, **sizes):
        """Opens an extra window on a panel-host page tagged `tag` and answers its load."""
        args = {"url": f"{PANEL}/extra?w={tag}", "label": label, **sizes}
        if title is not None:
            args["title"] = title
        self.assertEqual(page.invoke("tolvo_open_window", args), (True, None), tag)
        return self.env.load_at(f"w={tag}")


class WindowCtl(WindowCase):
    def test_size_clamps_centres_and_leaves_full_screen_and_maximised(self):
        main = self.start()
        page = self.open_window(main, "ctl", "tolvo-battle-ctl", title="Ctl window")
        wid = self.window("Ctl window")

        self.assertIsNone(
            page.ok("tolvo_window_ctl", {"op": "size", "width": 100, "height": 10000})
        )
        g = th.wait_until(centred_at(wid, 320, 4320), what="320 x 4320, centred")

        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "fullscreen"}))
        th.wait_until(lambda: th.is_fullscreen(wid), what="full screen")
        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "size"}))
        g = th.wait_until(centred_at(wid, 1280, 800), what="1280 x 800, centred")
        self.assertFalse(th.is_fullscreen(wid))

        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "maximize"}))
        th.wait_until(lambda: th.is_maximized(wid), what="maximised")
        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "size", "width": 700, "height": 500}))
        g = th.wait_until(centred_at(wid, 700, 500), what="700 x 500, centred")
        self.assertFalse(th.is_maximized(wid))

        # Decorations come and go; the main window raises again with "front".
        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "frameless"}))
        self.assertIsNone(page.ok("tolvo_window_ctl", {"op": "framed"}))
        self.assertIsNone(main.ok("tolvo_window_ctl", {"op": "front"}))
        main_wid = self.window(MAIN_TITLE)
        th.wait_until(lambda: th.active_window() == main_wid, what="main window in front")

        for op in ["Size", " size", "size ", "", "FULLSCREEN", "minimize"]:
            with self.subTest(op=op):
                self.assertEqual(
                    page.invoke("tolvo_window_ctl", {"op": op, "width": 400}),
                    (False, "tolvo_window_ctl: unknown op"),
                )
        self.assertEqual(th.window_geometry(wid)[2:], (700, 500), "unknown ops change nothing")

        # The answer goes with the window's page; the window going is what shows.
        page.send("invoke", name="tolvo_window_ctl", args={"op": "close"})
        th.wait_until(lambda: not titled(self.pid, "Ctl window"), what="window closed")
        self.assertEqual(main.invoke("tolvo_app_ready"), (True, None), "the program runs on")

    def test_size_below_the_main_windows_minimum_centres_the_size_it_gets(self):
        main = self.start()
        wid = self.window(MAIN_TITLE)
        th.wait_until(lambda: th.is_maximized(wid), what="main window maximised")
        # The command raises 100 to its least width, 320; the main window's minimum is 480.
        self.assertIsNone(main.ok("tolvo_window_ctl", {"op": "size", "width": 100, "height": 500}))
        g = th.wait_until(centred_at(wid, 480, 500), what="480 x 500, centred")
        self.assertFalse(th.is_maximized(wid))
        # Across, the frame's middle is the screen's to a few pixels (down, the title bar
        # shifts it: centring places the frame's corner for the inner size).
        f = frame_geometry(wid)
        self.assertLessEqual(abs(f.x + f.width / 2 - SCREEN[0] / 2), 3, f)


class OpenWindow(WindowCase):
    def test_labels_raising_and_sizes(self):
        main = self.start(f"{PANEL}/app/ormelith?from=argument")
        self.assertEqual(main.first["panelUrl"], f"{PANEL}/app/ormelith?from=argument")

        # Two words, a blank and "!!": the words joined. No title: the platform's name.
        words = self.open_window(main, "words", "tolvo battle!!")
        self.assertEqual(
            (words.first["panelUrl"], words.first["bootLang"], words.first["bridge"]),
            (BUILTIN_PANEL, None, True),
            "extra windows get the built-in panel address and the bridge, no boot language",
        )
        wid_words = self.window(PLATFORM_NAME_FA)
        self.assertEqual(th.window_geometry(wid_words)[2:], (1280, 800))
        self.assertFalse(th.is_maximized(wid_words))

        # The default label, a small window, an empty title.
        self.open_window(main, "game", " !!", title="", width=200, height=200)
        self.open_window(main, "long", "b" * 60, title="Long")
        wid_long = self.window("Long")
        self.open_window(main, "battle", "tolvo-battle-x", title="Battle")
        game = self.window("")
        th.wait_until(geometry_is(game, 480, 360), what="480 x 360")

        # The same cleaned label raises the window it names and loads nothing.
        raised = [
            ("tolvobattle", wid_words),
            ("", game),
            (None, game),
            ("%%%", game),
            ("b" * 48 + "cc", wid_long),
            ("main", self.window(MAIN_TITLE)),
        ]
        for label, wid in raised:
            with self.subTest(label=label):
                th.xdotool("windowactivate", "--sync", str(self.window("Battle")))
                args = {"url": f"{PANEL}/elsewhere?raise={label}", "title": "Not used"}
                if label is not None:
                    args["label"] = label
                self.assertEqual(main.invoke("tolvo_open_window", args), (True, None))
                th.wait_until(lambda: th.active_window() == wid, what=f"{label} in front")
        main.do("state")
        self.assertEqual(
            self.env.requests(lambda r: r.path == "/elsewhere"), [], "no raised window navigated"
        )
        self.assertEqual(titled(self.pid, "Not used"), [])
        # 47 letters are another label than 48.
        self.open_window(main, "short", "b" * 47, title="Shorter")

    def test_refused_addresses(self):
        main = self.start()
        cases = [
            (f"http://{PANEL_HOST}/extra", "tolvo_open_window: foreign host refused"),
            ("https://other.example/extra", "tolvo_open_window: foreign host refused"),
            (f"https://sub.{PANEL_HOST}/extra", "tolvo_open_window: foreign host refused"),
            (f"https://sub.{DOMAIN}/extra", "tolvo_open_window: foreign host refused"),
            ("not an address", "tolvo_open_window: bad address"),
            ("", "tolvo_open_window: bad address"),
        ]
        for url, text in cases:
            with self.subTest(url=url):
                self.assertEqual(
                    main.invoke("tolvo_open_window", {"url": url, "label": "tolvo-battle-r"}),
                    (False, text),
                )
        self.assertEqual(self.env.requests(lambda r: r.path == "/extra"), [])


class GateAndReady(WindowCase):
    def test_only_the_own_page_in_the_main_window_passes(self):
        main = self.start()
        gates = ["tolvo_gate_open", "tolvo_gate_show"]
        for name in gates + ["tolvo_app_ready"]:
            self.assertEqual(main.invoke(name), (True, None), name)

        # Any path on the panel host.
        main.do("go", url=f"{PANEL}/some/other/path?q=1")
        main = self.env.load_at("/some/other/path")
        for name in gates + ["tolvo_app_ready"]:
            self.assertEqual(main.invoke(name), (True, None), name)

        # An extra window on the panel host is never the own page.
        extra = self.open_window(main, "gate", "tolvo-battle-gate", title="Gate window")
        for name in gates:
            self.assertEqual(extra.invoke(name), (False, "gate: not the application's own page"))
        self.assertEqual(
            extra.invoke("tolvo_app_ready"), (False, "ready: not the application's own page")
        )

        # The main window on another host of the platform.
        main.do("go", url=f"https://sub.{DOMAIN}/panel")
        main = self.env.load_at(f"sub.{DOMAIN}/panel")
        for name in gates:
            self.assertEqual(main.invoke(name), (False, "gate: not the application's own page"))
        self.assertEqual(
            main.invoke("tolvo_app_ready"), (False, "ready: not the application's own page")
        )


class OpenAppWindow(WindowCase):
    def test_starts_a_second_instance_on_the_address(self):
        main = self.start()
        program = self.program
        url = f"{PANEL}/app/ormelith?standalone=1&second=1"
        self.assertEqual(main.invoke("tolvo_open_app_window", {"url": url}), (True, None))
        second = self.env.load_at("second=1")
        self.assertEqual(second.first["panelUrl"], url, "its panel address is the argument")

        # Its window belongs to another process of the same program, a child of the first.
        children = th.wait_until(lambda: child_programs(program.pid), what="second instance")
        self.assertEqual(len(children), 1)
        (other,) = children
        wait_titled(other, MAIN_TITLE)

        # The calling window stays where it was.
        self.assertEqual(main.do("state")["href"], main.href)

        # Ended, it is reaped: no zombie stays behind.
        os.kill(other, 15)
        th.wait_until(lambda: not os.path.exists(f"/proc/{other}"), 20, what="second reaped")
        self.assertTrue(program.running())

    def test_refused_addresses(self):
        main = self.start()
        cases = [
            (f"http://{PANEL_HOST}/app/ormelith", "foreign host refused"),
            ("https://other.example/app/ormelith", "foreign host refused"),
            (f"https://sub.{PANEL_HOST}/app/ormelith", "foreign host refused"),
            ("not an address", "bad address"),
        ]
        for url, text in cases:
            with self.subTest(url=url):
                self.assertEqual(main.invoke("tolvo_open_app_window", {"url": url}), (False, text))
        main.do("state")
        self.assertEqual(child_programs(self.pid), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
