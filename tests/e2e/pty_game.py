"""The real game on a bare pseudo-terminal of the test's own, read byte for
byte: no terminal emulator between the game and the test."""

import argparse
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest


class PtyReader:
    """The test's end of a pty: what the game wrote, read as it comes, and
    what the test types. fd and output are set by whoever opens the pty."""

    def on_output(self):
        """Called after every read, for a test that plays the terminal's part."""

    def drain(self, seconds):
        """Reads what the game writes for up to seconds, until it pauses."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            r, _, _ = select.select([self.fd], [], [], max(left, 0))
            if not r:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data
            self.on_output()

    def send(self, data):
        os.write(self.fd, data)


class PtyGame(PtyReader):
    """The game on a pty of rows x 80, with its own PATH (no RETURN on it)
    and its own state folder for the log of what its libraries print."""

    def __init__(self, game, arguments, variables, rows, wait_seconds):
        self.dir = tempfile.mkdtemp(prefix="vt-pty-")
        env = dict(os.environ, LC_ALL="C.UTF-8", PATH=self.dir,
                   XDG_STATE_HOME=os.path.join(self.dir, "state"))
        for name in ("COLORTERM", "ESCDELAY"):
            env.pop(name, None)
        env.update(variables)
        self.wait_seconds = wait_seconds
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
            os.execve(game, [game] + arguments, env)
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        self.status = None

    def wait_for(self, text, start=0):
        """Waits until the game has written text, at or after byte start."""
        end = time.monotonic() + self.wait_seconds
        while text not in self.output[start:]:
            if time.monotonic() > end:
                raise AssertionError("timed out waiting for %r" % text)
            self.drain(0.05)

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
        return self.status is not None

    def end_status(self):
        end = time.monotonic() + self.wait_seconds
        while not self.ended():
            if time.monotonic() > end:
                raise AssertionError("the game did not end")
            self.drain(0.02)
        self.drain(0)
        return os.waitstatus_to_exitcode(self.status)

    def close(self):
        if not self.ended():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.dir, ignore_errors=True)


def run_tests(module_globals):
    """Runs the calling script's tests against the game that --game names,
    which the script reads from its GAME."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    options, rest = parser.parse_known_args()
    module_globals["GAME"] = os.path.abspath(options.game)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)
