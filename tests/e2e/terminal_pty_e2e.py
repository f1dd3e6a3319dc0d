#!/usr/bin/env python3
"""The real game on a bare pseudo-terminal, read byte for byte: the colours
it sends a direct-colour terminal, and the question it asks the terminal
about the cursor style, answered as a script says or not at all.

    terminal_pty_e2e.py --game PATH [unittest arguments]
"""

import os
import re
import time
import unittest

from pty_game import PtyGame, run_tests

GAME = ""
WAIT_SECONDS = 30

# The PC's 16 text colours as the window shows them.
PC_RGB = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
          (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
          (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
          (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
CURSOR_QUESTION = b"\x1bP$q q\x1b\\"
SGR = re.compile(rb"\x1b\[([0-9;:]*)m")
DECSCUSR = re.compile(rb"\x1b\[([0-9]) q")


class Game(PtyGame):
    """The game on a pty of 80 x 30, with no RETURN on its PATH."""

    def __init__(self, term, env=None, answer=None):
        # No sound card: ALSA finds no configuration there.
        variables = dict(TERM=term, ALSA_CONFIG_PATH="/nonexistent/vt-no-sound-card.conf")
        variables.update(env or {})
        super().__init__(GAME, ["--terminal"], variables, 30, WAIT_SECONDS)
        # What the terminal says when asked about the cursor, as it is asked.
        self.answer = answer
        self.answered = False

    def on_output(self):
        if self.answer is not None and not self.answered and CURSOR_QUESTION in self.output:
            os.write(self.fd, self.answer)
            self.answered = True

    def settle(self):
        """Waits until the game has written nothing for a quarter second."""
        end = time.monotonic() + WAIT_SECONDS
        while True:
            before = len(self.output)
            self.drain(0.25)
            if len(self.output) == before:
                return
            if time.monotonic() > end:
                raise AssertionError("the game never fell silent")

    def to_menu(self):
        """Brings the game from its title to the main menu: a key as the
        attract prompt shows (the title drops keys typed before it), again
        until the menu comes."""
        self.wait_for(b"Press Something")
        end = time.monotonic() + WAIT_SECONDS
        while b"SELECT ONE:" not in self.output:
            if time.monotonic() > end:
                raise AssertionError("the menu never came")
            self.send(b" ")
            self.drain(0.5)
        self.settle()


def colours_sent(data):
    """Every colour the bytes set: ("fg" or "bg", how: "rgb", "table" or
    "default", the value)."""
    found = []
    for match in SGR.finditer(data):
        params = match.group(1).decode().split(";") if match.group(1) else ["0"]
        i = 0
        while i < len(params):
            p = params[i]
            if ":" in p:  # 38:2::r:g:b or 38:2:r:g:b
                parts = p.split(":")
                if parts[0] in ("38", "48") and parts[1] == "2":
                    rgb = tuple(int(v) for v in parts[-3:])
                    found.append(("fg" if parts[0] == "38" else "bg", "rgb", rgb))
                else:
                    found.append(("?", "table", p))
            elif p in ("38", "48") and i + 1 < len(params):
                side = "fg" if p == "38" else "bg"
                if params[i + 1] == "2":
                    found.append((side, "rgb", tuple(int(v) for v in params[i + 2:i + 5])))
                    i += 4
                else:
                    found.append((side, "table", params[i + 2]))
                    i += 2
            elif p in ("39", "49"):
                found.append(("fg" if p == "39" else "bg", "default", None))
            elif p and (30 <= int(p) <= 37 or 90 <= int(p) <= 97):
                found.append(("fg", "table", p))
            elif p and (40 <= int(p) <= 47 or 100 <= int(p) <= 107):
                found.append(("bg", "table", p))
            i += 1
    return found


class DirectColor(unittest.TestCase):
    def skill_screen_bytes(self, term, env=None):
        game = Game(term, env)
        self.addCleanup(game.close)
        game.to_menu()
        game.send(b"a")
        game.wait_for(b"SELECT BY NUMBER AND RETURN")
        game.settle()
        return bytes(game.output)

    def assert_exact_pc_colours(self, data):
        sent = colours_sent(data)
        self.assertEqual([c for c in sent if c[1] == "table"], [],
                         "a colour sent as a table index")
        rgb = {(side, value) for side, how, value in sent if how == "rgb"}
        self.assertTrue(all(value in PC_RGB for _, value in rgb),
                        sorted(v for _, v in rgb if v not in PC_RGB))
        # The skill levels: swatches on backgrounds 1 to 4, their texts in
        # 9 to 12, the frame 15 on 1, the rest on black.
        for pc in (0, 1, 2, 3, 4):
            self.assertIn(("bg", PC_RGB[pc]), rgb, "background %d" % pc)
        for pc in (9, 10, 11, 12, 15):
            self.assertIn(("fg", PC_RGB[pc]), rgb, "foreground %d" % pc)

    def test_xterm_direct_gets_the_sixteen_pc_colours_exactly(self):
        data = self.skill_screen_bytes("xterm-direct")
        self.assertIn(b"\x1b[48:2::0:0:0m", data, "black as red, green and blue")
        self.assert_exact_pc_colours(data)

    def test_colorterm_truecolor_picks_the_direct_entry_of_the_family(self):
        for term in ("xterm-256color", "alacritty"):
            with self.subTest(term):
                self.assert_exact_pc_colours(
                    self.skill_screen_bytes(term, {"COLORTERM": "truecolor"}))

    def test_256_colours_stay_the_table_of_the_pc_palette(self):
        sent = colours_sent(self.skill_screen_bytes("xterm-256color"))
        self.assertEqual([c for c in sent if c[1] == "rgb"], [])
        self.assertIn(("bg", "table", "19"), sent)


class CursorStyle(unittest.TestCase):
    def play_and_quit(self, answer):
        """Starts the game, answering the cursor question with answer (or
        not at all), reaches the menu with its cursor shown, quits; returns
        the bytes of the run and the status."""
        game = Game("xterm-256color", answer=answer)
        self.addCleanup(game.close)
        game.to_menu()
        game.send(b"q")
        game.wait_for(b"HIT ANY KEY")
        game.settle()
        game.send(b" ")
        status = game.end_status()
        return bytes(game.output), status

    def test_the_style_the_terminal_reports_is_given_back_exactly(self):
        for style in range(7):
            with self.subTest(style=style):
                data, status = self.play_and_quit(b"\x1bP1$r%d q\x1b\\" % style)
                self.assertEqual(status, 0)
                self.assertEqual(data.count(CURSOR_QUESTION), 1)
                # The game's own blinking block while it plays, the user's at the end.
                shapes = DECSCUSR.findall(data)
                self.assertEqual(shapes[0], b"1", shapes)
                self.assertEqual(shapes[-1], b"%d" % style, shapes)

    def test_no_answer_or_an_unknown_question_keeps_the_terminals_default(self):
        for answer in (None, b"\x1bP0$r\x1b\\"):
            with self.subTest(answer=answer):
                data, status = self.play_and_quit(answer)
                self.assertEqual(status, 0)
                self.assertEqual(DECSCUSR.findall(data)[-1], b"0")

    def test_an_answer_that_comes_late_is_no_key(self):
        # At the menu, every byte of the answer would beep, and its "q" quit.
        game = Game("xterm-256color")
        self.addCleanup(game.close)
        game.to_menu()
        before = len(game.output)
        game.send(b"\x1bP1$r4 q\x1b\\")
        game.settle()
        self.assertNotIn(b"\a", game.output[before:], "a key of the answer beeped")
        self.assertFalse(game.ended())
        game.send(b"i")
        game.wait_for(b"PgUp")


if __name__ == "__main__":
    run_tests(globals())
