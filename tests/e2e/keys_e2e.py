#!/usr/bin/env python3
"""Keys typed the moment a screen waits for them, and the game at rest.

A key typed once the screen shows the state that waits for it always counts,
however soon it comes; while nothing moves the game sleeps, and a key or a
resize still wakes it at once.

    keys_e2e.py --game PATH [unittest arguments]
"""

import glob
import os
import re
import subprocess
import threading
import time

import game_e2e
from board_geometry import code_length, guess_row, slot_column
from game_e2e import HELP_LINES, MARK, GameTest, reach
from tmux_pane import WAIT_SECONDS

# A key that counts shows on the screen within this, however loaded the
# machine; a lost one never does.
LANDS_SECONDS = WAIT_SECONDS
# The most wake-ups a second of a screen at rest.
WAKE_UPS_AT_REST = 2
BLANK_LINE = " " * 39
# What the game writes when the cursor comes back (the terminal's cnorm), and
# at the end of every update (sgr0).
CURSOR_SHOWN = b"\x1b[?25h"
UPDATE_DONE = b"\x1b[m\x0f"


class Typist:
    """Types each key the moment the game waits for it: a control client of
    the pane's tmux server sees the game's output as tmux reads it, and the
    game's state in /proc says when it has begun to wait on its input, both
    sooner than a capture of the pane could tell."""

    def __init__(self, pane):
        self.pane = pane
        env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        self.client = subprocess.Popen(
            ["tmux", "-L", pane.socket, "-f", pane.conf, "-C", "attach", "-t", "vt"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.mark = None  # where the answer to the last key typed begins
        self.ready = threading.Event()
        threading.Thread(target=self.read, daemon=True).start()
        # Attaching takes its time on a busy machine, and output from before
        # it is never seen: the first key waits until the client answers.
        self.client.stdin.write(b"display-message -p vt-typist-ready\n")
        self.client.stdin.flush()
        if not self.ready.wait(WAIT_SECONDS):
            raise AssertionError("the tmux control client never attached")

    def read(self):
        for line in self.client.stdout:
            if line.startswith(b"vt-typist-ready"):
                self.ready.set()
            if line.startswith(b"%output "):
                data = line.rstrip(b"\n").split(b" ", 2)[2]
                data = re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]), data)
                with self.lock:
                    self.output += data

    def close(self):
        self.client.stdin.close()
        self.client.kill()
        self.client.wait()
        self.client.stdout.close()

    def type(self, key, after=b"", what=None):
        """Types key the moment the game waits for a key, having written
        `after` (or anything) since the key before."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            with self.lock:
                written = None if self.mark is None else self.output[self.mark:]
            answered = written is None or (written and after in written)
            if answered and self.pane.polled_descriptors() == 2:
                break
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the game to wait for %s"
                                     % (what or repr(key)))
            time.sleep(0.0005)
        with self.lock:
            self.mark = len(self.output)
        self.client.stdin.write(b"send-keys -t vt " + key.encode() + b"\n")
        self.client.stdin.flush()


def wake_ups(pid):
    """Context switches of every thread of the process so far."""
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def wake_ups_over(pid, seconds):
    """The wake-ups of the process over the next `seconds`."""
    before, start = wake_ups(pid), time.monotonic()
    while time.monotonic() - start < seconds:
        time.sleep(0.05)
    return wake_ups(pid) - before


def wait_at_rest(pane):
    """Waits until the program has settled into its long rests: a whole
    second with no more wake-ups than a screen at rest may have."""
    deadline = time.monotonic() + WAIT_SECONDS
    while wake_ups_over(pane.program_pid(), 1.0) > WAKE_UPS_AT_REST:
        if time.monotonic() > deadline:
            raise AssertionError("the program never came to rest; the pane shows:\n%s"
                                 % "\n".join(pane.lines()))


def page_shown(pane, top_line):
    """Whether the instruction page from line top_line on is drawn whole."""
    lines = pane.lines()
    for k in range(8):
        line = top_line + k
        text = HELP_LINES[line - 1] if line <= len(HELP_LINES) else BLANK_LINE
        if pane.text_at(5 + 2 * k, 1, 39, lines) != text:
            return False
    return True


class Moment(GameTest):
    """Each key is typed the moment the game waits for it."""

    def typist(self, pane):
        if pane.polled_descriptors() is None:
            self.skipTest("the system does not tell what the program waits in")
        typist = Typist(pane)
        self.addCleanup(typist.close)
        return typist

    def test_letters_and_enter_typed_the_moment_the_cursor_reaches_the_next_slot(self):
        pane = self.start()
        pane.through_attract()
        pane.send("A")
        pane.wait(lambda: pane.text_at(5, 8, 3) == "==>", "the skill screen")
        pane.wait_key_wait()
        pane.send("4")
        pane.wait(lambda: pane.text_at(20, 8, 3) == "==>", "the pointer at level 4")
        pane.wait_key_wait()
        pane.send("Enter")
        pane.wait_menu()
        typist = self.typist(pane)
        typist.type("P")
        level = 4
        slots = code_length(level)
        # Letters outside the code's range, so that no guess can win.
        for number, letters in enumerate(["QRSTUV", "WXYZQR", "STUVWX"], 1):
            row = guess_row(level, number)
            for slot, letter in enumerate(letters):
                # The first letter of a row goes as soon as the row waits,
                # the others the moment the cursor is back after a click.
                typist.type(letter, after=CURSOR_SHOWN if slot else b"")
                following = slot_column(level, (slot + 1) % slots)
                pane.wait(lambda: pane.text_at(row, slot_column(level, slot), 1) == letter
                          and pane.cursor_at(row, following),
                          "%r, typed the moment the cursor stood on its slot, to land" % letter,
                          seconds=LANDS_SECONDS)
            typist.type("Enter", after=CURSOR_SHOWN)
            pane.wait(lambda: pane.cursor_at(guess_row(level, number + 1), slot_column(level, 0)),
                      "Enter, typed the moment the row was full, to take the guess",
                      seconds=LANDS_SECONDS)
            self.assertEqual(pane.guess_shown(level, number), letters)
        # Each key typed the moment the game waits after a Left, a Right or
        # a rejected key: (key, what the game writes first, the letters of
        # the row then, the cursor's slot then).
        steps = [("Right", b"", MARK * 6, 1), ("Q", b"", MARK + "Q" + MARK * 4, 2),
                 ("Left", CURSOR_SHOWN, MARK + "Q" + MARK * 4, 1), ("Left", b"", None, 0),
                 ("R", b"", "RQ" + MARK * 4, 1), ("1", CURSOR_SHOWN, None, 1),
                 ("S", b"\a", "RS" + MARK * 4, 2)]
        row = guess_row(level, 4)
        for key, after, shown, slot in steps:
            typist.type(key, after=after)
            pane.wait(lambda: (shown is None or pane.guess_shown(level, 4) == shown)
                      and pane.cursor_at(row, slot_column(level, slot)),
                      "%s, typed the moment the game waited, to count" % key,
                      seconds=LANDS_SECONDS)
        self.assertEqual(pane.bells(), 1)

    def test_page_keys_typed_the_moment_each_instruction_page_is_drawn(self):
        pane = self.start()
        pane.through_attract()
        typist = self.typist(pane)
        typist.type("I")
        tops = [1, 9, 17, 25, 33, 41]
        for key, pages in (("PageDown", tops[1:]), ("PageUp", tops[-2::-1])):
            for top in pages:
                typist.type(key)
                pane.wait(lambda: page_shown(pane, top),
                          "%s, typed the moment the page was drawn, to bring line %d up"
                          % (key, top), seconds=LANDS_SECONDS)
        self.assertEqual(pane.bells(), 0)

    def test_play_typed_the_moment_the_menu_cursor_is_back_after_a_wrong_key(self):
        pane = self.start()
        pane.through_attract()
        typist = self.typist(pane)
        for wrong in "x7,":
            typist.type(wrong)
            # The wrong key is echoed and beeps, and the cursor comes back onto it.
            typist.type("P", after=CURSOR_SHOWN, what="the cursor back after %r" % wrong)
            pane.wait(lambda: pane.board_shown(1),
                      "P, typed the moment the cursor was back, to start a game",
                      seconds=LANDS_SECONDS)
            pane.wait_entry(1, 1)
            pane.send("Escape")
            pane.wait_end(1)
            pane.send("x")
            pane.wait_menu()


class Resting(GameTest):
    """While nothing moves the game sleeps."""

    def test_every_waiting_screen_rests(self):
        cases = [(screen, None) for screen in ("menu", "game", "end", "skill", "score",
                                               "instructions")]
        cases += [(screen, "null") for screen in ("menu", "game", "end")]
        # ALSA's null device: a real device that plays nothing.
        _, device = game_e2e.alsa_config(self, "{ type null }")
        for screen, driver in cases:
            with self.subTest(screen=screen, audio=driver or "none"):
                pane = self.start(env=device if driver else None)
                reach(pane, screen)
                shown = pane.screen()
                wait_at_rest(pane)
                seconds = 3
                woke = wake_ups_over(pane.program_pid(), seconds)
                self.assertLessEqual(woke, WAKE_UPS_AT_REST * seconds + 1)
                self.assertEqual(pane.screen(), shown)


class Waking(GameTest):
    """A key or a resize ends a long rest at once."""

    def test_a_key_and_a_resize_end_a_long_rest(self):
        pane = self.start()
        reach(pane, "game")
        row = guess_row(1, 1)
        # The cursor stands on the last slot; each letter goes there, and
        # Left brings the cursor back to it.
        for letter in "CDE":
            wait_at_rest(pane)
            sent = time.monotonic()
            pane.send(letter)
            pane.wait(lambda: pane.text_at(row, slot_column(1, 2), 1) == letter, "%r" % letter)
            self.assertLess(time.monotonic() - sent, 0.3)
            pane.wait(lambda: pane.cursor_at(row, slot_column(1, 0)), "the cursor on slot 1")
            pane.send("Left")
            pane.wait(lambda: pane.cursor_at(row, slot_column(1, 2)), "the cursor on slot 3")
        # A resize that missed the rest would wait for it to end, up to a
        # second; each of four in a row shows at once.
        for width, height in ((30, 10), (80, 30), (39, 30), (80, 30)):
            wait_at_rest(pane)
            started = time.monotonic()
            pane.resize(width, height)
            if width < 40:
                pane.wait(lambda: "Please make" in "".join(pane.lines()), "the size request")
            else:
                pane.wait(lambda: pane.board_shown(1), "the board back")
            self.assertLess(time.monotonic() - started, 0.4, "%d x %d" % (width, height))


if __name__ == "__main__":
    game_e2e.main()
