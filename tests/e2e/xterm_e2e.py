#!/usr/bin/env python3
"""The game in a real xterm under Xvfb, read from the xterm's pixels.

Colors: with TERM=xterm-direct, and with xterm-256color and
COLORTERM=truecolor, the cells of the skill level screen are the PC's
colours to the last bit. CursorShape: the prompt's cursor after the game
looks as it did before, for xterm's default cursor and for -uc (underline).

    xterm_e2e.py --game PATH [--shots DIR] [unittest arguments]

Exit status 77 when Xvfb, xterm, xdotool, xwd or xwininfo is missing.
"""

import argparse
import os
import sys
import tempfile
import time
import unittest

import xterm_harness
from xterm_harness import WAIT_SECONDS, XServer, XTerm

GAME = ""
SHOTS = None

PC_RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
# The game's 40 x 25 screen in the middle of the xterm's 80 x 30.
TOP, LEFT = (30 - 25) // 2, (80 - 40) // 2
PROMPT_COLUMN = 15  # where the cursor stands after the prompts below

# The shell the player has: a prompt, the game, the prompt again at the same
# place. The test steps it on with files in $STATE.
SESSION = """printf 'PROMPT BEFORE> '
touch "$STATE/before"
while [ ! -e "$STATE/go" ]; do sleep 0.02; done
{env}PATH=/nonexistent {game} --terminal --mute
printf '\\033[H\\033[2JPROMPT AFTER>  '
touch "$STATE/after"
while [ ! -e "$STATE/end" ]; do sleep 0.02; done
"""


class XtermTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.addCleanup(self.server.close)

    def xterm(self, options=(), term="xterm-256color", env=None):
        # Set in the session itself: xterm clears COLORTERM for what it runs.
        prefix = "".join("%s=%s " % item for item in sorted((env or {}).items()))
        xterm = XTerm(self.server, SESSION.format(game=GAME, env=prefix), options, term)
        self.addCleanup(xterm.close)
        xterm.wait(lambda: xterm.exists("before"), "the first prompt")
        return xterm

    def game_cell(self, xterm, image, row, col):
        return xterm.cell(image, TOP + row - 1, LEFT + col - 1)

    def keys_until(self, xterm, key, done, what):
        """Types key again and again until done() holds: a key typed while
        the game draws or sounds is dropped, as the game means it to be."""
        deadline = time.monotonic() + WAIT_SECONDS
        while not done():
            if time.monotonic() > deadline:
                failure = os.path.join(tempfile.gettempdir(), "xterm_e2e_failure.png")
                xterm_harness.save_png(xterm.shot(), failure)
                raise AssertionError("timed out waiting for %s (the xterm: %s)" % (what, failure))
            xterm.key(key)
            settle = time.monotonic() + 1.0
            while time.monotonic() < settle and not done():
                time.sleep(0.05)


class Colors(XtermTest):
    def skill_screen(self, xterm):
        """Brings the game to the skill level screen and returns its picture."""
        xterm.touch("go")

        def swatch_blue():
            image = xterm.shot()
            cell = self.game_cell(xterm, image, 4, 12)
            return image if all(p == PC_RGB[1] for line in cell for p in line) else None
        # "a" at the title is any key, at the main menu the skill screen.
        self.keys_until(xterm, "a", swatch_blue, "the skill level screen")
        return xterm.wait(swatch_blue, "the skill level screen")

    def assert_pc_colours(self, xterm, image):
        def only(row, col, pc):
            cell = self.game_cell(xterm, image, row, col)
            colours = {p for line in cell for p in line}
            self.assertEqual(colours, {PC_RGB[pc]}, "row %d, column %d" % (row, col))

        def glyph(row, col, fg, bg):
            cell = self.game_cell(xterm, image, row, col)
            colours = {p for line in cell for p in line}
            self.assertEqual(colours, {PC_RGB[fg], PC_RGB[bg]}, "row %d, column %d" % (row, col))
        # The skill levels as the screen's table gives them: swatches 15 on
        # J, texts J + 8 on 0; the frame and its title 15 on 1; black around.
        for level in range(1, 5):
            only(5 * level - 1, 12, level)
            glyph(5 * level, 13, 15, level)
            glyph(5 * level - 1, 16, level + 8, 0)
        only(2, 3, 1)
        glyph(1, 7, 15, 1)
        only(3, 20, 0)
        glyph(24, 8, 15, 1)

    def test_xterm_direct_shows_the_pc_colours_exactly(self):
        xterm = self.xterm(term="xterm-direct")
        image = self.skill_screen(xterm)
        xterm.save(image, SHOTS, "xterm_direct_skill_levels.png")
        self.assert_pc_colours(xterm, image)

    def test_colorterm_truecolor_shows_the_pc_colours_exactly(self):
        xterm = self.xterm(term="xterm-256color", env={"COLORTERM": "truecolor"})
        image = self.skill_screen(xterm)
        xterm.save(image, SHOTS, "xterm_truecolor_skill_levels.png")
        self.assert_pc_colours(xterm, image)


class CursorShape(XtermTest):
    def prompt_cursor(self, xterm):
        """The cell after the prompt, once the cursor is drawn on it."""
        def drawn():
            image = xterm.shot()
            cell = xterm.cell(image, 0, PROMPT_COLUMN)
            blank = xterm.cell(image, 0, 70)
            return (image, cell) if cell != blank else None
        return xterm.wait(drawn, "the cursor after the prompt")

    def assert_cursor_kept(self, options, name):
        xterm = self.xterm(options)
        before_image, before = self.prompt_cursor(xterm)
        xterm.save(before_image, SHOTS, "xterm_%s_before.png" % name)
        xterm.touch("go")
        # Any key leaves the title, Q quits at the menu, any key leaves the
        # final score; the game then ends, as no RETURN is found.
        self.keys_until(xterm, "q", lambda: xterm.exists("after"), "the game to end")
        after_image, after = self.prompt_cursor(xterm)
        xterm.save(after_image, SHOTS, "xterm_%s_after.png" % name)
        self.assertEqual(after, before, "the cursor's shape")
        # A blinking cursor would be gone from some of these: xterm blinks
        # it about every 0.6 s.
        for _ in range(6):
            time.sleep(0.25)
            self.assertEqual(xterm.cell(xterm.shot(), 0, PROMPT_COLUMN), before,
                             "the cursor blinks now")
        xterm.touch("end")

    def test_the_default_steady_block_comes_back(self):
        self.assert_cursor_kept((), "default")

    def test_an_underline_cursor_comes_back(self):
        self.assert_cursor_kept(("-uc",), "underline")


def main():
    global GAME, SHOTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", help="folder for PNG captures of the xterm")
    options, rest = parser.parse_known_args()
    GAME = os.path.abspath(options.game)
    SHOTS = options.shots and os.path.abspath(options.shots)
    missing = xterm_harness.missing_tools()
    if missing:
        print("missing %s: the xterm tests are skipped" % ", ".join(missing))
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
