#!/usr/bin/env python3
"""The whole game in a real terminal: the executable runs in tmux.

A player's session from the title to the hand-over, and the faults a
terminal brings (signals, suspension, resizing, pastes, a missing RETURN, no
usable terminal). The game has no switch that fixes or shows its code: the
games here are played by reading the screen, as a player would.

    game_e2e.py --game PATH [unittest arguments]
"""

import argparse
import itertools
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import tmux_pane
from board_geometry import (LABEL_COLUMN, board_column, board_last_column, clue_column,
                            code_length, first_label_row, guess_label_column, guess_row,
                            guesses_allowed, header_row, hint_row, last_letter, letter_count,
                            level_color, range_label_row, results_label_column,
                            skill_label_row, slot_column, title_row, top_bar_row)
from tmux_pane import PALETTE_256, WAIT_SECONDS

GAME = ""
MARK = "\u25a0"  # character 254, the empty-slot mark

# The instruction text, line by line (line 40 holds the empty-slot mark).
HELP_LINES = [
    '  IN THIS GAME, THE COMPUTER GENERATES ',
    'A RANDOM LETTER CODE, AND YOU TRY TO   ',
    'GUESS IT.  YOU GET CLUES TO HELP YOU   ',
    'ALONG. IF YOU GUESS A LETTER CORRECTLY,',
    "THE COMPUTER PRINTS AN 'R'.  IF THAT   ",
    'LETTER IS ALSO IN THE CORRECT POSITION,',
    "THE COMPUTER PRINTS A 'C'. FOR EXAMPLE,",
    "IF THE CODE IS 'B F E D' AND YOU GUESS ",
    "'A F D C', THE COMPUTER WOULD PRINT OUT",
    "'C R'--THE 'C' BECAUSE THE 'F' IS A    ",
    'CORRECT LETTER IN ITS CORRECT POSITION,',
    "AND THE 'R' BECAUSE THE 'D' IS RIGHT,  ",
    'BUT IN THE INCORRECT POSITION.         ',
    '  THERE ARE FOUR SKILL LEVELS. THE CODE',
    'LENGTH, THE RANGE OF LETTERS USED, AND ',
    'YOUR NUMBER OF GUESSES ALL INCREASE AS ',
    'THE SKILL LEVEL INCREASES.  NO MATTER  ',
    "WHAT THE CODE'S LENGTH, IT WILL NEVER  ",
    'CONTAIN ANY DUPLICATE LETTERS.         ',
    '  TO PLAY, ADJUST THE SKILL LEVEL AS   ',
    "DESIRED, THEN SELECT 'P' FROM THE MAIN ",
    'MENU.  THE PLAYING SCREEN WILL BE DIS- ',
    'PLAYED.  TO ENTER YOUR GUESS, POSITION ',
    'THE CURSOR WITH THE LEFT-RIGHT CURSOR  ',
    'KEYS AND HIT YOUR LETTER.  YOU CAN DEL-',
    'ETE ERRORS WITH THE SPACE BAR.  PRESS  ',
    'ENTER WHEN YOU ARE FINISHED.  SINCE THE',
    'CODE WILL CONTAIN ONLY CAPITAL LETTERS,',
    'ANY SMALL LETTERS YOU ENTER WILL BE    ',
    'AUTOMATICALLY CONVERTED.  NO NON-      ',
    'ALPHABETIC CHARACTERS ARE ALLOWED.     ',
    '  THE RANGE OF LETTERS USED IN THE CODE',
    'SHOWS ON THE SCREEN, BUT IF YOU WISH,  ',
    'YOU MAY ENTER NO LETTER OR A LETTER    ',
    'OUTSIDE THAT RANGE.  IN FACT, IT IS    ',
    'OFTEN HELPFUL TO ENTER WRONG LETTERS   ',
    'ON PURPOSE IN ORDER TO ISOLATE CORRECT ',
    "ONES. FOR EXAMPLE, IF YOU GUESS 'A B D'",
    "AND THE RESULT IS 'C C', YOU MIGHT THEN",
    "ENTER 'A B X' OR 'A B " + MARK + "' TO SEE IF 'A' ",
    "AND 'B' WERE THE CORRECT LETTERS.      ",
    "  THAT'S THE ONLY HINT YOU GET.  THE   ",
    'REST IS A MATTER OF LOGIC AND PRACTICE.',
    'GOOD LUCK PLAYING VEXILAR TIRVEN!      ',
]

LEVEL_NAMES = {1: " ONE      ", 2: " TWO      ", 3: " THREE    ", 4: " FOUR     "}
END_MESSAGES = ("YOU GOT IT!!", "SORRY, IT WAS: ", "THE ANSWER WAS: ")


def color(pc):
    return PALETTE_256[pc]


def clues(code, guess):
    """The clue counts (C, R) of a guess: right letter in its place, right
    letter elsewhere; a code letter earns one clue at most."""
    exact = sum(1 for g, c in zip(guess, code) if g == c)
    elsewhere = sum(1 for c in set(code) if c in guess) - exact
    return exact, elsewhere


def game_text_shown(pane):
    """Whether any text of the game's screens is in the pane."""
    texts = ("VEXILAR", "Press Something", "SELECT ONE", "give up", "HIT ANY KEY", "SKILL")
    return any(text in line for line in pane.lines() for text in texts)


def speaker_module():
    """The speaker module beside the game; None where the build has none."""
    path = os.path.join(os.path.dirname(GAME), "vexilar-tirven-speaker.so")
    return path if os.path.exists(path) else None


def sound_built():
    """Whether the game was built with its speaker module (ALSA)."""
    return speaker_module() is not None


# Libraries the terminal edition and its speaker never map: SDL, the X and
# Wayland client libraries, sound servers' and codecs' libraries.
NOT_FOR_THE_TERMINAL = re.compile(
    r"lib(SDL|X11|X[a-z]+|xcb|wayland|decor|xkbcommon|GL|EGL|pulse|pipewire|jack|FLAC|vorbis"
    r"|ogg|opus|mpg123|mp3lame|sndfile|samplerate|freetype|fontconfig)[-.0-9_a-z]*\.so")


