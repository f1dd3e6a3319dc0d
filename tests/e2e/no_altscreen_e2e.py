#!/usr/bin/env python3
"""Terminals without an alternate screen: after the game no cell keeps its
colours and none of its text is left under the prompt.

LinuxConsole runs the game in tmux with terminal types that have no
alternate screen (linux, vt100); GnuScreen runs it in GNU screen with
altscreen off, inside tmux, which shows what screen shows.

    no_altscreen_e2e.py --game PATH [unittest arguments]
"""

import os
import shutil
import time

import game_e2e
import tmux_pane
from game_e2e import GameTest, reach
from tmux_pane import WAIT_SECONDS, have_terminfo


def leftovers(pane, own_lines):
    """The cells that still show something of the game: any cell in a colour
    of its own, and any text but the lines the shell itself printed."""
    cells = pane.cells()
    found = []
    for y, row in enumerate(cells):
        text = "".join(c.ch for c in row).strip()
        if text and text not in own_lines:
            found.append("line %d: %r" % (y, text))
        found += ["line %d, column %d: %r" % (y, x, c) for x, c in enumerate(row)
                  if c.fg is not None or c.bg is not None]
    return found


def quit_game(pane, ended):
    """Q at the main menu, then a key at the final score, each sent again
    until the game has moved on, since a key typed during a flush is lost."""
    deadline = time.monotonic() + WAIT_SECONDS
    while "HIT ANY KEY" not in "".join(pane.lines()) and not ended():
        if time.monotonic() > deadline:
            raise AssertionError("Q did not bring the final score")
        pane.send("Q")
        pane.wait_quiet(0.3)
    while not ended():
        if time.monotonic() > deadline:
            raise AssertionError("the game did not end after the final score")
        pane.send("Space")
        pane.wait_quiet(0.3)


class LinuxConsole(GameTest):
    def test_after_the_game_nothing_of_it_is_left(self):
        for term in ("linux", "vt100"):
            with self.subTest(term=term):
                if not have_terminfo(term):
                    self.skipTest("no terminfo entry for %s" % term)
                pane = self.start(term=term)
                reach(pane, "menu")
                quit_game(pane, lambda: pane.read("status") is not None)
                self.assertEqual(pane.wait_ended(), 5)  # the test's RETURN
                pane.wait(lambda: pane.marker in pane.lines(), "the shell's own text")
                self.assertEqual(leftovers(pane, {"RETURN STARTED", "RETURN ON STDERR",
                                                  pane.marker}), [])


class ScreenPane(game_e2e.Game):
    """GNU screen with altscreen off in a tmux pane, running the game and
    then saying so, and staying; read as the game tests read the game."""

    ENDED = "GAME ENDED IN SCREEN"

    @classmethod
    def make(cls):
        pane = cls.__new__(cls)
        folder = os.path.join("/tmp", "vt-screen-%d-%d" % (os.getpid(), next(tmux_pane.Pane.serial)))
        os.makedirs(folder, mode=0o700)
        conf = os.path.join(folder, "screenrc")
        with open(conf, "w") as f:
            f.write("altscreen off\nstartup_message off\nautodetach off\nterm screen-256color\n"
                    "hardstatus off\nvbell off\n")
        inner = os.path.join(folder, "inner.sh")
        with open(inner, "w") as f:
            f.write("#!/bin/sh\n%s --terminal\necho %s\nexec sleep 600\n"
                    % (game_e2e.GAME, cls.ENDED))
        os.chmod(inner, 0o755)
        tmux_pane.Pane.__init__(pane, shutil.which("screen"), args=("-c", conf, inner),
                                env={"SCREENDIR": folder}, marker="SCREEN ENDED")
        pane.screen_dir = folder
        return pane

    def close(self):
        super().close()
        shutil.rmtree(getattr(self, "screen_dir", ""), ignore_errors=True)


class GnuScreen(tmux_pane.PaneTest):
    def test_with_altscreen_off_nothing_of_the_game_is_left(self):
        if shutil.which("screen") is None:
            self.skipTest("GNU screen is not installed")
        if not have_terminfo("screen-256color"):
            self.skipTest("no terminfo entry for screen-256color")
        pane = ScreenPane.make()
        self.addCleanup(pane.close)
        pane.wait_attract()
        deadline = time.monotonic() + WAIT_SECONDS
        while not pane.menu_shown():
            if time.monotonic() > deadline:
                raise AssertionError("the menu never came")
            pane.send("Space")
            pane.wait_quiet(0.3)
        ended = lambda: ScreenPane.ENDED in pane.lines()
        quit_game(pane, ended)
        pane.wait(ended, "the game to end inside screen")
        self.assertEqual(leftovers(pane, {ScreenPane.ENDED, "RETURN STARTED",
                                          "RETURN ON STDERR"}), [])


if __name__ == "__main__":
    game_e2e.main()
