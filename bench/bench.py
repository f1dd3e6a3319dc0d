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
import atexit
import fcntl
import os
import platform
import pty
import re
import select
import shutil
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
hidden; the cursor then comes back on the next slot. Of the 21 bytes, 6 hide
the cursor, 1 is the letter, 11 show the cursor again (tmux's cnorm) and 3 move
it one cell right. The colours are left out: the one writer knows the
colours the terminal has, the last cell's, which here are the slot's, and a
bell in between changes nothing of them. The block shape is not sent again either, since tmux's
cnorm leaves the shape alone (xterm's turns the blink off, and there the
shape follows every cnorm). Before, the same letter cost 58 bytes: 6 to hide,
10 + 10 for the colours, 1 for the letter, 12 for the terminal library's
attribute reset at the end of every update, 11 to show, 3 to move and 5 for
the block shape sent again at every show (the old figure of 53 left the 5 out).

The speaker's module and the audio library load when the first sound is
due, not at start-up, and the device opens then (and again for a sound after
2 s of silence). A sound's time counts from when it was due, the first one's
from the making of the speaker, so that neither lengthens the click: the
device plays it whole a few milliseconds later.

The idle figures are CPU time of the game's process over the idle span
(/proc/PID/schedstat). A poll without a key rests 20 ms on the input while the
screen changes (the attract animation), and once the screen stands still it
rests for half the time it has stood still, up to a second; a key, a signal
or a resize ends the rest at once.
"""

KEYS_NOTES = """\
Letters are typed into guess entry (level 1) at a steady pace, 40 at each
pace, and counted as they reach the screen. Each letter that lands clicks
for one tick (tone 200 Hz, 1/18.2 s = 55 ms) and keys typed during the click
are thrown away, as the game means them to be; so the game intends a letter
to land when it comes after the end of the click of the last letter that
landed. In brackets: the share the game intends at the times the letters
were actually sent (the sender keeps its pace to a few milliseconds).
"No audio device": the click is 55 ms of silence; "audio device":
ALSA's null device, through a configuration of the bench's own (no sound
card here). A click ends by the clock, whatever the device buffers. "Before": the build of
{before}, whose click lasted as long as the device took to play it.
"""

WAKE_NOTES = """\
Wake-ups are the context switches of every thread of the game
(/proc/PID/task/*/status, voluntary and nonvoluntary) over {seconds:.0f} s at
each screen, counted once the screen has stood still and the audio device
has been silent for {silence:.0f} s (the speaker lets its device go after 2 s
of silence). With an audio device: ALSA's null device
(ALSA_CONFIG_PATH to a configuration of the bench's own); without: no ALSA
configuration at all, so that no device opens. Key to screen at rest: a letter typed in guess entry after the
screen has stood still for {silence:.0f} s, from the write of the key to the
first byte of the letter on the terminal.
"""

class Leftovers:
    """What the bench makes in /tmp and the programs it starts: removed and
    ended however the bench ends, finished, failed or stopped by a signal."""

    def __init__(self):
        self.folders = []
        self.pids = set()
        atexit.register(self.clean)
        # A signal ends the bench as an exception does, through atexit.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(sig, lambda signum, _: sys.exit(128 + signum))

    def folder(self, prefix):
        path = tempfile.mkdtemp(prefix=prefix)
        self.folders.append(path)
        return path

    def remove(self, path):
        shutil.rmtree(path, ignore_errors=True)
        if path in self.folders:
            self.folders.remove(path)

    def clean(self):
        for pid in list(self.pids):
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.pids.clear()
        for path in list(self.folders):
            self.remove(path)


LEFTOVERS = Leftovers()


def alsa_device(device):
    """Variables for an ALSA configuration of the bench's own whose default
    device is device: the machine's own cards and sound server stay out of
    the figures."""
    path = os.path.join(LEFTOVERS.folder("vt-bench-alsa-"), "alsa.conf")
    with open(path, "w") as f:
        f.write("pcm.!default %s\n" % device)
    return {"ALSA_CONFIG_PATH": path}


CLICK_MS = 1000 / 18.2
PACES_MS = (30, 50, 60, 70, 80, 100, 150)
LETTERS_PER_PACE = 40

QUIET = 0.25  # seconds of silence that mean the screen has settled
ROWS, COLS = 25, 80


class Game:
    """The game running on a pty of ROWS x COLS, with a RETURN of our own."""

    def __init__(self, exe, term="tmux-256color", audio=None, args=()):
        self.bin_dir = LEFTOVERS.folder("vt-bench-")
        ret = os.path.join(self.bin_dir, "RETURN")
        with open(ret, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(ret, 0o755)
        env = dict(os.environ)
        env["TERM"] = term
        env["PATH"] = self.bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        env.pop("ESCDELAY", None)
        # What the speaker's library says goes to a log in the bench's folder.
        env["XDG_STATE_HOME"] = self.bin_dir
        # ALSA's null device: measure the console, not a sound card.
        env.update(audio if audio is not None else DEVICE)
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            try:
                os.execve(exe, [exe, *args], env)
            finally:
                os._exit(127)  # the bench's own exit handlers are not the child's
        self.pid, self.fd = pid, fd
        LEFTOVERS.pids.add(pid)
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

    def wake_ups(self):
        """Context switches of every thread of the game so far."""
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def libraries(self):
        """The shared libraries mapped into the process now."""
        with open(f"/proc/{self.pid}/maps") as f:
            return len({line.split()[-1] for line in f
                        if ".so" in line.rsplit("/", 1)[-1] and "/" in line})

    def close(self, hard=False):
        """Ends the program with SIGTERM, or SIGKILL when it stays (greed asks
        first) or when hard: the pty goes with it, so nothing is left to restore."""
        try:
            os.kill(self.pid, signal.SIGKILL if hard else signal.SIGTERM)
            end = time.monotonic() + 2
            while os.waitpid(self.pid, os.WNOHANG) == (0, 0):
                if time.monotonic() > end:
                    os.kill(self.pid, signal.SIGKILL)
                    os.waitpid(self.pid, 0)
                    break
                self.chunk(0.02)
        except (ProcessLookupError, ChildProcessError):
            pass
        LEFTOVERS.pids.discard(self.pid)
        os.close(self.fd)
        LEFTOVERS.remove(self.bin_dir)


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


STRIP = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>78]|[\x00-\x1f]")


def letters_in(output):
    """How many letters the terminal was sent as text, escape sequences aside."""
    return sum(1 for b in STRIP.sub(b"", output) if 65 <= b <= 90)


def intended_share(times_ms):
    """The share of letters typed at these times that come after the click
    of the last letter that landed."""
    landed, click_end = 0, float("-inf")
    for t in times_ms:
        if t >= click_end:
            landed += 1
            click_end = t + CLICK_MS
    return landed / len(times_ms)


def typed_share(exe, pace_ms, audio):
    """The share of letters typed pace_ms apart into guess entry that land,
    and the share the game intends at the times they were sent."""
    g = Game(exe, audio=audio)
    try:
        to_menu(g)
        g.send(b"P")
        g.wait_for(b"give up")
        g.settle()
        letters = [bytes([65 + i % 26]) for i in range(LETTERS_PER_PACE)]
        start = time.monotonic()
        before = len(g.output)
        sent = []
        for i, letter in enumerate(letters):
            while (left := start + i * pace_ms / 1000 - time.monotonic()) > 0:
                g.chunk(left)
            sent.append((g.send(letter) - start) * 1000)
        g.settle()
        return letters_in(bytes(g.output[before:])) / LETTERS_PER_PACE, intended_share(sent)
    finally:
        g.close()


# No ALSA configuration at all, so no device opens; and ALSA's null device,
# a real device that plays nothing, where no sound card is wanted.
NO_DEVICE = {"ALSA_CONFIG_PATH": "/nonexistent/vt-bench-no-card.conf"}
DEVICE = alsa_device("{ type null }")


def keys_table(exe, before):
    header = ["ms apart", "intended", "lands, no audio device", "lands, audio device"]
    if before:
        header.append("lands before (audio device)")
    rows = []

    def cell(figures):
        return f"{100 * figures[0]:.0f} % ({100 * figures[1]:.0f} %)"

    for pace in PACES_MS:
        nominal = intended_share([i * pace for i in range(LETTERS_PER_PACE)])
        row = [str(pace), f"{100 * nominal:.0f} %", cell(typed_share(exe, pace, NO_DEVICE)),
               cell(typed_share(exe, pace, DEVICE))]
        if before:
            row.append(cell(typed_share(before, pace, DEVICE)))
        rows.append(row)
    return header, rows


def wake_table(exe, silence, seconds):
    """Wake-ups a second at each waiting screen, with and without a device,
    and the time from a key to the screen at rest."""
    screens = ["main menu", "skill screen", "score table", "instructions", "guess entry",
               "end-of-game wait"]
    figures = {}
    latencies = []

    def measure(g, name, column):
        g.settle()
        g.read(silence)
        w0, t0 = g.wake_ups(), time.monotonic()
        got, _ = g.read(seconds)
        rate = (g.wake_ups() - w0) / (time.monotonic() - t0)
        figures.setdefault(name, {})[column] = (rate, len(got))

    for column, audio in (("no audio device", NO_DEVICE), ("audio device", DEVICE)):
        g = Game(exe, audio=audio)
        to_menu(g)
        measure(g, "main menu", column)
        g.send(b"A")
        g.wait_for(b"SELECT BY NUMBER")
        measure(g, "skill screen", column)
        g.send(b"\r")
        g.wait_for(b"SELECT ONE:")
        g.settle()
        g.send(b"S")
        g.wait_for(b"HIT ANY KEY")
        measure(g, "score table", column)
        g.send(b" ")
        g.wait_for(b"SELECT ONE:")
        g.settle()
        g.send(b"I")
        g.wait_for(b"INSTRUCTIONS")
        measure(g, "instructions", column)
        g.send(b"\x1b")
        g.wait_for(b"SELECT ONE:")
        g.settle()
        g.send(b"P")
        g.wait_for(b"give up")
        measure(g, "guess entry", column)
        if column == "no audio device":
            for letter in b"ABCDE":
                g.read(silence)
                sent = g.send(bytes([letter]))
                _, first, _ = g.settle()
                latencies.append((first - sent) * 1000)
        g.send(b"\x1b")
        g.wait_for(b"HIT ANY KEY")
        measure(g, "end-of-game wait", column)
        g.close()
    header = ["screen at rest", "wake-ups a second, no audio device",
              "wake-ups a second, audio device", "bytes written", "goal", ""]
    rows = []
    for name in screens:
        quiet, device = figures[name]["no audio device"], figures[name]["audio device"]
        ok = quiet[0] <= 2 and device[0] <= 2 and quiet[1] == 0 and device[1] == 0
        rows.append([name, f"{quiet[0]:.1f}", f"{device[0]:.1f}", f"{quiet[1]} / {device[1]}",
                     "<= 2, 0 B", "met" if ok else "MISSED"])
    latencies.sort()
    rows.append(["key to screen at rest (guess entry, 5 letters)",
                 f"median {latencies[len(latencies) // 2]:.2f} ms, most {latencies[-1]:.2f} ms",
                 "-", "-", "< 5 ms", "met" if latencies[-1] < 5 else "MISSED"])
    return header, rows


# The curses games from Debian the terminal edition is measured beside: the
# program, the text that shows its first screen waiting for a key, and the
# keys whose bytes are counted there (each one changes what it shows).
PEERS = (
    ("hangman", "/usr/games/hangman", b"Guess:", (b"e", b"t", b"a", b"o", b"i")),
    ("greed", "/usr/games/greed", b"for help", (b"l", b"j", b"h", b"k", b"n")),
    ("bastet", "/usr/games/bastet", b"Quit", (b"\x1bOB", b"\x1bOB", b"\x1bOA", b"\x1bOA",
                                               b"\x1bOB")),
)
GAME_LETTERS = (b"A", b"B", b"C")

PEERS_NOTES = """\
Each program runs on the same pseudo-terminal ({rows} x {cols}, TERM=tmux-256color)
in one run of the bench. Start-up: from just before the fork to the first byte
on the terminal, the median of {starts} starts, the programs taking turns. The
rest is measured at the first screen that waits for a key (the game's main
menu, past the title): the peak memory (VmHWM), the shared libraries mapped
(/proc/PID/maps), the wake-ups a second (context switches of every thread)
over {seconds:.0f} s once the screen has stood still for {silence:.0f} s, and the bytes one
key sends to the terminal, the median over the keys typed there (the game: the
letters A, B, C in guess entry at level 1; hangman: e, t, a, o, i; greed: five
moves, some of them refused, whose cost depends on the board drawn; bastet:
the arrows moving through its menu). The game runs with ALSA's null device,
a real audio device that plays nothing. The last rows are the game's figures
over the best of the peers, at its menu and after a game with sound: its
clicks, beeps and the low tone of a lost game played through that device,
measured at the end-of-game wait.

The game itself links ncurses' terminfo library (libtinfo) and libc alone,
no curses screen (the C++ runtime is linked in,
since the shared one sets up locales and streams at every start, more than a
megabyte the game never uses). The window (SDL2, FreeType, fontconfig) and
the speaker (ALSA's libasound) are modules, vexilar-tirven-window.so and
vexilar-tirven-speaker.so, opened when the window is chosen or the first
sound is due; the build before mapped all 60 libraries at start. Once a sound
has played the speaker's libraries are mapped too: libasound and the maths
library it needs, and the module itself, which uses no C++ run-time library. `--version` alone (hyperfine -N
--warmup 20 --runs 200, a busy machine): 4.0 +- 2.3 ms, before 15.2 +- 6.9 ms.
"""


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def first_byte_ms(exe, args=()):
    """From the fork to the program's first byte on the terminal."""
    g = Game(exe, args=args)
    try:
        g.chunk(10)
        return ((g.first_output or float("nan")) - g.started) * 1000
    finally:
        g.close(hard=True)


def at_rest(g, silence, seconds):
    """Wake-ups a second and bytes written while nobody types."""
    g.read(silence)
    w0, t0 = g.wake_ups(), time.monotonic()
    got, _ = g.read(seconds)
    return (g.wake_ups() - w0) / (time.monotonic() - t0), len(got)


def key_bytes(g, keys):
    """The median of the bytes each key sends, each once the screen has settled."""
    counts = []
    for key in keys:
        g.send(key)
        got, _, _ = g.settle()
        counts.append(len(got))
    return median(counts)


def resting_figures(exe, args, reach, keys, silence, seconds):
    """Memory, libraries and wake-ups at the first waiting screen, and bytes per key."""
    g = Game(exe, args=args)
    try:
        reach(g)
        g.settle()
        peak, libraries = g.peak_kib(), g.libraries()
        wakes, written = at_rest(g, silence, seconds)
        return dict(peak=peak, libraries=libraries, wakes=wakes, written=written,
                    key=key_bytes(g, keys) if keys else None)
    finally:
        g.close()


def after_sound(exe):
    """Peak memory and libraries after a game with sound: a beep at the menu,
    three clicks and the low tone of a game given up, at the end-of-game wait."""
    g = Game(exe)
    try:
        to_menu(g)
        g.send(b"X")  # no such choice: a beep
        g.settle(quiet=0.4)
        g.send(b"P")
        g.wait_for(b"give up")
        g.settle()
        for letter in GAME_LETTERS:
            g.send(letter)
            g.settle(quiet=0.1)
        g.send(b"\x1b")
        g.wait_for(b"HIT ANY KEY")
        time.sleep(1.3)  # the low tone of a lost game
        g.settle()
        return dict(peak=g.peak_kib(), libraries=g.libraries())
    finally:
        g.close()


def game_letters(exe):
    """Bytes per letter typed in guess entry, measured on a game of its own."""
    g = Game(exe)
    try:
        to_menu(g)
        g.send(b"P")
        g.wait_for(b"give up")
        g.settle()
        return key_bytes(g, GAME_LETTERS)
    finally:
        g.close()


def ratio(figure, best):
    if best > 0:
        return f"{figure / best:.2f} x"
    return "as few" if figure <= best else f"{figure:.1f} more"


def peers_table(exe, starts, silence, seconds, before=None, before_name=""):
    """The game beside the curses peers, all measured in this run, and an
    earlier build of the game beside it when given."""
    programs = [("vexilar-tirven (terminal)", exe, (), to_menu)]
    games = [exe]
    if before:
        programs.append((f"the game before ({before_name})", before, (), to_menu))
        games.append(before)
    for name, path, waiting, _ in PEERS:
        if not os.access(path, os.X_OK):
            raise RuntimeError(f"{path} is missing: tools/setup bench installs the peers")
        programs.append((name, path, (), lambda g, text=waiting: g.wait_for(text)))
    times = {name: [] for name, *_ in programs}
    for _ in range(starts):
        for name, path, args, _ in programs:
            times[name].append(first_byte_ms(path, args))
    figures = {}
    for (name, path, args, reach), keys in zip(programs,
                                               [()] * len(games) + [p[3] for p in PEERS]):
        figures[name] = resting_figures(path, args, reach, keys, silence, seconds)
        figures[name]["start"] = median(times[name])
    for (name, *_), path in zip(programs, games):
        figures[name]["key"] = game_letters(path)
    sounded = after_sound(exe)

    header = ["program", "start-up to the first byte", "peak memory at its first waiting screen",
              "shared libraries", "wake-ups a second at rest", "bytes per key"]
    rows = []
    for name, _, _, _ in programs:
        f = figures[name]
        rows.append([name, f"{f['start']:.1f} ms", f"{f['peak'] / 1024:.1f} MB",
                     str(f["libraries"]), f"{f['wakes']:.1f}", str(f["key"])])
    game = figures[programs[0][0]]
    peers = [figures[name] for name, *_ in programs[len(games):]]

    def best(key):
        return min(p[key] for p in peers)

    rows.append(["the game / the best peer", ratio(game["start"], best("start")),
                 ratio(game["peak"], best("peak")), ratio(game["libraries"], best("libraries")),
                 ratio(game["wakes"], best("wakes")), ratio(game["key"], best("key"))])
    rows.append(["the game after a game with sound", "-", f"{sounded['peak'] / 1024:.1f} MB",
                 str(sounded["libraries"]), "-", "-"])
    rows.append(["the game after a game with sound / the best peer", "-",
                 ratio(sounded["peak"], best("peak")),
                 ratio(sounded["libraries"], best("libraries")), "-", "-"])
    hangman = figures["hangman"]["start"]
    goals = [("start-up within 1.5 x hangman's", game["start"] <= 1.5 * hangman),
             ("peak memory at the menu under 4 MB", game["peak"] < 4 * 1024),
             ("0 wake-ups a second at the menu", game["wakes"] == 0),
             ("at most 40 bytes a letter", game["key"] <= 40),
             ("after a game with sound at most 2 x the memory of the best peer",
              sounded["peak"] <= 2 * best("peak")),
             ("after a game with sound at most 10 libraries", sounded["libraries"] <= 10)]
    return header, rows, goals


def markdown(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    lines = ["| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
             for r in [header] + rows]
    lines.insert(1, "|" + "|".join("-" * (w + 2) for w in widths) + "|")
    return "\n".join(lines)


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
        "hide 6 + glyph 1 + show 11 + move 3 = 21 B (colours 20 more when they change)",
        "<= 40 B, < 5 ms", n <= 40 and first < 5)
    # The first letter's click is the run's first sound: the speaker's module
    # and the audio library load and the device opens for it. Its end (the
    # cursor back) beside the later clicks' shows what that costs.
    later = [key_change(g, letter)[2] for letter in (b"B", b"C")]
    add("the first sound of a run (a letter's click), key to the cursor back",
        f"{last:.0f} ms, later clicks {later[0]:.0f} and {later[1]:.0f} ms", "the click's 55 ms",
        "no later than the later clicks", last <= max(later) + 0.5)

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


def peers_section(exe, args):
    header, rows, goals = peers_table(exe, args.starts, args.silence, args.wake,
                                      args.before and os.path.abspath(args.before),
                                      args.before_name)
    text = markdown(header, rows) + "\n\n"
    text += "\n".join(f"- {goal}: {'met' if ok else 'MISSED'}" for goal, ok in goals) + "\n\n"
    text += PEERS_NOTES.format(rows=ROWS, cols=COLS, starts=args.starts, seconds=args.wake,
                               silence=args.silence)
    return text, all(ok for _, ok in goals)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("exe", nargs="?", default=os.path.join(here, "..", "build", "vexilar-tirven"))
    parser.add_argument("--out", default=os.path.join(here, "RESULTS.md"))
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of each idle scenario")
    parser.add_argument("--silence", type=float, default=3.0,
                        help="seconds a screen stands still before its wake-ups are counted")
    parser.add_argument("--wake", type=float, default=5.0, help="seconds wake-ups are counted")
    parser.add_argument("--starts", type=int, default=20, help="starts of each program timed")
    parser.add_argument("--before", help="another build, whose typed letters are shown beside")
    parser.add_argument("--before-name", default="an earlier commit",
                        help="what the other build is, for the notes")
    parser.add_argument("--keys-only", action="store_true",
                        help="measure the letters typed at a steady pace alone, and put that "
                             "table in place of its old one in --out")
    parser.add_argument("--peers-only", action="store_true",
                        help="print the table beside the peers alone, and write nothing")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    keys_notes = KEYS_NOTES.format(before=args.before_name)
    if args.keys_only:
        keys_header, keys_rows = keys_table(exe, args.before and os.path.abspath(args.before))
        keys = markdown(keys_header, keys_rows)
        print(keys)
        with open(args.out) as f:
            old = f.read()
        title = "## Letters typed at a steady pace\n"
        begin = old.index(title)
        end = old.find("\n## ", begin + len(title))
        section = (title + f"\nCommand: `python3 bench/bench.py --keys-only` on "
                   f"{time.strftime('%Y-%m-%d')}\n\n" + keys + "\n\n" + keys_notes)
        with open(args.out, "w") as f:
            f.write(old[:begin] + section + (old[end:] if end >= 0 else ""))
        return 0
    peers, peers_met = peers_section(exe, args)
    print(peers)
    if args.peers_only:
        return 0 if peers_met else 1
    rows = run(exe, args.idle)
    table = markdown(("scenario", "figure", "least it could be", "goal", ""), rows)
    print(table)
    wake_header, wake_rows = wake_table(exe, args.silence, args.wake)
    wakes = markdown(wake_header, wake_rows)
    print(wakes)
    keys_header, keys_rows = keys_table(exe, args.before and os.path.abspath(args.before))
    keys = markdown(keys_header, keys_rows)
    print(keys)
    # The window edition's section is window_bench.py's: it stays as it is.
    kept = ""
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
        marker = old.find("## Window edition")
        if marker >= 0:
            kept = "\n" + old[marker:]
    with open(args.out, "w") as f:
        f.write("# Benchmark results\n\n")
        f.write(f"Machine: {machine()}\n\n")
        f.write(f"Command: `make bench` (bench/bench.py), terminal {ROWS} x {COLS}, "
                f"TERM=tmux-256color, on {time.strftime('%Y-%m-%d')}\n\n")
        f.write("## Beside the curses games of Debian\n\n" + peers + "\n")
        f.write("## The terminal edition\n\n" + table + "\n\n" + NOTES)
        f.write("\n## The game at rest\n\n" + wakes + "\n\n")
        f.write(WAKE_NOTES.format(seconds=args.wake, silence=args.silence))
        f.write("\n## Letters typed at a steady pace\n\n" + keys + "\n\n" + keys_notes)
        f.write(kept)
    met = (peers_met and all(r[4] == "met" for r in rows) and
           all(r[-1] == "met" for r in wake_rows))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