def shared_libraries(pid):
    """The shared libraries the process maps now."""
    with open("/proc/%d/maps" % pid) as f:
        return sorted({line.split()[-1] for line in f if ".so" in line.rsplit("/", 1)[-1]})


def ldd(path):
    """The libraries the dynamic linker would load for the file."""
    listed = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in listed.splitlines() if line.strip()]


def alsa_config(test, device):
    """Variables for an ALSA configuration of the test's own whose default
    device is device, in a folder of its own that goes with the test: the
    machine's own cards and sound server stay out of the test. The folder
    and the variables."""
    folder = tempfile.mkdtemp(prefix="vt-alsa-")
    test.addCleanup(shutil.rmtree, folder, True)
    path = os.path.join(folder, "alsa.conf")
    with open(path, "w") as f:
        f.write("pcm.!default %s\n" % device.replace("FOLDER", folder))
    return folder, {"ALSA_CONFIG_PATH": path}


class Game(tmux_pane.Pane):
    """The game in a pane, read as a player reads the screen."""

    def __init__(self, **kwargs):
        super().__init__(GAME, marker="GAME ENDED", **kwargs)

    def cursor_at(self, row, col):
        return self.cursor() == self.at(row, col) + (True,)

    def title_shown(self):
        lines = self.lines()
        return (self.text_at(6, 12, 17, lines) == "*    VEXILAR    *"
                and self.text_at(7, 12, 17, lines) == "*    TIRVEN     *")

    def wait_title(self):
        self.wait(self.title_shown, "the title box")

    def wait_attract(self):
        self.wait(lambda: self.text_at(23, 12, 17) == " Press Something ", "the attract prompt")

    def menu_shown(self):
        return self.text_at(19, 15, 11) == "SELECT ONE:" and self.cursor_at(19, 27)

    def wait_menu(self):
        self.wait(self.menu_shown, "the main menu waiting")
        self.wait_key_wait()

    def through_attract(self):
        self.wait_attract()
        self.send("Space")
        self.wait_menu()

    def board_shown(self, level):
        return self.text_at(hint_row(level), 8, 26) == "Press <ESC> if you give up"

    def wait_entry(self, level, number, slot=0):
        """Waits for guess entry on guess row `number`, the cursor on `slot`."""
        row = guess_row(level, number)
        self.wait(lambda: self.cursor_at(row, slot_column(level, slot)),
                  "guess entry at row %d, slot %d" % (row, slot))
        self.wait_key_wait()

    def end_message(self, level):
        text = self.text_at(skill_label_row(level), 10, 22).rstrip()
        return text if text.startswith(END_MESSAGES) else None

    def type_letters(self, level, number, letters, first_slot=0):
        """Types letters into guess row `number` from `first_slot` on; each
        shows in its slot and the cursor moves on to the next."""
        row = guess_row(level, number)
        slot = first_slot
        for letter in letters:
            typed, slot = slot_column(level, slot), (slot + 1) % code_length(level)
            self.send(letter)
            self.wait(lambda: self.text_at(row, typed, 1) == letter.upper()
                      and self.cursor_at(row, slot_column(level, slot)),
                      "the letter %r in its slot" % letter)
            self.wait_key_wait()

    def enter_guess(self, level, number, letters):
        """Types a guess on guess row `number` and submits it; returns the
        end message when the game ended with it, else None."""
        self.type_letters(level, number, letters)
        self.send("Enter")
        if number == guesses_allowed(level):
            return self.wait_end(level)
        self.wait(lambda: self.end_message(level)
                  or self.cursor_at(guess_row(level, number + 1), slot_column(level, 0)),
                  "the next guess or the end of the game")
        message = self.end_message(level)
        if message:
            return self.wait_end(level)
        self.wait_key_wait()
        return None

    def wait_end(self, level):
        message = self.wait(lambda: self.end_message(level), "the end message")
        self.wait(lambda: self.text_at(range_label_row(level), 10, 13) == "(HIT ANY KEY)",
                  "the key line")
        # The low tone is silence without an audio device: the wait for a key
        # starts after it.
        self.wait_key_wait(fallback_quiet=1.4)
        return message

    def clue_row(self, level, number, cells=None):
        """The clue string shown on guess row `number`, and its cells."""
        cells = cells or self.cells()
        row = guess_row(level, number)
        shown = [self.cell(cells, row, clue_column(0) + i) for i in range(2 * code_length(level))]
        return "".join(c.ch for c in shown), shown

    def guess_shown(self, level, number, lines=None):
        row = guess_row(level, number)
        return "".join(self.text_at(row, slot_column(level, p), 1, lines)
                       for p in range(code_length(level)))


