#!/usr/bin/env python3
"""The terminal console in a real terminal: the console probe runs in tmux.

Each test starts a tmux server of its own (a private socket, a config of its
own), runs the probe in a pane through a small shell script that records the
tty modes and the exit status, types with send-keys and reads the pane with
capture-pane. Every wait is for a state of the pane, with a timeout.

    console_e2e.py --probe PATH [unittest arguments]   the tests
    console_e2e.py --probe PATH --measure              the figures: bytes
        written while idle, CPU while idle, bytes for one changed cell
"""

import argparse
import fcntl
import itertools
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

PROBE = ""
WAIT_SECONDS = 10

# The PC palette as fixed entries of the 256-colour table.
PALETTE_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
# Code page 437's glyphs for characters 0-31 and 127; the rest of the upper
# half comes from Python's own code page 437 codec.
GLYPHS_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def pc_glyph(code):
    if code < 32:
        return GLYPHS_LOW[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


class Cell:
    def __init__(self, ch=" ", fg=None, bg=None, bold=False):
        self.ch, self.fg, self.bg, self.bold = ch, fg, bg, bold

    def __repr__(self):
        return "Cell(%r, fg=%r, bg=%r, bold=%r)" % (self.ch, self.fg, self.bg, self.bold)


def apply_sgr(params, state):
    """Applies one SGR sequence (its parameters) to state [fg, bg, bold]."""
    numbers = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] or [0]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            state[:] = [None, None, False]
        elif n == 1:
            state[2] = True
        elif n == 22:
            state[2] = False
        elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
            state[0 if n == 38 else 1] = numbers[i + 2]
            i += 2
        elif n in (38, 48) and i + 4 < len(numbers) and numbers[i + 1] == 2:
            state[0 if n == 38 else 1] = tuple(numbers[i + 2:i + 5])
            i += 4
        elif n == 39:
            state[0] = None
        elif n == 49:
            state[1] = None
        elif 30 <= n <= 37:
            state[0] = n - 30
        elif 40 <= n <= 47:
            state[1] = n - 40
        elif 90 <= n <= 97:
            state[0] = n - 90 + 8
        elif 100 <= n <= 107:
            state[1] = n - 100 + 8
        i += 1


