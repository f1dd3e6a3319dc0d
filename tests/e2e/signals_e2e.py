#!/usr/bin/env python3
"""The game on a bare pseudo-terminal, as a job of its own (its own process
group in the foreground, as a shell with job control starts it), sent the
signals a terminal program meets: every signal whose default ends a
program, at the menu and in a game, gives the terminal back (its modes
compared as `stty -a` shows them); a signal inherited as ignored stays
ignored; Ctrl-C at once ends as later; 200 Ctrl-Z / fg pairs in a row leave
it running, drawn and in its own modes; a Ctrl-Z during the exit leaves the
terminal cooked; a resize to 40000 x 40000, and a start at that size, cost
no more than the screen; after the game, without an alternate screen, the
prompt comes at the top of the cleared screen.

    signals_e2e.py --game PATH [unittest arguments]
"""

import fcntl
import os
import pty
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from pty_game import PtyReader, run_tests

GAME = ""
WAIT_SECONDS = 30
ENDING = ["SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGPIPE", "SIGUSR1", "SIGUSR2", "SIGALRM",
          "SIGXCPU", "SIGXFSZ", "SIGSYS", "SIGTRAP", "SIGVTALRM", "SIGPROF", "SIGPWR",
          "SIGSTKFLT"]
MENU = b"QUIT"
BOARD = b"give up"


def stty_of(fd):
    """The terminal's modes as `stty -a` prints them."""
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