class GameTest(tmux_pane.PaneTest):
    pane_class = Game

    def assert_restored(self, pane):
        super().assert_restored(pane)
        self.assertFalse(game_text_shown(pane), "the game's screen is still shown")

    def expect_bells(self, pane, count):
        pane.wait(lambda: pane.bells() >= count, "%d bells" % count)
        self.assertEqual(pane.bells(), count)

    def assert_cell(self, pane, cells, row, col, ch, fg, bg):
        cell = pane.cell(cells, row, col)
        self.assertEqual((cell.ch, cell.fg, cell.bg), (ch, color(fg), color(bg)),
                         "row %d, column %d" % (row, col))

    def assert_menu(self, pane):
        lines = pane.lines()
        cells = pane.cells()
        self.assertEqual(pane.text_at(4, 6, 30, lines), "=" * 30)
        self.assertEqual(pane.text_at(5, 6, 24, lines), "      M A I N    M E N U")
        items = ["PLAY", "ADJUST SKILL LEVEL", "SEE YOUR SCORE", "INSTRUCTIONS", "QUIT"]
        for j, item in enumerate(items):
            row = 8 + 2 * j
            self.assertEqual(pane.text_at(row - 1, 12, 3, lines), "___")
            self.assertEqual(pane.row_text(row, lines).rstrip(),
                             " " * 11 + " %s   %s" % (item[0], item))
            self.assert_cell(pane, cells, row - 1, 13, "_", 4, 0)
            for col in (12, 13, 14):  # the key box: white on red
                self.assertEqual((pane.cell(cells, row, col).fg, pane.cell(cells, row, col).bg),
                                 (color(15), color(4)))
            self.assert_cell(pane, cells, row, 17, item[0], 11, 0)
        self.assertEqual(pane.text_at(18, 6, 30, lines), "=" * 30)
        self.assert_cell(pane, cells, 19, 15, "S", 10, 0)
        self.assertEqual(pane.text_at(20, 6, 30, lines), "=" * 30)
        for row in (1, 2, 3, 21, 22, 23, 24, 25):
            self.assertEqual(pane.row_text(row, lines).strip(), "", "row %d" % row)

    def assert_board(self, pane, level):
        """The play board of a skill level, as its geometry gives it."""
        lines = pane.lines()
        cells = pane.cells()
        left, right = board_column(level), board_last_column(level)
        title = title_row(level)
        self.assertEqual(pane.text_at(title, 8, 26, lines), "V-E-X-I-L-A-R  T-I-R-V-E-N")
        self.assert_cell(pane, cells, title, 8, "V", 11, 1)
        bar = [pane.cell(cells, top_bar_row(level), c) for c in range(left, right + 1)]
        self.assertTrue(all((c.ch, c.bg) == (" ", color(7)) for c in bar))
        header = header_row(level)
        self.assertEqual(pane.text_at(header, guess_label_column(level), 5, lines), "GUESS")
        self.assertEqual(pane.text_at(header, results_label_column(level), 7, lines), "RESULTS")
        allowed = guesses_allowed(level)
        for number in range(1, allowed + 1):
            row = guess_row(level, number)
            self.assertEqual(pane.text_at(row, left + 1, 2, lines), "%2d" % number)
            self.assertEqual(pane.text_at(row, 21, 2, lines), "%2d" % number)
            self.assertEqual(pane.guess_shown(level, number, lines), MARK * code_length(level))
            self.assertEqual(pane.clue_row(level, number, cells)[0],
                             (MARK + " ") * code_length(level))
            self.assert_cell(pane, cells, row, slot_column(level, 0), MARK, 7, 0)
            self.assert_cell(pane, cells, row, left, " ", 0, 7)
            self.assert_cell(pane, cells, row, right, " ", 0, 7)
        for row in (guess_row(level, 0), guess_row(level, allowed + 1)):  # the spacer rows
            self.assertEqual(pane.text_at(row, left, right - left + 1, lines).strip(), "")
        skill_row = skill_label_row(level)
        self.assertEqual(pane.text_at(skill_row, LABEL_COLUMN, 24, lines),
                         "SKILL LEVEL..." + LEVEL_NAMES[level])
        self.assertEqual(pane.text_at(range_label_row(level), LABEL_COLUMN, 24, lines),
                         "LETTER RANGE.. A THRU %s " % last_letter(level))
        self.assert_cell(pane, cells, skill_row, 24, LEVEL_NAMES[level][1], level_color(level), 0)
        self.assert_cell(pane, cells, skill_row, LABEL_COLUMN, "S", 0, 7)
        # Outside the board the screen is red, column 1 and column 40 empty.
        for row in range(1, 26):
            self.assert_cell(pane, cells, row, 1, " ", 11, 4)
            self.assert_cell(pane, cells, row, 40, " ", 11, 4)

    def assert_clues_shown(self, pane, level, rows, code=None):
        """Every clue row shown: C pieces before R pieces, in their colours,
        and, with the code known, the counts it gives."""
        cells = pane.cells()
        for number, guess in enumerate(rows, 1):
            text, shown = pane.clue_row(level, number, cells)
            exact, elsewhere = text.count("C"), text.count("R")
            self.assertEqual(text, ("C " * exact + "R " * elsewhere).ljust(2 * code_length(level)),
                             "clues of guess %d" % number)
            for cell in shown:
                if cell.ch != " ":
                    self.assertEqual((cell.fg, cell.bg),
                                     (color(10 if cell.ch == "C" else 12), color(0)))
            if code:
                self.assertEqual((exact, elsewhere), clues(code, guess),
                                 "guess %d, %s against %s" % (number, guess, code))

    def play_to_win(self, pane, level):
        """Plays one game by the clues: every guess agrees with all clues so
        far. Returns (won, guesses and their clues)."""
        letters = "ABCDEFGHIJKLMNOP"[:letter_count(level)]
        candidates = ["".join(p) for p in itertools.permutations(letters, code_length(level))]
        played = []
        for number in range(1, guesses_allowed(level) + 1):
            guess = candidates[0]
            message = pane.enter_guess(level, number, guess)
            text = pane.clue_row(level, number)[0]
            shown = (text.count("C"), text.count("R"))
            played.append((guess, shown))
            if message:
                return message == "YOU GOT IT!!", played
            candidates = [c for c in candidates if clues(c, guess) == shown]
            self.assertTrue(candidates, "no code agrees with the clues %r" % played)
        self.fail("the game did not end after the last guess")

    def assert_score(self, pane, final, played, won):
        """The score table: counts right-aligned, played ending in column 20,
        won in column 29; the totals only in the final form."""
        lines = pane.lines()
        cells = pane.cells()
        heading_row, first = (3, 9) if final else (5, 11)
        title = " FINAL SCORE " if final else " CURRENT SCORE "
        self.assertEqual(pane.text_at(heading_row, 13 if final else 12, len(title), lines), title)
        self.assert_cell(pane, cells, heading_row, 14 if final else 13, title[1], 0, 6)
        for q in range(1, 5):
            expected = " %d %9s%9s" % (q, " %d" % played[q], " %d" % won[q])
            self.assertEqual(pane.text_at(first + 2 * (q - 1), 9, 21, lines), expected)
            self.assertEqual(pane.cell(cells, first + 2 * (q - 1), 20).fg, color(11))
        if final:
            self.assertEqual(pane.text_at(17, 7, 25, lines), "-" * 25)
            self.assertEqual(pane.text_at(18, 7, 23, lines), "TOTALS:%7s%9s"
                             % (" %d" % sum(played.values()), " %d" % sum(won.values())))
        else:
            self.assertEqual(pane.row_text(18, lines).strip(), "")
        self.assertEqual(pane.text_at(22 if final else 21, 13, 13, lines), " HIT ANY KEY ")

    def assert_page(self, pane, top):
        lines = pane.lines()
        for k in range(8):
            number = top + k
            expected = HELP_LINES[number - 1] if number <= 44 else " " * 39
            self.assertEqual(pane.text_at(5 + 2 * k, 1, 39, lines), expected,
                             "line %d on row %d" % (number, 5 + 2 * k))

    def page_shown(self, pane, top):
        lines = pane.lines()
        return all(pane.text_at(5 + 2 * k, 1, 39, lines)
                   == (HELP_LINES[top + k - 1] if top + k <= 44 else " " * 39)
                   for k in range(8))


