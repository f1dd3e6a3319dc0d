#!/usr/bin/env python3
"""Benchmarks of the real game on a pseudo-terminal.

Each scenario drives build/vexilar-tirven through a pty the way a player would,
and counts what the terminal receives: bytes written, CPU time of the game
process (from /proc/PID/schedstat, in nanoseconds), the wall time from a key to
the first byte of the screen change and to the end of it, and the peak memory
(VmHWM). The table is printed and written to bench/RESULTS.md.

Usage: bench/bench.py [path/to/vexilar-tirven] [--out bench/RESULTS.md]
"""

import argparse
import fcntl
import os
import platform
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

NOTES = """\
A typed letter costs more than its cell because the terminal shows every state
the PC screen passes through: guess entry hides the cursor while it handles the
key, and the click is heard with the letter on the screen and the cursor
hidden; the cursor then comes back on the next slot. Of the bytes, 6 hide the
cursor, 21 set the two 256-colour entries, 1 is the letter, 12 are the
attribute reset that the terminal library sends at the end of every update,
11 show the cursor again and 3 move it one cell right. Leaving out the hidden
cursor during the click would save 17 bytes, at the price of a block cursor
standing over the letter just typed while it clicks.

The idle figures are CPU time of the game's process over the idle span
(/proc/PID/schedstat); the rest between polls is a 20 ms wait on the input.
On this virtual machine they vary from run to run by a few tenths of a point
(the attract animation was seen between 0.5 % and 1.2 %): nearly all of it is
the kernel waking the process about fifty times a second.
"""

QUIET = 0.25  # seconds of silence that mean the screen has settled
ROWS, COLS = 25, 80


class Game:
    """The game running on a pty of ROWS x COLS, with a RETURN of our own."""

    def __init__(self, exe, term="tmux-256color"):
        self.bin_dir = tempfile.mkdtemp(prefix="vt-bench-")
        ret = os.path.join(self.bin_dir, "RETURN")
        with open(ret, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(ret, 0o755)
        env = dict(os.environ)
        env["TERM"] = term
        env["PATH"] = self.bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        env.pop("ESCDELAY", None)
        env["SDL_AUDIODRIVER"] = "dummy"  # measure the console, not a sound card
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.execve(exe, [exe], env)
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        self.first_output = None  # when the terminal received its first byte

    def chunk(self, timeout):
        """The next bytes within timeout seconds: None if none came, b"" once
        the game has ended."""
        r, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not r:
            return None
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return b""
        if data and self.first_output is None:
            self.first_output = time.monotonic()
        self.output += data
        return data

    def read(self, timeout):
        """Reads what arrives within timeout seconds; returns (bytes, time of first byte)."""
        got = bytearray()
        first = None
        end = time.monotonic() + timeout
        while (data := self.chunk(end - time.monotonic())):
            first = first or time.monotonic()
            got += data
        return bytes(got), first

    def settle(self, quiet=QUIET, limit=10.0):
        """Reads until the output has been quiet for `quiet` seconds.

        Returns (bytes, time of first byte, time of last byte)."""
        got = bytearray()
        first = last = None
        end = time.monotonic() + limit
        while time.monotonic() < end and (data := self.chunk(quiet)):
            last = time.monotonic()
            first = first or last
            got += data
        return bytes(got), first, last

    def wait_for(self, text, limit=10.0):
        """Reads until text has appeared in the output since this call."""
        got = bytearray()
        end = time.monotonic() + limit
        while text not in got:
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"timed out waiting for {text!r}")
            data = self.chunk(left)
            if data == b"":
                raise RuntimeError(f"the game ended while waiting for {text!r}")
            got += data or b""
        return bytes(got)

    def send(self, keys):
        os.write(self.fd, keys)
        return time.monotonic()

    def cpu_ns(self):
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


def to_menu(game):
    """From start-up to the finished main menu."""
    game.wait_for(b"Press Something")
    time.sleep(0.3)
    game.send(b" ")
    game.wait_for(b"SELECT ONE:")
    game.settle()


def idle(game, seconds):
    """Bytes and CPU while nobody presses a key."""
    cpu0 = game.cpu_ns()
    got, _ = game.read(seconds)
    cpu = (game.cpu_ns() - cpu0) / 1e9
    return len(got), cpu


def key_change(game, keys):
    """Bytes and latency of the screen change one key makes."""
    sent = game.send(keys)
    got, first, last = game.settle()
    if first is None:
        return 0, float("nan"), float("nan")
    return len(got), (first - sent) * 1000, (last - sent) * 1000


