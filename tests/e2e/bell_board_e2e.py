#!/usr/bin/env python3
"""The game played as a new user found it broken: the skill level chosen a
dozen times, then a game where a letter is typed, the cursor moved, a slot
emptied and keys the game beeps at pressed. The board must stay exactly the
board, with no escape sequence shown as text, and the next letter must come
in the game's colours: without an audio device (the bell), with one, and
over SSH (the bell, always), in tmux and in a real xterm under Xvfb (read
back through xterm's own dump of its screen); without a device in GNU screen.

    bell_board_e2e.py --game PATH [unittest arguments]
"""

import glob
import os
import re
import shutil
import tempfile

import game_e2e
import tmux_pane
import xterm_harness
from xterm_harness import BORDER, CELL_H, CELL_W
from board_geometry import guess_row, level_color, slot_column
from game_e2e import MARK, GameTest, color

# What a control sequence looks like once a terminal has shown it as text.
SEQUENCE_AS_TEXT = re.compile(r"\[[0-9;?]*[A-Za-z]|\x1b")
# Strings the game sends (the cursor colour), whose BEL is no bell.
OSC = re.compile(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)")
RESETS = (b"\x1b[39;49m", b"\x1b[m", b"\x1b(B\x1b[m", b"\x1b[0m")
BEEPING_KEYS = ("1", "Tab", "BSpace", "[")
# What the game's speaker finds: no device (the bell), one, or a player
# over SSH (the bell, always).
SOUND_CASES = {
    "no audio device": {},
    "an audio device": {"SDL_AUDIODRIVER": "dummy"},
    "over SSH": {"SSH_CONNECTION": "10.0.0.1 5000 10.0.0.2 22"},
}


def play_the_sequence(test, pane):
    """Returns the menu a dozen times through the skill level screen, then
    starts a game at level 1 and leaves guess entry on slot 1 after the
    keys that beep."""
    pane.through_attract()
    for _ in range(12):
        pane.send("A")
        pane.wait(lambda: pane.text_at(5, 8, 3) == "==>", "the skill level screen")
        pane.wait_key_wait()
        pane.send("1")
        pane.wait_key_wait()
        pane.send("Enter")
        pane.wait_menu()
    pane.send("P")
    pane.wait(lambda: pane.board_shown(1), "the board of level 1")
    pane.wait_entry(1, 1)
    pane.type_letters(1, 1, "A")
    row = guess_row(1, 1)
    for key, slot in (("Left", 0), ("Right", 1), ("Space", 1)):
        pane.send(key)
        pane.wait(lambda: pane.cursor_at(row, slot_column(1, slot)), "the cursor on %d" % slot)
        pane.wait_key_wait()
    for key in BEEPING_KEYS:
        pane.send(key)
        pane.wait_key_wait(fallback_quiet=0.4)
    test.assert_no_sequence_shown(pane)
    pane.wait(lambda: pane.cursor_at(row, slot_column(1, 1)), "the cursor still on slot 1")


class BellBoardTest(GameTest):
    def assert_no_sequence_shown(self, pane):
        for number, line in enumerate(pane.lines(), 1):
            self.assertIsNone(SEQUENCE_AS_TEXT.search(line), "line %d: %r" % (number, line))

    def assert_next_letter_and_board(self, pane, read_bytes=True):
        """The next letter in the level's colour on black, and then, once both
        slots are emptied again, the whole board as it was drawn."""
        before = len(pane.output_bytes()) if read_bytes else 0
        pane.type_letters(1, 1, "B", first_slot=1)
        row = guess_row(1, 1)
        cell = pane.cell(pane.cells(), row, slot_column(1, 1))
        self.assertEqual((cell.ch, cell.fg, cell.bg), ("B", color(level_color(1)), color(0)))
        if read_bytes:
            # Nothing reset the colours behind the game's back: the letter's
            # bytes need none, and none came since the bells.
            sent = OSC.sub(b"", pane.output_bytes()[before:])
            self.assertIn(b"B", sent)
            for reset in RESETS:
                self.assertNotIn(reset, sent)
        for key, slot in (("Left", 1), ("Space", 1), ("Left", 0), ("Space", 0)):
            pane.send(key)
            pane.wait(lambda: pane.cursor_at(row, slot_column(1, slot)), "the cursor on %d" % slot)
            pane.wait_key_wait()
        pane.wait(lambda: pane.guess_shown(1, 1) == MARK * 3, "the slots emptied")
        self.assert_board(pane, 1)
        self.assert_no_sequence_shown(pane)