class Session(GameTest):
    def test_a_session_from_the_title_to_the_hand_over(self):
        pane = self.start()
        played = {q: 0 for q in range(1, 5)}
        won = dict(played)
        bells = 0

        # The title: a key during its pause is lost, so the attract runs.
        pane.wait_title()
        lines = pane.lines()
        self.assertEqual(pane.text_at(2, 12, 17, lines), "*" * 17)
        self.assertEqual(pane.text_at(11, 12, 17, lines), "*" * 17)
        self.assertEqual(len(pane.row_text(15, lines).strip()), 28)
        self.assertEqual(len(pane.row_text(16, lines).strip()), 19)
        cells = pane.cells()
        self.assert_cell(pane, cells, 6, 17, "V", 0, 3)
        self.assert_cell(pane, cells, 2, 12, "*", 14, 0)
        pane.send("q")
        pane.wait_attract()
        cells = pane.cells()
        self.assert_cell(pane, cells, 23, 13, "P", 1, 15)
        # The gap sweeps the star rows: seen at more than one place.
        gaps = set()

        def gap_seen():
            row = pane.text_at(2, 12, 17)
            if "   " in row and row.replace(" ", "") == "*" * 14:
                gaps.add(row.index("   "))
            return len(gaps) >= 2
        pane.wait(gap_seen, "the gap moving along the stars")
        pane.send("NPage")  # an extended key ends it as well
        pane.wait_menu()
        self.assert_menu(pane)
        self.assertEqual(pane.bells(), 0)

        # A wrong key at the menu: its echo and one bell.
        pane.send("x")
        bells += 1
        self.expect_bells(pane, bells)
        pane.wait(lambda: pane.text_at(19, 27, 1) == "x", "the echo")
        pane.wait_menu()

        # A game given up after three guesses: the code then shown checks
        # every clue row. No guess here can be the code (a letter twice, or
        # one outside A to J), and the first is typed in small letters.
        pane.send("p")
        pane.wait(lambda: pane.board_shown(1), "the board")
        pane.wait_entry(1, 1)
        self.assert_board(pane, 1)
        guesses = ["ABZ", "CDC", "JIJ"]
        typed = ["abz", "CDC", "JIJ"]
        for number, letters in enumerate(typed, 1):
            self.assertIsNone(pane.enter_guess(1, number, letters))
        pane.type_letters(1, 4, "E")
        # Ctrl-J is a control key like the others, not Enter: a bell, and the
        # guess stays open.
        pane.send("C-j")
        bells += 1
        self.expect_bells(pane, bells)
        pane.wait_key_wait()
        self.assertTrue(pane.cursor_at(guess_row(1, 4), slot_column(1, 1)))
        pane.send("Escape")
        message = pane.wait_end(1)
        self.assertTrue(message.startswith("THE ANSWER WAS: "), message)
        code = message[len("THE ANSWER WAS: "):]
        self.assertEqual(len(code), 3)
        self.assertEqual(len(set(code)), 3)
        self.assertTrue(all("A" <= c <= "J" for c in code), code)
        self.assertEqual([pane.guess_shown(1, n) for n in (1, 2, 3)], guesses)
        self.assert_clues_shown(pane, 1, guesses, code)
        # The abandoned guess keeps its letter and gets no clues.
        self.assertEqual(pane.guess_shown(1, 4), "E" + MARK * 2)
        self.assertEqual(pane.clue_row(1, 4)[0], (MARK + " ") * 3)
        self.assertEqual(pane.text_at(first_label_row(1), LABEL_COLUMN, 24), "_" * 24)
        played[1] += 1
        self.assertEqual(pane.bells(), bells)  # the low tone rings no bell
        pane.send("m")
        pane.wait_menu()

        pane.send("S")
        pane.wait(lambda: pane.text_at(21, 13, 13) == " HIT ANY KEY ", "the current score")
        pane.wait_key_wait()
        self.assert_score(pane, False, played, won)
        pane.send("Up")
        pane.wait_menu()

        # The skill level: the pointer at level 1, Down to 2, a wrong key
        # beeps, Enter keeps level 2.
        pane.send("a")
        pointer = lambda level: pane.text_at(5 * level, 8, 3) == "==>"
        pane.wait(lambda: pointer(1), "the pointer at level 1")
        pane.wait_key_wait()
        lines = pane.lines()
        self.assertEqual(pane.text_at(1, 3, 35, lines), "    VEXILAR TIRVEN SKILL LEVELS    ")
        self.assertEqual(pane.text_at(10, 12, 20, lines), " 2  # of Guesses: 10")
        self.assertEqual(pane.text_at(24, 3, 35, lines), "    SELECT BY NUMBER AND RETURN    ")
        cells = pane.cells()
        for level in range(1, 5):
            self.assert_cell(pane, cells, 5 * level - 1, 12, " ", 15, level)
            self.assert_cell(pane, cells, 5 * level, 16, "#", level_color(level), 0)
        pane.send("Down")
        pane.wait(lambda: pointer(2) and not pointer(1), "the pointer at level 2")
        pane.wait_key_wait()
        pane.send("9")
        bells += 1
        self.expect_bells(pane, bells)
        pane.wait_key_wait()
        self.assertTrue(pointer(2))
        pane.send("Enter")
        pane.wait_menu()

        # A game at level 2, played by the clues until it is won.
        for attempt in range(3):
            pane.send("P")
            pane.wait(lambda: pane.board_shown(2), "the board")
            pane.wait_entry(2, 1)
            self.assert_board(pane, 2)
            victory, rows = self.play_to_win(pane, 2)
            played[2] += 1
            code = pane.end_message(2)[len("SORRY, IT WAS: "):] if not victory else rows[-1][0]
            self.assert_clues_shown(pane, 2, [guess for guess, _ in rows], code)
            if victory:
                won[2] += 1
                bells += 2
                self.expect_bells(pane, bells)
            pane.send("Escape")
            pane.wait_menu()
            if victory:
                break
        self.assertEqual(won[2], 1, "the solver lost three games in a row")

        # The instructions, page by page; line 40 holds the empty-slot mark.
        pane.send("i")
        pane.wait(lambda: self.page_shown(pane, 1), "the first page")
        pane.wait_key_wait()
        lines = pane.lines()
        self.assertEqual(pane.text_at(2, 1, 39, lines), "    VEXILAR   TIRVEN   INSTRUCTIONS    ")
        self.assertEqual(pane.text_at(22, 1, 39, lines), "     PgUp, PgDn page through text.     ")
        self.assertEqual(pane.text_at(23, 1, 39, lines), "       <ESC> returns to the menu.      ")
        cells = pane.cells()
        self.assert_cell(pane, cells, 2, 5, "V", 0, 2)
        self.assert_cell(pane, cells, 5, 3, "I", 14, 0)
        pane.send("PPage")  # nothing before the first page
        bells += 1
        self.expect_bells(pane, bells)
        for top in (9, 17, 25, 33, 41):
            pane.wait_key_wait()
            pane.send("NPage")
            pane.wait(lambda: self.page_shown(pane, top), "the page from line %d" % top)
            if top == 33:
                cells = pane.cells()
                self.assert_cell(pane, cells, 19, 23, MARK, 14, 0)
        pane.wait_key_wait()
        self.assert_page(pane, 41)
        pane.send("NPage")  # nothing after the sixth
        bells += 1
        self.expect_bells(pane, bells)
        pane.wait_key_wait()
        self.assert_page(pane, 41)
        pane.send("Home")
        pane.wait(lambda: self.page_shown(pane, 1), "the first page again")
        pane.wait_key_wait()
        pane.send("Escape")
        pane.wait_menu()

        # Quit: the final score with its totals, then the hand-over.
        pane.send("q")
        pane.wait(lambda: pane.text_at(22, 13, 13) == " HIT ANY KEY ", "the final score")
        pane.wait_key_wait()
        self.assert_score(pane, True, played, won)
        pane.send("Enter")
        self.assertEqual(pane.wait_ended(), 5)  # RETURN's own status
        self.assertEqual(pane.read("stty_return"), pane.read("stty_before"))
        pane.wait(lambda: "RETURN STARTED" in pane.lines(), "RETURN's text")
        self.assert_restored(pane)
        self.assertTrue(pane.program_gone())
        self.assertEqual(pane.bells(), bells)