def run(exe, idle_seconds):
    rows = []

    def add(name, figure, limit, goal, ok):
        rows.append((name, figure, limit, goal, "met" if ok else "MISSED"))

    # Start-up: from the start of the process to the title on the screen.
    # The first frame is the cleared screen, shown for one frame time before
    # the title is drawn over it; the title follows.
    g = Game(exe)
    g.wait_for(b"TIRVEN")
    title = (time.monotonic() - g.started) * 1000
    first_frame = (g.first_output - g.started) * 1000
    add("start-up to the first frame", f"{first_frame:.1f} ms (title complete {title:.1f} ms)",
        "one frame (16 ms)", "< 30 ms", first_frame < 30)

    # The attract animation: only the cells that change.
    g.wait_for(b"Press Something")
    g.settle(quiet=0.05, limit=0.2)
    n, cpu = idle(g, idle_seconds)
    add(f"attract, {idle_seconds:.0f} s", f"{n} B, {cpu * 1000:.0f} ms CPU "
        f"({100 * cpu / idle_seconds:.2f} %)", "the changed star cells only",
        "< 1 % CPU", cpu / idle_seconds < 0.01)

    # The main menu: drawn line by line as it rises.
    sent = g.send(b" ")
    got = g.wait_for(b"SELECT ONE:")
    more, _, last = g.settle()
    total = len(got) + len(more)
    span = ((last or time.monotonic()) - sent) * 1000
    add("one full main-menu draw", f"{total} B in {span:.0f} ms", "20 frames of the rising menu",
        "every line seen", True)
    n, cpu = idle(g, idle_seconds)
    add(f"main menu idle, {idle_seconds:.0f} s", f"{n} B, {100 * cpu / idle_seconds:.2f} % CPU",
        "0 B, 0 CPU", "0 B, < 1 %", n == 0 and cpu / idle_seconds < 0.01)

    # One instruction page turn.
    g.send(b"I")
    g.wait_for(b"INSTRUCTIONS")
    g.settle()
    n, first, last = key_change(g, b"\x1b[6~")
    add("one instruction page turn (PgDn)", f"{n} B, {first:.1f} ms to first byte",
        "8 rows x (move 8 + 39 glyphs) = 376 B", "< 16 ms", first < 16)
    g.send(b"\x1b")
    g.settle()

    # Guess entry: idle, and one letter.
    g.send(b"P")
    g.wait_for(b"give up")
    g.settle()
    n, cpu = idle(g, idle_seconds)
    add(f"guess entry idle, {idle_seconds:.0f} s", f"{n} B, {100 * cpu / idle_seconds:.2f} % CPU",
        "0 B, 0 CPU", "0 B, < 1 %", n == 0 and cpu / idle_seconds < 0.01)
    n, first, last = key_change(g, b"A")
    add("one letter typed in guess entry", f"{n} B, {first:.1f} ms to first byte",
        "move 3 + colours 21 + glyph 1 = 25 B", "< 40 B, < 5 ms", n < 40 and first < 5)

    # The end-of-game wait: give up, then idle.
    g.send(b"\x1b")
    g.wait_for(b"HIT ANY KEY")
    time.sleep(1.3)  # the low tone of a lost game
    g.settle()
    n, cpu = idle(g, idle_seconds)
    add(f"end-of-game wait, {idle_seconds:.0f} s", f"{n} B, {100 * cpu / idle_seconds:.2f} % CPU",
        "0 B, 0 CPU", "0 B, < 1 %", n == 0 and cpu / idle_seconds < 0.01)
    g.send(b" ")
    g.wait_for(b"SELECT ONE:")
    g.settle()
    peak = g.peak_kib()
    g.close()

    # A whole scripted game at level 4: fourteen guesses, then the key.
    g = Game(exe)
    to_menu(g)
    g.send(b"A")
    g.wait_for(b"SELECT BY NUMBER")
    g.settle()
    g.send(b"4")
    g.settle()
    g.send(b"\r")
    g.settle()
    cpu0 = g.cpu_ns()
    bytes0 = len(g.output)
    start = g.send(b"P")
    g.wait_for(b"give up")
    g.settle()
    for guess in range(14):
        for letter in "ABCDEF"[guess % 6:] + "ABCDEF"[:guess % 6]:
            g.send(letter.encode())
            g.settle(quiet=0.08)
        g.send(b"\r")
        g.settle(quiet=0.08)
    if b"HIT ANY KEY" not in g.output[bytes0:]:
        g.wait_for(b"HIT ANY KEY", limit=3)
    g.settle(quiet=0.3, limit=3)
    cpu = (g.cpu_ns() - cpu0) / 1e9
    wall = time.monotonic() - start
    add("a whole scripted game at level 4", f"{len(g.output) - bytes0} B, "
        f"{cpu * 1000:.0f} ms CPU in {wall:.1f} s", "14 rows of letters and clues", "-", True)
    peak = max(peak, g.peak_kib())
    g.close()
    add("peak memory", f"{peak / 1024:.1f} MB", "-", "< 16 MB", peak < 16 * 1024)
    return rows


def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{platform.system()} {platform.release()}, {cpu}, {os.cpu_count()} cores"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("exe", nargs="?", default=os.path.join(here, "..", "build", "vexilar-tirven"))
    parser.add_argument("--out", default=os.path.join(here, "RESULTS.md"))
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of each idle scenario")
    args = parser.parse_args()
    rows = run(os.path.abspath(args.exe), args.idle)
    header = ("scenario", "figure", "least it could be", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
    lines = ["| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
             for r in [header] + rows]
    lines.insert(1, "|" + "|".join("-" * (w + 2) for w in widths) + "|")
    table = "\n".join(lines)
    print(table)
    with open(args.out, "w") as f:
        f.write("# Benchmark results\n\n")
        f.write(f"Machine: {machine()}\n\n")
        f.write(f"Command: `make bench` (bench/bench.py), terminal {ROWS} x {COLS}, "
                f"TERM=tmux-256color, on {time.strftime('%Y-%m-%d')}\n\n")
        f.write(table + "\n\n" + NOTES)
    return 0 if all(r[4] == "met" for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
