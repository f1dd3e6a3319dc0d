#!/usr/bin/env python3
"""The real game on a bare pseudo-terminal, fed bytes no keyboard sends.

Escape sequences cut short, broken UTF-8, NUL bytes and control codes arrive
in bursts with pauses of every length between them. The game must take each
as keys or drop it, and go on: it never ends by itself, and afterwards it
still ends cleanly on SIGTERM.

    pty_bytes_e2e.py --game PATH [unittest arguments]
"""

import os
import random
import signal
import unittest

from pty_game import PtyGame, run_tests

GAME = ""

# Bytes that would end the game on purpose or stop it: Ctrl-C, Ctrl-\,
# Ctrl-Z (the terminal turns them into signals) and Q (quit, at the menu).
LEFT_OUT = b"\x03\x1c\x1aqQ"
# Bytes that start or break sequences and characters, weighted up.
TRICKY = [0x1B, 0x5B, 0x4F, 0x9B, 0xFF, 0xFE, 0xC3, 0xE2, 0x80, 0x00, 0x04, 0x7F, 0x0D]


# What xterm-256color's terminfo sends to show the cursor.
CURSOR_SHOWN = b"\x1b[?25h"


class Game(PtyGame):
    """The game on a pty of 80 x 25, with no RETURN on its PATH."""

    def __init__(self):
        # No sound card: ALSA finds no configuration there.
        variables = dict(TERM="xterm-256color", ALSA_CONFIG_PATH="/nonexistent/vt-no-card.conf")
        super().__init__(GAME, [], variables, 25, 10)


class BrokenBytes(unittest.TestCase):
    def start_at_menu(self):
        game = Game()
        self.addCleanup(game.close)
        game.wait_for(b"Press Something")
        game.drain(0.2)
        os.write(game.fd, b" ")
        game.wait_for(b"SELECT ONE:")
        # The menu goes on rising after its last line is first drawn, and
        # empties the keyboard once it stands: a key counts from the moment
        # the cursor shows.
        game.wait_for(CURSOR_SHOWN, game.output.index(b"SELECT ONE:"))
        return game

    def test_bursts_of_broken_input_never_end_the_game(self):
        for seed in range(3):
            with self.subTest(seed=seed):
                rnd = random.Random(seed)
                game = self.start_at_menu()
                for burst in range(150):
                    data = bytes(rnd.choice(TRICKY) if rnd.random() < 0.6 else rnd.randrange(256)
                                 for _ in range(rnd.choice([1, 2, 3, 5, 8, 13])))
                    data = bytes(b for b in data if b not in LEFT_OUT)
                    os.write(game.fd, data)
                    game.drain(rnd.choice([0.0, 0.004, 0.03]))
                    self.assertFalse(game.ended(), "the game ended after burst %d, %r, with "
                                     "status %r" % (burst, data, game.status))
                os.kill(game.pid, signal.SIGTERM)
                self.assertEqual(game.end_status(), 128 + signal.SIGTERM)

    def test_a_sequence_cut_short_is_one_key_and_the_next_key_still_counts(self):
        game = self.start_at_menu()
        game.drain(0.3)
        for cut in (b"\x1b[", b"\x1b[1;", b"\x1bO", b"\x1b[?1;2"):
            os.write(game.fd, cut)
            game.drain(0.2)
            self.assertFalse(game.ended(), "the game ended after %r" % cut)
        # The menu still takes a selection: the instructions appear.
        os.write(game.fd, b"i")
        game.wait_for(b"PgUp")

    def test_ctrl_s_is_a_key_not_a_frozen_screen(self):
        game = self.start_at_menu()
        game.drain(0.3)
        os.write(game.fd, b"\x13")
        game.drain(0.3)
        os.write(game.fd, b"i")
        game.wait_for(b"PgUp")


if __name__ == "__main__":
    run_tests(globals())