class Levels(GameTest):
    def test_each_level_chosen_by_digit_or_arrow_gives_its_board(self):
        pane = self.start()
        pane.through_attract()
        pointer = lambda level: pane.text_at(5 * level, 8, 3) == "==>"
        # From level 1: the digit 4, Up to 3; the digit 1; Up wraps to 4;
        # the digit 2. Each chosen level plays a game given up at once.
        moves = [(["4"], 4), (["Up"], 3), (["1", "Up"], 4), (["2"], 2)]
        level = 1
        for keys, wanted in moves:
            pane.send("A")
            pane.wait(lambda: pointer(level), "the pointer at level %d" % level)
            pane.wait_key_wait()
            for key in keys:
                pane.send(key)
                level = (level - 2) % 4 + 1 if key == "Up" else int(key)
                pane.wait(lambda: pointer(level) and sum(map(pointer, range(1, 5))) == 1,
                          "the pointer at level %d" % level)
                pane.wait_key_wait()
            self.assertEqual(level, wanted)
            pane.send("Enter")
            pane.wait_menu()
            pane.send("P")
            pane.wait(lambda: pane.board_shown(level), "the board of level %d" % level)
            pane.wait_entry(level, 1)
            self.assert_board(pane, level)
            pane.send("Escape")
            message = pane.wait_end(level)
            self.assertTrue(message.startswith("THE ANSWER WAS: "), message)
            self.assertEqual(len(message), 16 + code_length(level))
            pane.send("x")
            pane.wait_menu()
        self.assertEqual(pane.bells(), 0)


# Screens a fault can meet, and how to get there from the start.
SCREENS = ["title", "attract", "menu", "game", "skill", "score", "instructions", "end"]


def reach(pane, screen):
    """Brings the game to a screen, waiting there for a key."""
    pane.wait_title()
    if screen == "title":
        return
    pane.wait_attract()
    if screen == "attract":
        return
    pane.send("Space")
    pane.wait_menu()
    if screen == "menu":
        return
    key, shown = {
        "game": ("P", lambda: pane.board_shown(1)),
        "end": ("P", lambda: pane.board_shown(1)),
        "skill": ("A", lambda: pane.text_at(5, 8, 3) == "==>"),
        "score": ("S", lambda: pane.text_at(21, 13, 13) == " HIT ANY KEY "),
        "instructions": ("I", lambda: pane.text_at(5, 1, 39) == HELP_LINES[0]),
    }[screen]
    pane.send(key)
    pane.wait(shown, "the screen %s" % screen)
    if screen in ("game", "end"):
        pane.wait_entry(1, 1)
        pane.type_letters(1, 1, "AB")
    if screen == "end":
        pane.send("Escape")
        pane.wait_end(1)
    pane.wait_key_wait()


