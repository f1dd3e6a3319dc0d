#!/usr/bin/env python3
"""The game in rxvt-unicode and kitty (Debian's), each under an X server of
the test's own (Xvfb), read from the terminal's pixels: the cursor shows on
the game's black cells, and the player's cursor (an underline set before
the game, in the theme's colour or one of the player's) is the same after it.

    terminals_e2e.py --game PATH [unittest arguments]

The displays come from VT_X_DISPLAYS ("280-299"), else :30 to :39. Exit
status 77 when Xvfb, xdotool, xwd or xwininfo is missing; a test is skipped
when its terminal is.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from window_e2e import Image, save_png
from xterm_harness import WAIT_SECONDS, TerminalSession, XServer

GAME = ""
TOOLS = ("Xvfb", "xdotool", "xwd", "xwininfo")
# The game's 40 x 25 screen in the middle of the terminal's 80 x 30.
TOP, LEFT = (30 - 25) // 2, (80 - 40) // 2
PROMPT_COLUMN = 15  # where the cursor stands after the prompts below
# The main menu: "SELECT ONE:" with its S in light green (entry 83 of the
# 256-colour table, as the terminal's palette has it), the cursor after it.
MENU_S, MENU_CURSOR = (19, 15), (19, 27)
BLACK = 0x000000
# A cursor colour of the player's own, set before the game.
PLAYER_CURSOR = "#c03080"


def light_green(pixel):
    red, green, blue = pixel >> 16, (pixel >> 8) & 0xFF, pixel & 0xFF
    return green > 0xC0 and red < 0xA0 and blue < 0xA0

SESSION = """{before}printf 'PROMPT BEFORE> '
touch "$STATE/before"
while [ ! -e "$STATE/go" ]; do sleep 0.02; done
PATH=/nonexistent {game} --terminal --mute
printf '\\033[H\\033[2JPROMPT AFTER>  '
touch "$STATE/after"
while [ ! -e "$STATE/end" ]; do sleep 0.02; done
"""


class Terminal(TerminalSession):
    """A terminal of 80 x 30 on server running the session; its cells are
    found from its window's size (no border, no padding)."""

    def __init__(self, server, command, name, before="", env=None):
        self.server = server
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="vt-%s-" % name)
        path = os.path.join(self.dir, "session.sh")
        with open(path, "w") as f:
            f.write("#!/bin/sh\nSTATE=%s\n%s" % (self.dir, SESSION.format(before=before,
                                                                          game=GAME)))
        os.chmod(path, 0o755)
        variables = dict(server.env, LC_ALL="C.UTF-8", **(env or {}))
        for unset in ("COLORTERM", "ESCDELAY", "TMUX", "TERM"):
            variables.pop(unset, None)
        self.proc = subprocess.Popen(command + [path], env=variables, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window, self.width, self.height = self.wait(self.find_window, "the window")
        server.run("xdotool", "mousemove", "--sync", "200", "200")
        # Without a window manager nothing tells the terminal it has the
        # focus, and rxvt-unicode draws an unfocused window's cursor as a box.
        # kitty may put its window up anew and keep the focus on another of
        # its own: a few tries, then the cursor read once it holds will do.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            found = self.find_window()
            if found:
                self.window, self.width, self.height = found
            server.run("xdotool", "windowfocus", "--sync", self.window)
            focus = server.run("xdotool", "getwindowfocus").stdout.strip()
            if focus.isdigit() and int(focus) == int(self.window, 16):
                break
            time.sleep(0.1)

    def find_window(self):
        tree = self.server.run("xwininfo", "-root", "-children").stdout
        for line in tree.splitlines():
            words = line.split()
            if words and words[0].startswith("0x") and self.name in line.lower():
                size = words[-2].split("+")[0] if "x" in words[-2] else ""
                width, _, height = size.partition("x")
                if width.isdigit() and height.isdigit() and int(width) > 100:
                    return words[0], int(width), int(height)
        return None

    def shot(self):
        for _ in range(50):
            result = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.server.env,
                                    capture_output=True)
            if result.returncode == 0:
                return Image(result.stdout)
            # kitty may put its window up anew as it starts: look again.
            time.sleep(0.1)
            found = self.find_window()
            if found:
                self.window, self.width, self.height = found
        raise AssertionError("no picture of the %s window" % self.name)

    def cell(self, image, row, col):
        # From the picture's own size: kitty may put up its window at another
        # size first.
        cell_w, cell_h = image.width // 80, image.height // 30
        x0, y0 = cell_w * col, cell_h * row
        return tuple(tuple(image.at(x0 + x, y0 + y) for x in range(cell_w))
                     for y in range(cell_h))

    def game_cell(self, image, row, col):
        return self.cell(image, TOP + row - 1, LEFT + col - 1)

    def wait(self, condition, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if self.proc.poll() is not None:
                raise AssertionError("%s ended while waiting for %s" % (self.name, what))
            if time.monotonic() > deadline:
                failure = os.path.join(tempfile.gettempdir(), "%s_e2e_failure.png" % self.name)
                if getattr(self, "window", None):
                    save_png(self.shot(), failure)
                raise AssertionError("timed out waiting for %s (%s)" % (what, failure))
            time.sleep(0.05)

    def keys_until(self, key, done, what):
        """Types key again and again until done() holds: a key typed while
        the game draws is dropped, as the game means it to be."""
        deadline = time.monotonic() + WAIT_SECONDS
        while not done():
            if time.monotonic() > deadline:
                self.wait(lambda: False, what, 0)
            self.server.run("xdotool", "key", key)
            settle = time.monotonic() + 1.0
            while time.monotonic() < settle and not done():
                time.sleep(0.05)
        return done()


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer("VT_X_DISPLAYS")
        self.addCleanup(self.server.close)

    def start(self, *args, **kwargs):
        terminal = Terminal(self.server, *args, **kwargs)
        self.addCleanup(terminal.close)
        terminal.wait(lambda: terminal.exists("before"), "the first prompt")
        return terminal

    def prompt_cursor(self, terminal):
        """The cell after the prompt, once the cursor is drawn on it and
        stays as it is for a moment (the focus may come just after)."""
        seen = []

        def drawn():
            image = terminal.shot()
            cell = terminal.cell(image, 0, PROMPT_COLUMN)
            seen.append(cell if cell != terminal.cell(image, 0, 70) else None)
            steady = len(seen) >= 4 and seen[-4:].count(seen[-1]) == 4
            return seen[-1] if steady else None
        return terminal.wait(drawn, "the cursor after the prompt")

    def play(self, terminal, cursor_seen=True):
        """The prompt's cursor before, the menu's cursor on its black cell
        (where cursor_seen; a test of the terminal given where it is one),
        then the prompt's cursor after the game."""
        before = self.prompt_cursor(terminal)
        terminal.touch("go")

        def menu():
            image = terminal.shot()
            s = terminal.game_cell(image, *MENU_S)
            return image if any(light_green(p) for line in s for p in line) else None
        terminal.keys_until("space", menu, "the main menu")

        def cursor_shown():
            cell = terminal.game_cell(terminal.shot(), *MENU_CURSOR)
            return any(p != BLACK for line in cell for p in line)
        # The cursor blinks (the PC's): seen within a second or two.
        if callable(cursor_seen):
            self.assertTrue(cursor_seen(terminal), "the cursor on the menu's black cell")
        elif cursor_seen:
            terminal.wait(cursor_shown, "the cursor on the menu's black cell", 5)
        terminal.keys_until("q", lambda: terminal.exists("after"), "the game to end")
        after = self.prompt_cursor(terminal)
        self.assertEqual(after, before, "the cursor's shape")
        terminal.touch("end")


class Rxvt(TerminalTest):
    # Its default theme: black on white, the cursor in the text's black.
    COMMAND = ["urxvt", "-geometry", "80x30+0+0", "-fn", "9x15", "-b", "0", "+sb",
               "-xrm", "URxvt.cursorUnderline: true", "-xrm", "URxvt.cursorBlink: false", "-e"]

    def setUp(self):
        if shutil.which("urxvt") is None:
            self.skipTest("rxvt-unicode is not installed")
        super().setUp()

    def test_the_underline_comes_back(self):
        self.play(self.start(self.COMMAND, "urxvt"), cursor_seen=False)

    def test_the_cursor_shows_on_black_and_its_colour_comes_back(self):
        # rxvt-unicode answers no colour question, and nothing sets its cursor
        # colour back once changed; on its light theme its cursor is the text's
        # black. With the player's own cursor colour it is that colour.
        cases = {"the theme's cursor": [], "the player's cursor colour": ["-cr", PLAYER_CURSOR]}
        for name, colour in cases.items():
            with self.subTest(name):
                terminal = self.start(self.COMMAND[:-1] + colour + ["-e"], "urxvt")
                try:
                    before = self.prompt_cursor(terminal)
                    if colour:
                        self.assertIn(int(PLAYER_CURSOR[1:], 16),
                                      {p for line in before for p in line})
                    self.play(terminal, cursor_seen=self.underline_lit_on_black)
                finally:
                    # Gone before the next one: the tests find it by its name.
                    terminal.close()

    @staticmethod
    def underline_lit_on_black(terminal):
        """Whether the menu's cursor shows as an underline of one lit colour
        on its black cell, the cell after it black: rxvt blinks the cursor
        that the game shows, so it is looked for over several pictures."""
        lit = 0
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and lit < 3:
            image = terminal.shot()
            rows = terminal.game_cell(image, *MENU_CURSOR)
            after = terminal.game_cell(image, MENU_CURSOR[0], MENU_CURSOR[1] + 1)
            blank = all(p == BLACK for line in after for p in line)
            top = all(p == BLACK for line in rows[:-2] for p in line)
            bottom = {p for line in rows[-2:] for p in line}
            lit += blank and top and len(bottom) == 1 and BLACK not in bottom
            time.sleep(0.05)
        return lit >= 3


class Kitty(TerminalTest):
    def test_the_cursor_shows_on_black_and_the_underline_comes_back(self):
        if shutil.which("kitty") is None:
            self.skipTest("kitty is not installed")
        # kitty draws with OpenGL: Mesa's software renderer under Xvfb. The
        # player's underline is set by the shell before the game, as a prompt would.
        terminal = self.start(["kitty", "--config", "NONE", "-o", "window_padding_width=0",
                               "-o", "initial_window_width=80c", "-o", "initial_window_height=30c",
                               "-o", "remember_window_size=no", "-o", "cursor_blink_interval=0"],
                              "kitty", before="printf '\\033[4 q'\n",
                              env={"LIBGL_ALWAYS_SOFTWARE": "1"})
        self.play(terminal)


def main():
    global GAME
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    options, rest = parser.parse_known_args()
    GAME = os.path.abspath(options.game)
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("missing %s: the terminal tests are skipped" % ", ".join(missing))
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