class Job(PtyReader):
    """The game as a job on a pty of rows x columns: a session leader (the
    job's shell) starts it in a process group of its own, makes that the
    terminal's foreground group, waits for it through its stops and writes
    its status and the terminal's modes before and after."""

    def __init__(self, rows=30, columns=80, env=None, ignored=(), term="tmux-256color"):
        self.dir = tempfile.mkdtemp(prefix="vt-signals-")
        variables = dict(os.environ, LC_ALL="C.UTF-8", PATH=self.dir, TERM=term,
                         SDL_AUDIODRIVER="vt-no-such-driver",
                         XDG_STATE_HOME=os.path.join(self.dir, "state"))
        for name in ("COLORTERM", "ESCDELAY", "SSH_CONNECTION", "SSH_TTY"):
            variables.pop(name, None)
        variables.update(env or {})
        pid, fd = pty.fork()
        if pid == 0:
            self.shell(rows, columns, variables, ignored)
        self.shell_pid, self.fd = pid, fd
        self.output = bytearray()
        self.pid = self.wait(lambda: self.read_int("pid"), "the game's pid")

    def shell(self, rows, columns, variables, ignored):
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            self.write("before", stty_of(0))
            # As an interactive shell: its own Ctrl-C and Ctrl-\ are ignored.
            for sig in (signal.SIGTTOU, signal.SIGINT, signal.SIGQUIT):
                signal.signal(sig, signal.SIG_IGN)
            game = os.fork()
            if game == 0:
                # As a shell starts a job: Python's own ignored signals are
                # the defaults again, and only the test's stay ignored; then
                # the job's own group takes the terminal.
                # (SIGTTOU last: taking the terminal from the background needs it ignored).
                for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGXFSZ):
                    signal.signal(sig, signal.SIG_DFL)
                for sig in ignored:
                    signal.signal(sig, signal.SIG_IGN)
                os.setpgid(0, 0)
                os.tcsetpgrp(0, os.getpid())
                if signal.SIGTTOU not in ignored:
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.execve(GAME, [GAME], variables)
            # The job is known once it has the terminal, so that a Ctrl-C
            # typed the moment it starts reaches the job, not the shell.
            deadline = time.monotonic() + WAIT_SECONDS
            while os.tcgetpgrp(0) != game and time.monotonic() < deadline:
                time.sleep(0.001)
            self.write("pid", str(game))
            while True:
                _, status = os.waitpid(game, os.WUNTRACED)
                if os.WIFSTOPPED(status):
                    self.write("stopped", stty_of(0))
                    continue
                break
            os.tcsetpgrp(0, os.getpgrp())
            self.write("after", stty_of(0))
            # The status as a shell reports it: 128 + the signal for a death by one.
            code = os.waitstatus_to_exitcode(status)
            self.write("status", str(128 - code if code < 0 else code))
            time.sleep(600)
        finally:
            os._exit(0)

    def write(self, name, text):
        with open(os.path.join(self.dir, name + ".part"), "w") as f:
            f.write(text)
        os.replace(os.path.join(self.dir, name + ".part"), os.path.join(self.dir, name))

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        except OSError:
            return None

    def read_int(self, name):
        text = self.read(name)
        return int(text) if text else None

    def wait(self, condition, what, seconds=WAIT_SECONDS):
        end = time.monotonic() + seconds
        while True:
            value = condition()
            if value is not None and value is not False:
                return value
            if time.monotonic() > end:
                raise AssertionError("timed out waiting for %s" % what)
            self.drain(0.02)

    def wait_for(self, text, start=0):
        self.wait(lambda: text in self.output[start:], repr(text))

    def quiet(self, seconds=0.3, most=2.0):
        """Waits until the game has written nothing for a moment, or at most
        a while (the attract never rests)."""
        end = time.monotonic() + most
        while time.monotonic() < end:
            size = len(self.output)
            self.drain(seconds)
            if len(self.output) == size:
                return

    def state(self):
        with open("/proc/%d/stat" % self.pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def status(self):
        return self.wait(lambda: self.read_int("status"), "the game's end")

    def reach(self, where):
        # A key at the title or the attract brings the menu; one typed while
        # the screen empties the keyboard is lost, so it is typed again.
        self.quiet()
        end = time.monotonic() + WAIT_SECONDS
        while MENU not in self.output:
            if time.monotonic() > end:
                raise AssertionError("the menu never came")
            self.send(b" ")
            self.quiet()
        if where == "game":
            mark = len(self.output)
            self.send(b"P")
            self.wait_for(BOARD, mark)
        self.quiet()

    def close(self):
        for pid in (self.pid, self.shell_pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except (OSError, TypeError):
                pass
        try:
            os.waitpid(self.shell_pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        subprocess.run(["rm", "-rf", self.dir])


class SignalTest(unittest.TestCase):
    def job(self, **kwargs):
        job = Job(**kwargs)
        self.addCleanup(job.close)
        return job

    def assert_given_back(self, job):
        self.assertEqual(job.read("after"), job.read("before"))


class Signals(SignalTest):
    def test_every_ending_signal_gives_the_terminal_back(self):
        for where in ("menu", "game"):
            for name in ENDING:
                with self.subTest(where=where, signal=name):
                    sig = getattr(signal, name)
                    job = self.job()
                    job.reach(where)
                    os.kill(job.pid, sig)
                    self.assertEqual(job.status(), 128 + sig)
                    self.assert_given_back(job)
                    job.drain(0.1)
                    self.assertTrue(job.output.endswith(b"\x1b[?1049l\x1b[0 q\x1b]112\x07"),
                                    bytes(job.output[-60:]))

    def test_a_signal_inherited_as_ignored_stays_ignored(self):
        job = self.job(ignored=(signal.SIGHUP, signal.SIGPIPE))
        job.reach("menu")
        os.kill(job.pid, signal.SIGHUP)
        os.kill(job.pid, signal.SIGPIPE)
        job.quiet(0.5)
        self.assertIsNone(job.read("status"), "an ignored signal ended the game")
        mark = len(job.output)
        job.send(b"I")
        job.wait_for(b"IN THIS GAME", mark)
        os.kill(job.pid, signal.SIGTERM)
        self.assertEqual(job.status(), 128 + signal.SIGTERM)
        self.assert_given_back(job)

    def test_ctrl_c_at_once_ends_as_later(self):
        for delay in (0, 0.01, 0.02, 0.035, 0.05):
            with self.subTest(delay=delay):
                job = self.job()
                time.sleep(delay)
                job.send(b"\x03")
                self.assertEqual(job.status(), 128 + signal.SIGINT)
                self.assert_given_back(job)


class Suspend(SignalTest):
    def test_200_stop_and_continue_pairs_leave_it_running_drawn_and_raw(self):
        job = self.job()
        job.reach("menu")
        for _ in range(200):
            os.kill(job.pid, signal.SIGTSTP)
            os.kill(job.pid, signal.SIGCONT)
            job.drain(0)
        job.quiet(0.5)
        self.assertNotEqual(job.state(), "T", "the game stayed stopped")
        modes = termios.tcgetattr(job.fd)
        self.assertEqual(modes[3] & (termios.ECHO | termios.ICANON), 0, "the shell's modes")
        # Drawn and listening: the instructions come at their key.
        mark = len(job.output)
        job.send(b"I")
        job.wait_for(b"IN THIS GAME", mark)
        os.kill(job.pid, signal.SIGTERM)
        self.assertEqual(job.status(), 128 + signal.SIGTERM)
        self.assert_given_back(job)

    def test_stopped_it_gives_the_terminal_back_and_takes_it_again_whole(self):
        job = self.job()
        job.reach("game")
        os.kill(job.pid, signal.SIGTSTP)
        job.wait(lambda: job.read("stopped"), "the stop")
        self.assertEqual(job.read("stopped"), job.read("before"))
        mark = len(job.output)
        os.kill(job.pid, signal.SIGCONT)
        job.wait_for(BOARD, mark)
        job.quiet()
        self.assertIn(b"V-E-X-I-L-A-R", job.output[mark:], "the whole board again")
        os.kill(job.pid, signal.SIGTERM)
        self.assertEqual(job.status(), 128 + signal.SIGTERM)

    def test_a_ctrl_z_during_the_exit_leaves_the_terminal_cooked(self):
        job = self.job()
        job.reach("menu")
        os.kill(job.pid, signal.SIGTERM)
        try:
            os.kill(job.pid, signal.SIGTSTP)
        except ProcessLookupError:
            pass  # the game had already ended
        deadline = time.monotonic() + WAIT_SECONDS
        while job.read("status") is None and time.monotonic() < deadline:
            if job.read("stopped") is not None:
                self.assertEqual(job.read("stopped"), job.read("before"))
                os.kill(job.pid, signal.SIGCONT)
                break
            job.drain(0.01)
        self.assertEqual(job.status(), 128 + signal.SIGTERM)
        self.assert_given_back(job)


class Sizes(SignalTest):
    def peak_kib(self, job):
        with open("/proc/%d/status" % job.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def test_a_resize_to_40000_by_40000_and_a_start_at_that_size(self):
        job = self.job()
        job.reach("menu")
        mark = len(job.output)
        fcntl.ioctl(job.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40000, 40000, 0, 0))
        # Centred: the screen's first row on line 19988, its first column 19981.
        job.wait_for(b"\x1b[19988;19981H", mark)
        job.quiet()
        self.assertLess(len(job.output) - mark, 20000, "more than the screen was written")
        self.assertLess(self.peak_kib(job), 16 * 1024)
        os.kill(job.pid, signal.SIGTERM)
        self.assertEqual(job.status(), 128 + signal.SIGTERM)
        big = self.job(rows=40000, columns=40000)
        big.reach("menu")
        self.assertLess(self.peak_kib(big), 16 * 1024)
        os.kill(big.pid, signal.SIGTERM)
        self.assertEqual(big.status(), 128 + signal.SIGTERM)


class Prompt(SignalTest):
    def test_without_an_alternate_screen_the_prompt_is_at_the_top_of_the_cleared_screen(self):
        for term in ("linux", "vt100"):
            with self.subTest(term=term):
                job = self.job(term=term)
                job.reach("menu")
                deadline = time.monotonic() + WAIT_SECONDS
                while job.read("status") is None and time.monotonic() < deadline:
                    job.send(b"Q" if b"HIT ANY KEY" not in job.output else b" ")
                    job.quiet()
                self.assertEqual(job.status(), 0)
                self.assert_given_back(job)
                # The last of the game: the screen cleared (the cursor home),
                # then nothing that moves the cursor again.
                tail = bytes(job.output[job.output.rfind(b"\x1b[H\x1b[J"):])
                self.assertTrue(tail.startswith(b"\x1b[H\x1b[J"), tail)
                self.assertNotIn(b"H", tail[len(b"\x1b[H\x1b[J"):], tail)


if __name__ == "__main__":
    run_tests(globals())