class SignalTest(GameTest):
    def end_everywhere(self, end, status):
        for screen in SCREENS:
            with self.subTest(screen=screen):
                pane = self.start()
                reach(pane, screen)
                end(pane)
                self.assertEqual(pane.wait_ended(), status)
                self.assert_restored(pane)
                self.assertTrue(pane.program_gone())


class Interrupt(SignalTest):
    def test_ctrl_c_in_every_screen(self):
        self.end_everywhere(lambda pane: pane.send("C-c"), 128 + signal.SIGINT)


class Terminate(SignalTest):
    def test_sigterm_in_every_screen(self):
        self.end_everywhere(lambda pane: os.kill(pane.program_pid(), signal.SIGTERM),
                            128 + signal.SIGTERM)


class Hangup(SignalTest):
    def test_sighup_in_every_screen(self):
        self.end_everywhere(lambda pane: os.kill(pane.program_pid(), signal.SIGHUP),
                            128 + signal.SIGHUP)


class CloseWindow(GameTest):
    def test_closing_the_window_ends_the_game(self):
        # The window's shell is told of the hang-up and passes it on to its
        # jobs, the game among them; nobody is left to read the status.
        for screen in ("attract", "game", "end"):
            with self.subTest(screen=screen):
                pane = self.start(job_control=True)
                reach(pane, screen)
                pane.program_pid()
                pane.tmux("kill-window", "-t", "vt")
                pane.wait(pane.program_gone, "the game to end")


class Suspend(GameTest):
    def test_ctrl_z_and_fg_in_a_game_and_at_the_menu(self):
        pane = self.start(job_control=True)
        reach(pane, "game")
        for where in ("game", "menu"):
            with self.subTest(where=where):
                screen = pane.screen()
                cursor = pane.cursor()
                pane.send("C-z")
                pane.wait(lambda: any("Stopped" in line for line in pane.lines()),
                          "the game stopped")
                self.assertTrue(pane.cursor()[2])
                self.assertFalse(game_text_shown(pane), "the game's screen is still shown")
                self.assertIsNone(pane.read("status"))
                with open("/proc/%d/stat" % pane.program_pid()) as f:
                    self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "T")
                pane.send("fg", "Enter")
                pane.wait(lambda: pane.screen() == screen, "the whole screen back")
                pane.wait(lambda: pane.cursor() == cursor, "the cursor back")
                pane.wait_key_wait()
                if where == "game":
                    # The game goes on where it was: the third letter, then Enter.
                    pane.type_letters(1, 1, "C", first_slot=2)
                    self.assertIsNone(pane.enter_guess(1, 1, ""))
                    self.assert_clues_shown(pane, 1, ["ABC"])
                    pane.send("Escape")
                    pane.wait_end(1)
                    pane.send("x")
                    pane.wait_menu()
        pane.send("S")
        pane.wait(lambda: pane.text_at(21, 13, 13) == " HIT ANY KEY ", "the current score")
        pane.wait_key_wait()
        self.assert_score(pane, False, {1: 1, 2: 0, 3: 0, 4: 0}, {q: 0 for q in range(1, 5)})
        pane.send("C-c")
        self.assertEqual(pane.wait_ended(), 128 + signal.SIGINT)
        self.assert_restored(pane)
        self.assertTrue(pane.program_gone())