def parse_capture(text):
    """The rows of capture-pane -p -e output as lists of cells."""
    rows = []
    state = [None, None, False]
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("@" <= line[j] <= "~"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    apply_sgr(line[i + 2:j], state)
                i = j + 1
            elif line[i] == "\x1b":
                i += 2
            else:
                row.append(Cell(line[i], state[0], state[1], state[2]))
                i += 1
        rows.append(row)
    return rows


class Pane:
    """The probe in a tmux pane of its own server."""

    serial = itertools.count()

    def __init__(self, width=80, height=30, locale="C.UTF-8", term=None, with_return=True,
                 args=(), job_control=False):
        self.dir = tempfile.mkdtemp(prefix="vt-e2e-")
        self.socket = "vt-e2e-%d-%d" % (os.getpid(), next(Pane.serial))
        self.conf = self.path("tmux.conf")
        self.output = self.path("output")
        with open(self.conf, "w") as f:
            f.write("set -g default-terminal tmux-256color\n"
                    "set -sg escape-time 10\n"
                    "set -g status off\n"
                    "set -g monitor-bell on\n"
                    "set -g bell-action any\n"
                    "set -g visual-bell off\n"
                    "set-hook -g alert-bell 'run-shell \"echo bell >> %s\"'\n" % self.path("bells"))
        bin_dir = self.path("bin")
        os.mkdir(bin_dir)
        if with_return:
            self.write_script(os.path.join(bin_dir, "RETURN"),
                              "stty -g > %s\necho RETURN STARTED\nexit 5\n" % self.path("stty_return"))
        env = "export LC_ALL=%s\n" % locale
        if term:
            env += "export TERM=%s\n" % term
        script = self.path("run.sh")
        self.write_script(script, (
            "trap ':' INT QUIT\n"  # the shell outlives the probe's own Ctrl-C
            "ulimit -c 0\n"
            "while [ ! -e {go} ]; do sleep 0.01; done\n"
            "stty -g > {before}\n"
            "{env}"
            "PATH={bin}:$PATH {probe} --pid-file {pid} {args}\n"
            "status=$?\n"
            "stty -g > {after}\n"
            "echo $status > {status}.part && mv {status}.part {status}\n"
            "echo PROBE ENDED\n"
            "exec sleep 600\n").format(
                go=self.path("go"), before=self.path("stty_before"), env=env, bin=bin_dir,
                probe=PROBE, pid=self.path("pid"), args=" ".join(args),
                status=self.path("status"), after=self.path("stty_after")))
        # With job control the probe is a job of its own in an interactive
        # shell, which can stop it and bring it back.
        self.tmux("new-session", "-d", "-s", "vt", "-x", str(width), "-y", str(height),
                  "bash --norc --noprofile -i" if job_control else "sh " + script)
        self.tmux("pipe-pane", "-o", "-t", "vt", "cat >> " + self.output)
        if job_control:
            self.send("LC_ALL=%s %s" % (locale, PROBE), "Enter")
        open(self.path("go"), "w").close()

    def path(self, name):
        return os.path.join(self.dir, name)

    @staticmethod
    def write_script(path, body):
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def tmux(self, *args):
        # A private server, even when the tests themselves run inside tmux.
        env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        result = subprocess.run(["tmux", "-L", self.socket, "-f", self.conf, *args], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return result.stdout.decode("utf-8", "replace")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def send(self, *keys):
        self.tmux("send-keys", "-t", "vt", *keys)

    def send_literal(self, text):
        self.tmux("send-keys", "-t", "vt", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "vt", "-H", *("%02x" % b for b in data))

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "vt", "-x", str(width), "-y", str(height))

    def cells(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-N", "-t", "vt"))

    def lines(self, joined=False):
        return self.tmux("capture-pane", "-p", "-t", "vt", *(["-J"] if joined else [])).split("\n")

    def cursor(self):
        x, y, flag = self.tmux("display", "-p", "-t", "vt",
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), flag == "1"

    def size(self):
        w, h = self.tmux("display", "-p", "-t", "vt", "#{pane_width} #{pane_height}").split()
        return int(w), int(h)

    def origin(self):
        """Where the probe's row 1, column 1 sits in the pane (0-based)."""
        w, h = self.size()
        return max(0, (h - 25) // 2), (w - 40) // 2

    def cell(self, cells, row, col):
        top, left = self.origin()
        line = cells[top + row - 1] if top + row - 1 < len(cells) else []
        return line[left + col - 1] if left + col - 1 < len(line) else Cell()

    def row_text(self, row, lines=None):
        top, left = self.origin()
        lines = lines if lines is not None else self.lines()
        line = lines[top + row - 1] if top + row - 1 < len(lines) else ""
        return line[left:left + 40].ljust(40)

    def read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def bells(self):
        return len((self.read("bells") or "").split())

    def output_bytes(self):
        with open(self.output, "rb") as f:
            return f.read()

    def wait(self, condition, what):
        """Waits for condition() to be true; fails with the pane on timeout."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s"
                                     % (what, "\n".join(self.lines())))
            time.sleep(0.01)

    def echo(self):
        return self.row_text(19).strip(), self.row_text(20).strip()

    def wait_echo(self, codes, count):
        expected = ("KEY " + codes if codes else "KEY", "COUNT %d" % count)
        self.wait(lambda: self.echo() == expected, "the echo %r" % (expected,))

    def wait_ready(self):
        self.wait_echo("", 0)

    def wait_quiet(self, seconds=0.15):
        """Waits until nothing has been written for a moment."""
        last, since = -1, time.monotonic()
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            size = os.path.getsize(self.output)
            if size != last:
                last, since = size, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
            time.sleep(0.01)
        raise AssertionError("the probe kept writing")

    def probe_pid(self):
        return int(self.wait(lambda: self.read("pid"), "the probe's pid"))

    def wait_ended(self):
        return int(self.wait(lambda: self.read("status"), "the probe to end"))


def have_terminfo(name):
    if shutil.which("infocmp") is None:
        return False
    return subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class PaneTest(unittest.TestCase):
    def start(self, *args, **kwargs):
        pane = Pane(*args, **kwargs)
        self.addCleanup(pane.close)
        return pane

    def assert_restored(self, pane):
        self.assertEqual(pane.read("stty_after"), pane.read("stty_before"))
        pane.wait(lambda: pane.cursor()[2], "a visible cursor")
        pane.wait(lambda: "PROBE ENDED" in pane.lines(), "the shell's own screen")
        self.assertFalse(any("MOVED UP" in line for line in pane.lines()))


class Drawing(PaneTest):
    def setUp(self):
        self.pane = self.start(80, 30)
        self.pane.wait_ready()

    def test_every_colour_pair_in_the_fixed_palette(self):
        cells = self.pane.cells()
        for bg in range(16):
            for fg in range(16):
                cell = self.pane.cell(cells, 2 + bg, 1 + fg)
                self.assertEqual((cell.ch, cell.fg, cell.bg, cell.bold),
                                 ("0123456789ABCDEF"[fg], PALETTE_256[fg], PALETTE_256[bg], False),
                                 "foreground %d on background %d" % (fg, bg))

    def test_every_character_as_its_pc_glyph(self):
        cells = self.pane.cells()
        for code in range(256):
            cell = self.pane.cell(cells, 2 + code // 16, 19 + code % 16)
            self.assertEqual(cell.ch, pc_glyph(code), "character %d" % code)
        self.assertEqual(self.pane.cell(cells, 17, 19 + 14).ch, "\u25a0")

    def test_the_scroll_keeps_row_25_and_the_screen_is_centred(self):
        cells = self.pane.cells()
        lines = self.pane.lines()
        self.assertEqual(self.pane.origin(), (2, 20))
        self.assertEqual(self.pane.row_text(1, lines).rstrip(), "MOVED UP")
        self.assertEqual(self.pane.row_text(23, lines).rstrip(), "LINE 24")
        self.assertEqual((self.pane.cell(cells, 23, 1).fg, self.pane.cell(cells, 23, 1).bg),
                         (PALETTE_256[15], PALETTE_256[1]))
        row_24 = [self.pane.cell(cells, 24, c) for c in range(1, 41)]
        self.assertEqual([(c.ch, c.bg) for c in row_24], [(" ", PALETTE_256[1])] * 40)
        self.assertEqual(self.pane.row_text(25, lines).rstrip(), "ROW 25 STAYS")
        self.assertFalse(any("GONE" in line for line in lines))
        # The margins keep the terminal's own colours and stay empty.
        for row in (0, 1, 27, 28, 29):
            self.assertEqual(lines[row].strip(), "", "pane row %d" % row)
            self.assertTrue(all(c.bg is None for c in cells[row]), "pane row %d" % row)
        self.assertTrue(all(line[:20].strip() == "" and line[60:].strip() == ""
                            for line in lines[:30]))

    def test_the_cursor_is_a_blinking_block_on_its_cell_and_can_be_hidden(self):
        self.assertEqual(self.pane.cursor(), (20 + 4, 2 + 20, True))
        self.assertIn(b"\x1b[1 q", self.pane.output_bytes())
        self.pane.send("c")
        self.pane.wait(lambda: not self.pane.cursor()[2], "the cursor hidden")
        self.pane.send("c")
        self.pane.wait(lambda: self.pane.cursor() == (24, 22, True), "the cursor back")


class Keys(PaneTest):
    # What send-keys types, and the codes the program must read for it.
    TABLE = [
        (("Up",), "0 72"), (("Down",), "0 80"), (("Left",), "0 75"), (("Right",), "0 77"),
        (("Home",), "0 71"), (("End",), "0 79"), (("PPage",), "0 73"), (("NPage",), "0 81"),
        (("IC",), "0 82"), (("DC",), "0 83"), (("F1",), "0 59"), (("F5",), "0 63"),
        (("F10",), "0 68"), (("F12",), "0 134"), (("M-x",), "0 45"), (("M-q",), "0 16"),
        (("M-1",), "0 120"), (("Escape",), "27"), (("Enter",), "13"), (("C-j",), "13"),
        (("BSpace",), "8"), (("C-h",), "8"), (("Tab",), "9"), (("BTab",), "0 15"),
        (("a",), "97"),
    ]

    def setUp(self):
        self.pane = self.start(80, 30)
        self.pane.wait_ready()
        self.count = 0

    def expect(self, send, codes):
        send()
        self.count += 1
        self.pane.wait_echo(codes, self.count)

    def test_each_key_of_the_table_is_one_pc_key(self):
        for keys, codes in self.TABLE:
            with self.subTest(keys=keys):
                self.expect(lambda: self.pane.send(*keys), codes)
        self.expect(lambda: self.pane.send_literal("é"), "130")
        self.expect(lambda: self.pane.send_literal("€"), "0 255")
        self.expect(lambda: self.pane.send_bytes(b"\x1b[99~"), "0 255")
        self.expect(lambda: self.pane.send_bytes(b"\x1b[1;5A"), "0 255")
        # A last ordinary key: no key above left a second one behind.
        self.expect(lambda: self.pane.send("z"), "122")

    def test_esc_alone_arrives_at_once(self):
        start = time.monotonic()
        self.expect(lambda: self.pane.send("Escape"), "27")
        self.assertLess(time.monotonic() - start, 0.5)


class Bells(PaneTest):
    def test_two_beeps_ring_two_bells(self):
        pane = self.start(80, 30)
        pane.wait_ready()
        pane.send("b")
        pane.wait(lambda: pane.bells() == 2, "two bells")
        pane.wait_echo("98", 1)
        pane.send("b")
        pane.wait(lambda: pane.bells() == 4, "four bells")


class Sizes(PaneTest):
    REQUEST = ["Please make", "the terminal", "at least 40 x 24;"]

    def assert_request(self, pane, width, height):
        expected = self.REQUEST + ["it is now %d x %d." % (width, height)]
        first = (height - len(expected)) // 2

        def shown():
            lines = pane.lines()
            return all(lines[first + i] == " " * ((width - len(text)) // 2) + text
                       for i, text in enumerate(expected))
        pane.wait(shown, "the request for %d x %d" % (width, height))

    def test_too_small_asks_for_more_and_resumes_when_enlarged(self):
        pane = self.start(30, 20)
        self.assert_request(pane, 30, 20)
        pane.resize(39, 30)
        self.assert_request(pane, 39, 30)
        pane.resize(80, 30)
        pane.wait_ready()
        self.assertEqual(pane.row_text(25).rstrip(), "ROW 25 STAYS")
        self.assertEqual(pane.cursor(), (24, 22, True))
        pane.send("a")
        pane.wait_echo("97", 1)

    def test_24_rows_show_rows_1_to_24(self):
        pane = self.start(80, 24)
        pane.wait_ready()
        lines = pane.lines()
        self.assertEqual(lines[0][20:].rstrip(), "MOVED UP")
        self.assertEqual(lines[22][20:].rstrip(), "LINE 24")
        self.assertFalse(any("ROW 25" in line for line in lines))
        self.assertEqual(pane.cursor(), (24, 20, True))

    def test_a_larger_window_keeps_the_screen_centred(self):
        pane = self.start(80, 30)
        pane.wait_ready()
        pane.resize(100, 41)
        pane.wait(lambda: pane.lines()[8][30:].rstrip() == "MOVED UP", "the screen moved")
        self.assertEqual(pane.cursor(), (30 + 4, 8 + 20, True))


class Endings(PaneTest):
    def test_quit_restores_the_terminal(self):
        pane = self.start(80, 30)
        pane.wait_ready()
        pane.send("q")
        self.assertEqual(pane.wait_ended(), 0)
        self.assert_restored(pane)
        output = pane.output_bytes()
        self.assertGreater(output.rfind(b"\x1b[2 q"), output.find(b"\x1b[1 q"))

    def test_signals_restore_the_terminal_and_end_with_128_plus_the_signal(self):
        endings = [
            ("Ctrl-C", lambda pane: pane.send("C-c"), 128 + signal.SIGINT),
            ("Ctrl-\\", lambda pane: pane.send("C-\\"), 128 + signal.SIGQUIT),
            ("SIGTERM", lambda pane: os.kill(pane.probe_pid(), signal.SIGTERM),
             128 + signal.SIGTERM),
            ("SIGHUP", lambda pane: os.kill(pane.probe_pid(), signal.SIGHUP),
             128 + signal.SIGHUP),
            # A crash gives the terminal back, then ends as the crash would.
            ("SIGSEGV", lambda pane: os.kill(pane.probe_pid(), signal.SIGSEGV),
             128 + signal.SIGSEGV),
        ]
        for name, end, status in endings:
            with self.subTest(name):
                pane = self.start(80, 30)
                pane.wait_ready()
                end(pane)
                self.assertEqual(pane.wait_ended(), status)
                self.assert_restored(pane)

    def test_ctrl_z_suspends_and_the_screen_comes_back_whole(self):
        pane = self.start(80, 30, job_control=True)
        pane.wait_ready()
        pane.send("a")
        pane.wait_echo("97", 1)
        screen = [pane.row_text(row) for row in range(1, 26)]
        pane.send("C-z")
        pane.wait(lambda: any("Stopped" in line for line in pane.lines()), "the probe stopped")
        self.assertTrue(pane.cursor()[2])
        self.assertEqual(pane.read("status"), None)
        pane.send("fg", "Enter")
        pane.wait(lambda: [pane.row_text(row) for row in range(1, 26)] == screen,
                  "the whole screen back")
        pane.wait(lambda: pane.cursor() == (24, 22, True), "the cursor back")
        pane.send("b")
        pane.wait_echo("98", 2)

    def test_a_vanished_terminal_ends_the_program(self):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
        env = dict(os.environ, TERM="tmux-256color", LC_ALL="C.UTF-8")
        # Not its controlling terminal, so no SIGHUP comes: the program sees
        # only that its input has failed.
        probe = subprocess.Popen([PROBE], stdin=slave, stdout=slave, stderr=slave, env=env)
        os.close(slave)
        seen = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while b"COUNT" not in seen and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                seen += os.read(master, 65536)
        self.assertIn(b"COUNT", seen)
        os.close(master)
        try:
            status = probe.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()
            self.fail("the probe kept running after its terminal went away")
        self.assertEqual(status, 1)

    def test_hand_over_starts_return_on_a_restored_terminal(self):
        pane = self.start(80, 30)
        pane.wait_ready()
        pane.send("x")
        self.assertEqual(pane.wait_ended(), 5)  # RETURN's own status
        self.assertEqual(pane.read("stty_return"), pane.read("stty_before"))
        pane.wait(lambda: "RETURN STARTED" in pane.lines(), "RETURN's text")
        self.assert_restored(pane)

    def test_hand_over_to_nothing_ends_quietly(self):
        pane = self.start(80, 30, with_return=False)
        pane.wait_ready()
        pane.send("x")
        self.assertEqual(pane.wait_ended(), 0)
        self.assert_restored(pane)
        self.assertEqual([line for line in pane.lines() if line.strip()], ["PROBE ENDED"])

    def test_no_terminal_is_one_clear_line_and_status_1(self):
        result = subprocess.run([PROBE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(len(result.stderr.decode().splitlines()), 1, result.stderr)
        self.assertIn("terminal", result.stderr.decode())

    def test_an_unknown_terminal_type_is_one_clear_line_and_status_1(self):
        pane = self.start(80, 30, term="vt-no-such-terminal")
        self.assertEqual(pane.wait_ended(), 1)
        self.assertEqual(pane.read("stty_after"), pane.read("stty_before"))
        shown = [line for line in pane.lines(joined=True) if line.strip()]
        self.assertEqual(len(shown), 2, shown)
        self.assertIn("vt-no-such-terminal", shown[0])


class Fallbacks(PaneTest):
    def test_without_utf8_the_glyphs_are_ascii_stand_ins(self):
        pane = self.start(80, 30, locale="C")
        pane.wait_ready()
        cells = pane.cells()
        glyph = lambda code: pane.cell(cells, 2 + code // 16, 19 + code % 16).ch
        self.assertEqual([glyph(c) for c in (254, 1, 65, 205, 179, 130)],
                         ["#", "o", "A", "=", "|", "e"])
        self.assertTrue(all(" " <= glyph(c) <= "~" for c in range(256)))

    def test_eight_colours_make_bright_foregrounds_bold(self):
        pane = self.start(80, 30, term="screen")
        pane.wait_ready()
        cells = pane.cells()
        # PC colour -> ANSI colour (blue and red change places), bold when bright.
        for fg, bg, want in [(12, 1, (1, 4, True)), (6, 0, (3, 0, False)),
                             (7, 9, (7, 4, False)), (15, 14, (7, 3, True))]:
            cell = pane.cell(cells, 2 + bg, 1 + fg)
            self.assertEqual((cell.fg, cell.bg, cell.bold), want, (fg, bg))

    def test_sixteen_colours_in_ansi_order(self):
        if not have_terminfo("xterm-16color"):
            self.skipTest("no terminfo entry xterm-16color (package ncurses-term)")
        pane = self.start(80, 30, term="xterm-16color")
        pane.wait_ready()
        cells = pane.cells()
        for fg, bg, want in [(12, 1, (9, 4)), (6, 0, (3, 0)), (1, 4, (4, 1)), (14, 9, (11, 12))]:
            cell = pane.cell(cells, 2 + bg, 1 + fg)
            self.assertEqual((cell.fg, cell.bg, cell.bold), want + (False,), (fg, bg))


def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def measure():
    """Prints the figures: idle writes, idle CPU, the cost of one changed cell."""
    pane = Pane(80, 30)
    try:
        pane.wait_ready()
        pane.wait_quiet(0.5)
        pid = pane.probe_pid()
        before = os.path.getsize(pane.output)
        time.sleep(3)
        print("bytes written while idle for 3 s: %d" % (os.path.getsize(pane.output) - before))
        cpu = cpu_seconds(pid)
        time.sleep(10)
        print("CPU while idle for 10 s: %.3f s (%.2f %% of a core)"
              % (cpu_seconds(pid) - cpu, (cpu_seconds(pid) - cpu) * 10))
        for label in ("cursor shown", "cursor hidden"):
            if label == "cursor hidden":
                pane.send("c")
                pane.wait(lambda: not pane.cursor()[2], "the cursor hidden")
            # The same key again changes one cell only: the count's last digit.
            pane.send("a")
            pane.wait(lambda: pane.echo()[0] == "KEY 97", "the echo")
            pane.wait_quiet()
            count = int(pane.echo()[1].split()[1])
            before = os.path.getsize(pane.output)
            pane.send("a")
            pane.wait(lambda: pane.echo()[1] == "COUNT %d" % (count + 1), "the count")
            pane.wait_quiet()
            with open(pane.output, "rb") as f:
                f.seek(before)
                data = f.read()
            print("bytes for one changed cell (%s): %d  %r" % (label, len(data), data))
    finally:
        pane.close()


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--measure", action="store_true")
    options, rest = parser.parse_known_args()
    PROBE = os.path.abspath(options.probe)
    if shutil.which("tmux") is None:
        print("tmux is not installed: the end-to-end terminal tests are skipped")
        sys.exit(77)
    if options.measure:
        measure()
        return
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