class Tmux(BellBoardTest):
    def test_without_a_device_with_one_and_over_ssh(self):
        for name, env in SOUND_CASES.items():
            with self.subTest(name):
                pane = self.start(env=env)
                play_the_sequence(self, pane)
                self.assert_next_letter_and_board(pane)
                if name != "an audio device":
                    self.assertGreaterEqual(pane.bells(), len(BEEPING_KEYS))


class ScreenGame(game_e2e.Game):
    """The game in GNU screen (its alternate screen on), inside tmux, which
    shows what screen shows."""

    @classmethod
    def make(cls):
        pane = cls.__new__(cls)
        folder = os.path.join("/tmp", "vt-bells-%d-%d" % (os.getpid(), next(tmux_pane.Pane.serial)))
        os.makedirs(folder, mode=0o700)
        conf = os.path.join(folder, "screenrc")
        with open(conf, "w") as f:
            f.write("startup_message off\nautodetach off\nterm screen-256color\n"
                    "hardstatus off\nvbell off\nbell_msg ''\n")
        inner = os.path.join(folder, "inner.sh")
        with open(inner, "w") as f:
            f.write("#!/bin/sh\n%s --terminal\nexec sleep 600\n" % game_e2e.GAME)
        os.chmod(inner, 0o755)
        tmux_pane.Pane.__init__(pane, shutil.which("screen"), args=("-c", conf, inner),
                                env={"SCREENDIR": folder}, marker="SCREEN ENDED")
        pane.screen_dir = folder
        return pane

    def program_pid(self):
        # The game is screen's grandchild; the waits look at what it polls.
        screen_pid = super().program_pid()
        for pid in sorted(int(p) for p in os.listdir("/proc") if p.isdigit()):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if f.read().split(b"\0")[0] == game_e2e.GAME.encode():
                        with open("/proc/%d/stat" % pid) as s:
                            ppid = int(s.read().rsplit(")", 1)[1].split()[1])
                        if ppid != screen_pid:
                            return pid
            except (OSError, ValueError, IndexError):
                continue
        return screen_pid

    def close(self):
        super().close()
        shutil.rmtree(getattr(self, "screen_dir", ""), ignore_errors=True)


class GnuScreen(BellBoardTest):
    def test_without_a_device(self):
        if shutil.which("screen") is None:
            self.skipTest("GNU screen is not installed")
        if not tmux_pane.have_terminfo("screen-256color"):
            self.skipTest("no terminfo entry for screen-256color")
        pane = ScreenGame.make()
        self.addCleanup(pane.close)
        play_the_sequence(self, pane)
        # What screen passes on to tmux is screen's own drawing: only the
        # cells are the game's.
        self.assert_next_letter_and_board(pane, read_bytes=False)


