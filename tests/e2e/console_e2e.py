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
import ctypes.util
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

import tmux_pane
from tmux_pane import PALETTE_256, WAIT_SECONDS, have_terminfo, pc_glyph

PROBE = ""


# DECSCUSR: the blinking block the probe's cursor is, and the terminal's
# default shape (the user's own) that comes back; 2 is a steady block.
BLINKING_BLOCK = b"\x1b[1 q"
OWN_SHAPE = b"\x1b[0 q"
STEADY_BLOCK = b"\x1b[2 q"


class Pane(tmux_pane.Pane):
    """The probe in a tmux pane of its own server, with its echo of keys."""

    def __init__(self, width=80, height=30, mute=False, **kwargs):
        super().__init__(PROBE, args=("--mute",) if mute else (), width=width, height=height,
                         marker="PROBE ENDED", **kwargs)

    def echo(self):
        return self.row_text(19).strip(), self.row_text(20).strip()

    def wait_echo(self, codes, count):
        expected = ("KEY " + codes if codes else "KEY", "COUNT %d" % count)
        self.wait(lambda: self.echo() == expected, "the echo %r" % (expected,))

    def wait_ready(self):
        self.wait_echo("", 0)

    def probe_pid(self):
        return self.program_pid()


class PaneTest(tmux_pane.PaneTest):
    pane_class = Pane

    def assert_restored(self, pane):
        super().assert_restored(pane)
        self.assertFalse(any("MOVED UP" in line for line in pane.lines()))

    def assert_own_shape_back(self, pane):
        """The cursor's last shape is the terminal's default, never a steady block."""
        output = pane.output_bytes()
        self.assertIn(BLINKING_BLOCK, output)
        self.assertGreater(output.rfind(OWN_SHAPE), output.rfind(BLINKING_BLOCK))
        self.assertNotIn(STEADY_BLOCK, output)


class Drawing(PaneTest):
    def setUp(self):
        self.pane = self.start(80, 30)
        self.pane.wait_ready()

    def test_every_color_pair_in_the_fixed_palette(self):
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
        self.assertEqual(self.pane.output_bytes().count(BLINKING_BLOCK), 1)
        self.pane.send("c")
        self.pane.wait(lambda: not self.pane.cursor()[2], "the cursor hidden")
        self.pane.send("c")
        self.pane.wait(lambda: self.pane.cursor() == (24, 22, True), "the cursor back")
        # Shown again with tmux's cnorm, which leaves the shape alone: the
        # block is not sent again.
        self.pane.wait_quiet()
        self.assertEqual(self.pane.output_bytes().count(BLINKING_BLOCK), 1)