class Resize(GameTest):
    REQUEST = ["Please make", "the terminal", "at least 40 x 24;"]

    def request_shown(self, pane, width, height):
        expected = self.REQUEST + ["it is now %d x %d." % (width, height)]
        first = (height - len(expected)) // 2
        lines = pane.lines()
        return all(lines[first + i] == " " * ((width - len(text)) // 2) + text
                   for i, text in enumerate(expected))

    def test_too_small_in_a_game_and_back(self):
        pane = self.start()
        reach(pane, "game")
        screen = pane.screen()
        for width, height in ((39, 30), (80, 23), (30, 10)):
            pane.resize(width, height)
            pane.wait(lambda: self.request_shown(pane, width, height),
                      "the request at %d x %d" % (width, height))
            self.assertFalse(pane.cursor()[2])
        # A key typed at the request is not meant for the board it hides.
        pane.send("Q")
        pane.wait_key_wait()
        # The request waits at rest: no spinning while the window is small.
        before, start = pane.cpu_seconds(), time.monotonic()
        pane.wait(lambda: time.monotonic() - start >= 1, "a second at the request")
        self.assertLess(pane.cpu_seconds() - before, 0.2)
        pane.resize(80, 30)
        pane.wait(lambda: pane.screen() == screen, "the whole board back")
        pane.wait(lambda: pane.cursor_at(guess_row(1, 1), slot_column(1, 2)), "the cursor back")
        pane.wait_key_wait()
        self.assertEqual(pane.guess_shown(1, 1), "AB" + MARK)
        # The game goes on where it was.
        pane.type_letters(1, 1, "C", first_slot=2)
        self.assertIsNone(pane.enter_guess(1, 1, ""))
        self.assert_clues_shown(pane, 1, ["ABC"])
        # 24 rows are enough: the board is all there but row 25.
        pane.resize(80, 24)
        pane.wait(lambda: pane.board_shown(1) and pane.guess_shown(1, 1) == "ABC",
                  "the board on 24 rows")
        pane.type_letters(1, 2, "D")
        pane.send("C-c")
        self.assertEqual(pane.wait_ended(), 128 + signal.SIGINT)
        self.assert_restored(pane)


class Paste(GameTest):
    def test_a_10_kb_paste_into_guess_entry(self):
        pane = self.start()
        reach(pane, "game")
        before = pane.screen()
        pane.paste("ABCDEFGHIJ" * 1024)
        pane.wait_key_wait(quiet=0.5)
        # Only the slots of the guess being typed have changed, and hold letters.
        after = pane.screen()
        row = guess_row(1, 1)
        slots = {slot_column(1, p) for p in range(3)}
        for r in range(1, 26):
            for c in range(1, 41):
                if r == row and c in slots:
                    self.assertIn(after[r - 1][c - 1][0], "ABCDEFGHIJ")
                else:
                    self.assertEqual(after[r - 1][c - 1], before[r - 1][c - 1], (r, c))
        x, y, visible = pane.cursor()
        self.assertTrue(visible)
        self.assertIn((x, y), [pane.at(row, c) for c in slots])
        self.assertEqual(pane.bells(), 0)
        # A following key behaves normally: a letter goes into the cursor slot.
        slot = [pane.at(row, slot_column(1, p)) for p in range(3)].index((x, y))
        pane.type_letters(1, 1, "Z", first_slot=slot)
        self.assertIsNone(pane.enter_guess(1, 1, ""))
        self.assert_clues_shown(pane, 1, [pane.guess_shown(1, 1)])
        pane.wait_entry(1, 2)

    def test_a_10_kb_paste_into_the_menu(self):
        pane = self.start()
        reach(pane, "menu")
        menu = pane.screen()
        # Text with no selection key in it: each key it delivers beeps.
        pane.paste(("xyz 0123 .,;!?\n" * 700)[:10240])
        pane.wait(lambda: pane.bells() >= 1, "a bell")
        pane.wait_menu()
        bells = pane.bells()
        self.assertLess(bells, 30, "the paste was not flushed")
        after = pane.screen()
        for r in range(1, 26):
            for c in range(1, 41):
                if (r, c) not in ((19, 27), (19, 28)):
                    self.assertEqual(after[r - 1][c - 1], menu[r - 1][c - 1], (r, c))
        self.assert_menu(pane)
        pane.send("s")
        pane.wait(lambda: pane.text_at(21, 13, 13) == " HIT ANY KEY ", "the current score")
        self.assertEqual(pane.bells(), bells)


class Environment(GameTest):
    def test_without_return_quit_ends_quietly_with_status_0(self):
        pane = self.start(with_return=False)
        reach(pane, "menu")
        pane.send("Q")
        pane.wait(lambda: pane.text_at(22, 13, 13) == " HIT ANY KEY ", "the final score")
        pane.wait_key_wait()
        pane.send("Space")
        self.assertEqual(pane.wait_ended(), 0)
        self.assert_restored(pane)
        self.assertEqual([line for line in pane.lines() if line.strip()], [pane.marker])
        # The shell goes on where it stood before the game, as after a curses
        # peer: on the first line here, not the last.
        self.assertEqual(pane.lines().index(pane.marker), 0)
        self.assertTrue(pane.program_gone())

    def test_a_log_only_where_an_audio_library_may_write_to_it(self):
        logs = {}
        for args in ((), ("--mute",)):
            pane = self.start(args=args)
            reach(pane, "menu")
            # An audio library is there to print exactly when a log is kept.
            logs[args] = pane.library_log()
            pane.send("Q")
            pane.wait(lambda: pane.text_at(22, 13, 13) == " HIT ANY KEY ", "the final score")
            pane.wait_key_wait()
            pane.send("Space")
            self.assertEqual(pane.wait_ended(), 5)  # the test's RETURN ends with 5
            if args:
                self.assertFalse(os.path.exists(pane.path("state/vexilar-tirven")),
                                 "a muted game made a log")
        if sound_built():
            self.assertIsNotNone(logs[()], "no log beside the speaker")
        self.assertIsNone(logs[("--mute",)])

    def test_no_usable_terminal_is_one_clear_line_and_status_1(self):
        cases = [("TERM unset", {"term": ""}, "TERM"),
                 ("TERM=dumb", {"term": "dumb"}, "dumb"),
                 ("stdin not a terminal", {"stdin": "< /dev/null"}, "terminal")]
        for name, options, word in cases:
            with self.subTest(name):
                pane = self.start(**options)
                self.assertEqual(pane.wait_ended(), 1)
                self.assert_restored(pane)
                shown = [line for line in pane.lines(joined=True) if line.strip()]
                self.assertEqual(len(shown), 2, shown)
                self.assertIn(word, shown[0])
                self.assertEqual(shown[1], pane.marker)
                self.assertEqual(pane.output_bytes().count(b"\x1b"), 0,
                                 "the terminal was touched")

    def test_no_terminal_at_all_is_one_line_on_stderr(self):
        self.assert_needs_a_terminal(GAME)


class Bytes(GameTest):
    def test_a_typed_letter_costs_at_most_40_bytes_and_clicks_with_the_cursor_hidden(self):
        pane = self.start()
        reach(pane, "game")  # two letters typed already: the third slot waits
        for slot, letter in ((2, "C"), (0, "D"), (1, "E")):
            with self.subTest(letter):
                before = pane.output_size()
                pane.type_letters(1, 1, letter, first_slot=slot)
                pane.wait_quiet()
                sent = pane.output_bytes()[before:]
                self.assertLessEqual(len(sent), 40, sent)
                # What the screen passes through stays: the letter drawn with
                # the cursor hidden (the click), then the cursor back.
                hidden, shown = sent.find(b"\x1b[?25l"), sent.rfind(b"\x1b[?25h")
                self.assertTrue(0 <= hidden < sent.find(letter.encode()) < shown, sent)


class Sound(GameTest):
    def setUp(self):
        if not sound_built():
            self.skipTest("built without the speaker module (libasound)")

    def test_a_game_with_sound_maps_alsa_and_no_sdl_x_wayland_or_codec_library(self):
        for path in (GAME, speaker_module()):
            with self.subTest(os.path.basename(path)):
                self.assertEqual([lib for lib in ldd(path) if NOT_FOR_THE_TERMINAL.search(lib)],
                                 [])
        # A real ALSA device with no card: what it is given goes to a file.
        folder, env = alsa_config(
            self, '{ type file slave.pcm { type null } file "FOLDER/played.raw" format "raw" }')
        played = os.path.join(folder, "played.raw")
        pane = self.start(env=env)
        reach(pane, "game")  # two letters typed: two clicks
        pane.send("Escape")  # given up: the low tone of a lost game
        pane.wait_end(1)
        pane.wait_key_wait()
        mapped = shared_libraries(pane.program_pid())
        self.assertTrue(any("libasound.so" in lib for lib in mapped), mapped)
        self.assertEqual([lib for lib in mapped if NOT_FOR_THE_TERMINAL.search(lib)], [])
        self.assertLessEqual(len(mapped), 10, mapped)
        # The clicks and the tone went through the device: over a second of sound.
        self.assertGreater(os.path.getsize(played), 48000 * 2)
        self.assertEqual(pane.bells(), 0)

    def test_no_room_for_the_speaker_the_game_plays_on(self):
        # A small address space; with it, stacks too large for any thread of
        # the speaker's to be made, so the bell stands in.
        for limits, bells in (("ulimit -v 30720", 0), ("ulimit -v 30720 && ulimit -s 65536", 1)):
            with self.subTest(limits):
                _, env = alsa_config(self, "{ type null }")
                command = shlex.quote("%s && exec %s" % (limits, shlex.quote(GAME)))
                pane = tmux_pane.Pane("/bin/sh", args=("-c", command), marker="GAME ENDED",
                                      env=env)
                pane.__class__ = Game
                self.addCleanup(pane.close)
                reach(pane, "menu")
                pane.send("X")  # no such selection: a beep
                pane.wait_key_wait()
                pane.send("P")
                pane.wait(lambda: pane.board_shown(1), "the board")
                pane.wait_entry(1, 1)
                pane.type_letters(1, 1, "AB")  # two clicks
                pane.send("Escape")
                pane.wait_end(1)
                pane.wait_key_wait()
                self.assertEqual(pane.bells(), bells)
                pane.send("Space")
                pane.wait_menu()
                pane.send("Q")
                pane.wait(lambda: pane.text_at(22, 13, 13) == " HIT ANY KEY ", "the final score")
                pane.wait_key_wait()
                pane.send("Space")
                self.assertEqual(pane.wait_ended(), 5)  # the test's RETURN ends with 5


def game_alone(modules=()):
    """A copy of the game in a folder of its own, beside the modules given
    as (name, contents), by default none; the folder."""
    folder = tempfile.mkdtemp(prefix="vt-alone-")
    shutil.copy2(GAME, os.path.join(folder, "vexilar-tirven"))
    for name, contents in modules:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(contents)
    return folder


class GameAlone(Game):
    """The game in a pane, started from a folder of its own (game_alone)."""

    def __init__(self, modules=(), **kwargs):
        self.folder = game_alone(modules)
        tmux_pane.Pane.__init__(self, os.path.join(self.folder, "vexilar-tirven"),
                                marker="GAME ENDED", **kwargs)

    def close(self):
        super().close()
        shutil.rmtree(self.folder, ignore_errors=True)


def damaged(name):
    """The module beside the game, whole and in the ways a copy can be
    damaged: (what, contents)."""
    with open(os.path.join(os.path.dirname(GAME), name), "rb") as f:
        whole = f.read()
    flipped = bytearray(whole)
    flipped[len(whole) // 2] ^= 0x40
    return [("cut to 4096 bytes", whole[:4096]), ("a byte flipped", bytes(flipped)),
            ("not a shared object", b"not a shared object\n")]


class Modules(GameTest):
    def test_a_missing_or_damaged_speaker_module_leaves_the_bell_and_one_line(self):
        cases = [("missing", (), "is not installed")]
        if sound_built():
            cases += [(what, (("vexilar-tirven-speaker.so", contents),), "is damaged")
                      for what, contents in damaged("vexilar-tirven-speaker.so")]
        for name, modules, said in cases:
            with self.subTest(name):
                _, env = alsa_config(self, "{ type null }")
                pane = self.start_alone(modules, env=env)
                reach(pane, "menu")
                pane.send("X")  # no such selection: a beep, here the bell
                self.expect_bells(pane, 1)
                pane.wait_key_wait()
                pane.send("Q")
                pane.wait(lambda: pane.text_at(22, 13, 13) == " HIT ANY KEY ", "the final score")
                pane.wait_key_wait()
                pane.send("Space")
                pane.wait(lambda: pane.marker in pane.lines(), "the hand-over")
                shown = [line for line in pane.lines(joined=True) if line.strip()]
                # The one line, then what RETURN says.
                self.assertEqual(shown[1:], ["RETURN STARTED", "RETURN ON STDERR", pane.marker])
                self.assertIn("no sound", shown[0])
                self.assertIn("vexilar-tirven-speaker.so", shown[0])
                self.assertIn(said, shown[0])

    def test_a_missing_or_damaged_window_module_is_one_line_and_status_1(self):
        cases = [("missing", (), "vexilar-tirven-window.so is not installed")]
        if os.path.exists(os.path.join(os.path.dirname(GAME), "vexilar-tirven-window.so")):
            cases += [(what, (("vexilar-tirven-window.so", contents),),
                       "vexilar-tirven-window.so is damaged")
                      for what, contents in damaged("vexilar-tirven-window.so")]
        for name, modules, said in cases:
            with self.subTest(name):
                folder = game_alone(modules)
                self.addCleanup(shutil.rmtree, folder, True)
                env = dict(os.environ, SDL_VIDEODRIVER="dummy")
                result = subprocess.run([os.path.join(folder, "vexilar-tirven"), "--window"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env,
                                        timeout=tmux_pane.WAIT_SECONDS)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(said, lines[0])

    def start_alone(self, modules, **kwargs):
        pane = GameAlone(modules, **kwargs)
        self.addCleanup(pane.close)
        return pane


def main():
    global GAME
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    options, rest = parser.parse_known_args()
    GAME = os.path.abspath(options.game)
    if shutil.which("tmux") is None:
        print("tmux is not installed: the end-to-end terminal tests are skipped")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