class XtermGame(game_e2e.Game):
    """The game in a real xterm of 80 x 30 (xterm_harness), read as a pane:
    the text and colours from xterm's own dump of its screen (F12 asks for
    it), the cursor from its pixels in the game's cursor colour, the keys
    typed with xdotool, and what the game wrote from its own count."""

    # The game's cursor colour (light grey), which no cell of it has: the
    # screen's light grey is the 256-colour table's a8a8a8.
    CURSOR = 0xAAAAAA
    KEYS = {"Enter": "Return", "Space": "space", "BSpace": "BackSpace", "Tab": "Tab",
            "Left": "Left", "Right": "Right", "Escape": "Escape"}

    @classmethod
    def make(cls, server, env):
        pane = cls.__new__(cls)
        pane.pid = None
        pane.dumps = tempfile.mkdtemp(prefix="vt-xterm-dump-")
        # No sound card unless the case gives one, as in the tmux panes.
        variables = dict({"ALSA_CONFIG_PATH": os.path.join(pane.dumps, "no-sound-card.conf"),
                          "XDG_STATE_HOME": os.path.join(pane.dumps, "state")}, **env)
        exports = "".join("%s='%s' " % item for item in sorted(variables.items()))
        script = ('echo $$ > "$STATE/pid.part" && mv "$STATE/pid.part" "$STATE/pid"\n'
                  "exec env %s%s --terminal\n" % (exports, game_e2e.GAME))
        resources = {"cursorBlink": "never",  # the game's blinking block, steady
                     "printFileImmediate": os.path.join(pane.dumps, "screen"),
                     "printModeImmediate": "2",  # with every colour
                     "printOptsImmediate": "0",  # the alternate screen alone
                     "VT100.translations": "#override <Key>F12: print-immediate()"}
        options = [word for name, value in resources.items()
                   for word in ("-xrm", "XTerm*%s: %s" % (name, value))]
        pane.xterm = xterm_harness.XTerm(server, script, options)
        pane.dir = pane.xterm.dir
        return pane

    def close(self):
        self.xterm.close()
        shutil.rmtree(self.dumps, ignore_errors=True)

    def send(self, *keys):
        for key in keys:
            if key in self.KEYS:
                self.xterm.key(self.KEYS[key])
            else:
                self.xterm.server.run("xdotool", "type", "--delay", "20", key)

    def dump(self):
        """xterm's dump of the screen it shows: SGR and text, row by row."""
        prefix = os.path.join(self.dumps, "screen")
        for old in glob.glob(prefix + "*"):
            os.remove(old)
        sizes = []

        def written():
            # Asked again now and then: a key that comes as the window is
            # put up is lost. The dump is whole once its size holds: the rows
            # as far as the last with text on the normal screen, all 30 on
            # the game's.
            names = glob.glob(prefix + "*")
            if not names and len(sizes) % 25 == 0:
                self.xterm.key("F12")
            sizes.append(os.path.getsize(names[0]) if names else -1)
            if len(sizes) >= 2 and sizes[-1] == sizes[-2] >= 0:
                with open(names[0], "rb") as f:
                    return f.read() or b"\n"
            return None
        data = self.xterm.wait(written, "xterm's dump of its screen", 5)
        text = data.decode("utf-8", "replace").replace("\r", "")
        # Each row starts with its line size (single width): no cell.
        return re.sub(r"\x1b#[0-9]", "", text)

    def cells(self):
        capture = tmux_pane.Capture(tmux_pane.parse_capture(self.dump())[:30])
        capture.origin = self.origin()
        return capture

    def lines(self, joined=False):
        return ["".join(c.ch for c in row) for row in self.cells()]

    def size(self):
        return 80, 30

    def cursor(self):
        image = self.xterm.shot()
        top, left = self.origin()
        for y in range(top, top + 25):
            for x in range(left, left + 40):
                # A corner first: the cursor's block or box covers it.
                corner = image.at(BORDER + CELL_W * x, BORDER + CELL_H * y)
                if corner != self.CURSOR:
                    continue
                cell = self.xterm.cell(image, y, x)
                if sum(p == self.CURSOR for line in cell for p in line) >= 30:
                    return x, y, True
        return None, None, False

    def output_size(self):
        # The bytes the game has written so far, as the kernel counts them.
        with open("/proc/%d/io" % self.program_pid()) as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
        return 0


class Xterm(BellBoardTest):
    def test_without_a_device_with_one_and_over_ssh(self):
        missing = xterm_harness.missing_tools()
        if missing:
            self.skipTest("missing %s" % ", ".join(missing))
        server = xterm_harness.XServer()
        self.addCleanup(server.close)
        for name, env in SOUND_CASES.items():
            with self.subTest(name):
                pane = XtermGame.make(server, env)
                try:
                    play_the_sequence(self, pane)
                    self.assert_next_letter_and_board(pane, read_bytes=False)
                finally:
                    pane.close()


if __name__ == "__main__":
    game_e2e.main()