class Keys(PaneTest):
    # What send-keys types, and the codes the program must read for it.
    TABLE = [
        (("Up",), "0 72"), (("Down",), "0 80"), (("Left",), "0 75"), (("Right",), "0 77"),
        (("Home",), "0 71"), (("End",), "0 79"), (("PPage",), "0 73"), (("NPage",), "0 81"),
        (("IC",), "0 82"), (("DC",), "0 83"), (("F1",), "0 59"), (("F5",), "0 63"),
        (("F10",), "0 68"), (("F12",), "0 134"), (("M-x",), "0 45"), (("M-q",), "0 16"),
        (("M-1",), "0 120"), (("Escape",), "27"), (("Enter",), "13"), (("KPEnter",), "13"),
        (("C-j",), "10"), (("C-m",), "13"),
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
        # A sequence cut short, and Alt+[ (Esc and "[" with nothing after),
        # are one unknown key each, and the program goes on reading.
        self.expect(lambda: self.pane.send_bytes(b"\x1b["), "0 255")
        self.expect(lambda: self.pane.send("M-["), "0 255")
        self.expect(lambda: self.pane.send_bytes(b"\x1b[1;"), "0 255")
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

    def test_muted_beeps_ring_nothing_and_take_as_long_as_heard_ones(self):
        # Without a device a beep would ring the bell; with ALSA's file
        # plugin the device, once opened, would write its file.
        audio = "/tmp/vt-e2e-muted-%d.raw" % os.getpid()
        config = "/tmp/vt-e2e-muted-%d.conf" % os.getpid()
        with open(config, "w") as f:
            f.write('pcm.!default { type file slave.pcm { type null } file "%s" format "raw" }\n'
                    % audio)
        self.addCleanup(os.remove, config)
        self.addCleanup(lambda: os.path.exists(audio) and os.remove(audio))
        for env in ({}, {"ALSA_CONFIG_PATH": config}):
            with self.subTest(env=env):
                pane = self.start(80, 30, mute=True, env=env)
                pane.wait_ready()
                start = time.monotonic()
                pane.send("b")
                pane.send("a")  # read once both beeps are over
                pane.wait_echo("97", 2)
                self.assertGreaterEqual(time.monotonic() - start, 2 * 0.25)
                pane.send("q")
                self.assertEqual(pane.wait_ended(), 0)
                # The BEL that ends the cursor colour's string is no bell.
                strings = re.compile(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)")
                self.assertNotIn(b"\x07", strings.sub(b"", pane.output_bytes()))
                self.assertEqual(pane.bells(), 0)
                self.assertFalse(os.path.exists(audio), "the audio device was opened")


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
        self.assert_own_shape_back(pane)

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
                self.assert_own_shape_back(pane)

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
        state = tempfile.mkdtemp(prefix="vt-e2e-state-")
        self.addCleanup(shutil.rmtree, state, True)
        env = dict(os.environ, TERM="tmux-256color", LC_ALL="C.UTF-8", XDG_STATE_HOME=state)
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
        # RETURN's stderr is the terminal again, not the game's log.
        pane.wait(lambda: "RETURN ON STDERR" in pane.lines(), "RETURN's text on stderr")
        self.assert_restored(pane)
        self.assert_own_shape_back(pane)

    def test_hand_over_to_nothing_ends_quietly(self):
        pane = self.start(80, 30, with_return=False)
        pane.wait_ready()
        pane.send("x")
        self.assertEqual(pane.wait_ended(), 0)
        self.assert_restored(pane)
        self.assertEqual([line for line in pane.lines() if line.strip()], ["PROBE ENDED"])

    def test_no_terminal_is_one_clear_line_and_status_1(self):
        self.assert_needs_a_terminal(PROBE)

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

    def test_eight_colors_make_bright_foregrounds_bold(self):
        pane = self.start(80, 30, term="screen")
        pane.wait_ready()
        cells = pane.cells()
        # PC colour -> ANSI colour (blue and red change places), bold when bright.
        for fg, bg, want in [(12, 1, (1, 4, True)), (6, 0, (3, 0, False)),
                             (7, 9, (7, 4, False)), (15, 14, (7, 3, True))]:
            cell = pane.cell(cells, 2 + bg, 1 + fg)
            self.assertEqual((cell.fg, cell.bg, cell.bold), want, (fg, bg))

    def test_without_cursor_shapes_the_block_is_the_terminals_own(self):
        # The Linux console: no Ss, but cvvis is its block and cnorm its usual cursor.
        cvvis, cnorm = b"\x1b[?25h\x1b[?8c", b"\x1b[?25h\x1b[?0c"
        pane = self.start(80, 30, term="linux")
        pane.wait_ready()
        pane.wait(lambda: cvvis in pane.output_bytes(), "the block cursor")
        pane.send("c")
        pane.wait_echo("99", 1)
        pane.send("c")
        pane.wait_echo("99", 2)
        pane.wait(lambda: pane.output_bytes().count(cvvis) == 2, "the block once more")
        pane.send("q")
        self.assertEqual(pane.wait_ended(), 0)
        output = pane.output_bytes()
        self.assertGreater(output.rfind(cnorm), output.rfind(cvvis))
        self.assertIsNone(re.search(rb"\x1b\[[0-9]* q", output))

    def test_sixteen_colors_in_ansi_order(self):
        if not have_terminfo("xterm-16color"):
            self.skipTest("no terminfo entry xterm-16color (package ncurses-term)")
        pane = self.start(80, 30, term="xterm-16color")
        pane.wait_ready()
        cells = pane.cells()
        for fg, bg, want in [(12, 1, (9, 4)), (6, 0, (3, 0)), (1, 4, (4, 1)), (14, 9, (11, 12))]:
            cell = pane.cell(cells, 2 + bg, 1 + fg)
            self.assertEqual((cell.fg, cell.bg, cell.bold), want + (False,), (fg, bg))


# An ALSA configuration that fails the way a machine without a sound card
# does, with a dozen lines on stderr, whatever cards this machine has.
BROKEN_ALSA_CONFIG = 'pcm.!default { type hw card { @func card_inum card "vt_no_such_card" } }\n'


def sound_through_alsa():
    """Whether the probe has the speaker module beside it, which plays through ALSA."""
    return os.path.exists(os.path.join(os.path.dirname(PROBE), "vexilar-tirven-speaker.so"))


class ConfigFeeder:
    """A FIFO that hands the audio library its configuration late, each time
    it is read: an audio device that takes its time to fail, as one does on
    a loaded machine."""

    def __init__(self, path, delay):
        self.path = path
        self.done = False
        os.mkfifo(path)
        self.thread = threading.Thread(target=self.feed, args=(delay,), daemon=True)
        self.thread.start()

    def feed(self, delay):
        time.sleep(delay)
        while not self.done:
            with open(self.path, "w") as fifo:  # waits for a reader
                if not self.done:
                    fifo.write(BROKEN_ALSA_CONFIG)
            time.sleep(0.02)

    def close(self):
        self.done = True
        # A writer still waiting for a reader is let go.
        os.close(os.open(self.path, os.O_RDONLY | os.O_NONBLOCK))
        self.thread.join(WAIT_SECONDS)


class LibraryOutput(PaneTest):
    def test_what_the_audio_library_prints_goes_to_the_log_and_not_the_screen(self):
        if not sound_through_alsa():
            self.skipTest("no ALSA library to print")
        fifo = "/tmp/vt-e2e-alsa-%d.conf" % os.getpid()
        pane = self.start(80, 30, env={"ALSA_CONFIG_PATH": fifo})
        # Half a second: far longer than start-up waits for the device.
        feeder = ConfigFeeder(fifo, 0.5)
        self.addCleanup(lambda: os.remove(fifo))
        self.addCleanup(feeder.close)
        pane.wait_ready()
        # The first beeps make the speaker, whose device takes its time to
        # fail: they are the bell, and the game goes on meanwhile.
        pane.send("b")
        pane.wait(lambda: pane.bells() == 2, "two bells")
        pane.wait_echo("98", 1)
        complaint = "cannot find card 'vt_no_such_card'"
        pane.wait(lambda: complaint in (pane.library_log() or "") or
                  any(complaint in line for line in pane.lines(joined=True)),
                  "the audio library's complaint")
        # The device failed: beeps are the bell from then on, and the screen
        # is the probe's alone.
        pane.send("b")
        pane.wait(lambda: pane.bells() == 4, "four bells")
        pane.wait_echo("98", 2)
        lines = pane.lines()
        self.assertNotIn(b"ALSA", pane.output_bytes())
        self.assertTrue(all(line[:20].strip() == "" and line[60:].strip() == ""
                            for line in lines[:30]), "\n".join(lines))
        self.assertEqual(pane.row_text(1, lines).rstrip(), "MOVED UP")
        self.assertEqual(pane.row_text(25, lines).rstrip(), "ROW 25 STAYS")
        self.assertIn("ALSA lib", pane.library_log())
        pane.send("q")
        self.assertEqual(pane.wait_ended(), 0)
        self.assert_restored(pane)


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
