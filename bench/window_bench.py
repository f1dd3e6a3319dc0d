#!/usr/bin/env python3
"""Figures of the game in a window, on Xvfb, timed from the X server's side.

bench/window_probe.cpp (Xlib, XTest, XDamage; compiled here into the build
folder) starts the game, puts a Damage on its window as soon as the window is
created, and types with XTestFakeKeyEvent, so no helper's own start-up is in
the figures. Measured:

- start-up: process start (just before the fork) to the first damage of the
  window (its first picture, still black) and to the first damage after which
  the title's star box shows (row 2, column 12 has yellow);
- a key to its pixels: a letter typed in guess entry, from just before the
  fake key event to the damage after which its slot shows the letter;
  20 letters, median and max;
- at rest at every screen that waits for a key (main menu, guess entry, the
  end-of-game wait, the skill level screen, the score table, the instructions
  pager): wake-ups a second (voluntary + involuntary context switches of every
  thread, /proc/PID/task/*/status) and CPU (run time of every thread,
  /proc/PID/task/*/schedstat), each over 10 s, with an audio device (ALSA's
  null device, through a configuration of the bench's own) and without one
  (no ALSA configuration at all); measured 3 s after the last sound, when the
  speaker has let its device go;
- the peak memory (VmHWM).

With --sound-beside OTHER, the sound of this build's window and of another
build's (one that plays through SDL's audio) are measured side by side in
one run instead, on the same ALSA null device: peak memory, libraries and
threads before and after a few sounds, and the wake-ups at rest after them.

The figures go into the section "Window edition" at the end of
bench/RESULTS.md (only that section is rewritten).

Usage: bench/window_bench.py [path/to/game] [--probe PATH] [--out bench/RESULTS.md]
       bench/window_bench.py [path/to/game] --sound-beside path/to/other/game
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import window_e2e as w  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
IDLE_SECONDS = 10
SETTLE_SECONDS = 3  # the speaker lets its device go after 2 s of silence
LETTERS = 20
STARTS = 10
WAIT_MS = 10000
VERBOSE = os.environ.get("VT_BENCH_VERBOSE") == "1"

BLACK, LIGHT_BLUE, LIGHT_GREEN, YELLOW = "000000", "5555FF", "55FF55", "FFFF55"
WHITE, LIGHT_GREY, BROWN = "FFFFFF", "AAAAAA", "AA5500"

# Goals: wake-ups a second and per cent of a core at rest.
WAKE_GOAL, CPU_GOAL = 10.0, 1.0


def build_probe(out):
    source = os.path.join(HERE, "window_probe.cpp")
    if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(source):
        return out
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "x11", "xtst", "xdamage"],
                           capture_output=True, text=True)
    if flags.returncode != 0:
        sys.exit("window_bench: the probe needs libx11-dev, libxtst-dev and libxdamage-dev")
    subprocess.run(["g++", "-std=c++20", "-O2", source, "-o", out] + flags.stdout.split(),
                   check=True)
    return out


class Probe:
    """The game under bench/window_probe, driven through its commands."""

    def __init__(self, display, probe, game, audio, bin_dir):
        env = dict(display.env)
        env["PATH"] = bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        env["XDG_STATE_HOME"] = bin_dir
        # ALSA's null device, or no ALSA configuration at all: no device opens.
        env["ALSA_CONFIG_PATH"] = null_device(bin_dir) if audio else bin_dir + "/no-card.conf"
        # A build whose window plays through SDL's audio reaches the same device.
        env["SDL_AUDIODRIVER"] = "alsa" if audio else "none"
        self.proc = subprocess.Popen(
            [probe, "--title", "2", "12", YELLOW, "--", game, "--window"], env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        words = self.proc.stdout.readline().split()
        if len(words) < 12:
            raise w.Failure("the probe did not start the game")
        fields = dict(zip(words[0::2], words[1::2]))
        self.pid = int(fields["pid"])
        self.window = fields["window"]
        self.start = {k: float(fields[k]) for k in ("create", "map", "first-damage", "title")}

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def key(self, name):
        w.check(self.ask("key " + name) == "ok", "key %s not sent" % name)

    def wait(self, what, row, col, *colors):
        answer = self.ask("wait %d %d %s %d" % (row, col, ",".join(colors), WAIT_MS))
        w.check(answer.startswith("ok"), "timed out waiting for " + what)

    def time_key(self, name, row, col, *colors):
        words = self.ask("time %s %d %d %s" % (name, row, col, ",".join(colors))).split()
        fields = dict(zip(words[0::2], (float(v) for v in words[1::2])))
        w.check(fields["cell"] >= 0, "key %s: the letter did not appear" % name)
        return fields

    def close(self):
        if self.proc.poll() is None:
            self.ask("quit")
            self.proc.wait()


def null_device(folder):
    """An ALSA configuration in folder whose default device is the null one."""
    path = os.path.join(folder, "alsa-null.conf")
    with open(path, "w") as f:
        f.write("pcm.!default { type null }\n")
    return path


def libraries(pid):
    with open("/proc/%d/maps" % pid) as f:
        return len({line.split()[-1] for line in f
                    if ".so" in line.rsplit("/", 1)[-1] and "/" in line})


def sound_figures(display, probe, game_path, bin_dir):
    """Peak memory, libraries and threads at the menu before any sound and
    after a beep, three clicks and the low tone, and the wake-ups a second
    at rest once the device is let go."""
    game = Probe(display, probe, game_path, True, bin_dir)
    try:
        game.wait("the attract screen", 23, 12, WHITE)
        game.key("space")
        to_menu(game)
        time.sleep(0.5)
        before = dict(peak=status_field(game.pid, "VmHWM"), libraries=libraries(game.pid),
                      threads=len(threads(game.pid)))
        game.key("x")  # no such choice: a beep
        time.sleep(0.5)
        game.key("p")
        game.wait("guess entry", 8, 13, LIGHT_GREY)
        for i, letter in enumerate("abc"):
            game.wait("the cursor in its slot", 8, 13 + 2 * i, LIGHT_GREY)
            game.key(letter)
            time.sleep(0.2)
        game.key("Escape")
        game.wait("the end of the game", 18, 9, BLACK)
        time.sleep(20 / 18.2)
        during = len(threads(game.pid))
        after = dict(peak=status_field(game.pid, "VmHWM"), libraries=libraries(game.pid),
                     threads=during)
        wakes, _, _ = idle(game.pid)
        return dict(before=before, after=after, wakes=wakes)
    finally:
        game.close()


def with_display(measure_on):
    """What measure_on(display, folder) gives on an X server of the bench's
    own, with a folder of its own that holds a RETURN; both go afterwards."""
    display = w.Display()
    bin_dir = tempfile.mkdtemp(prefix="vt-window-bench-")
    try:
        with open(os.path.join(bin_dir, "RETURN"), "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(os.path.join(bin_dir, "RETURN"), 0o755)
        return measure_on(display, bin_dir)
    finally:
        display.close()
        shutil.rmtree(bin_dir, ignore_errors=True)


def sound_beside(game_path, other_path, probe, rounds=3):
    """This build's window sound beside another build's, in turns, in one run."""
    def measure_on(display, bin_dir):
        runs = {game_path: [], other_path: []}
        for _ in range(rounds):
            for path in (game_path, other_path):
                runs[path].append(sound_figures(display, probe, path, bin_dir))
        return runs
    return with_display(measure_on)


def sound_table(runs, names):
    kib = lambda text: int(text.split()[0])  # noqa: E731
    rows = ["| window's sound | peak memory before a sound | after | libraries before | after "
            "| threads after | wake-ups a second at rest after |",
            "|---|---|---|---|---|---|---|"]
    for path, figures in runs.items():
        median = lambda values: sorted(values)[len(values) // 2]  # noqa: E731
        rows.append("| %s | %.1f MB | %.1f MB | %d | %d | %d | %.1f |" % (
            names[path], median([kib(f["before"]["peak"]) for f in figures]) / 1024,
            median([kib(f["after"]["peak"]) for f in figures]) / 1024,
            median([f["before"]["libraries"] for f in figures]),
            median([f["after"]["libraries"] for f in figures]),
            median([f["after"]["threads"] for f in figures]),
            median([f["wakes"] for f in figures])))
    return "\n".join(rows)


def task_sum(pid, name, pick):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/%s" % (pid, task, name)) as f:
                total += pick(f.read())
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return total


def switches(pid):
    def pick(text):
        return sum(int(line.split()[1]) for line in text.splitlines()
                   if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
    return task_sum(pid, "status", pick)


def cpu_ns(pid):
    return task_sum(pid, "schedstat", lambda text: int(text.split()[0]))


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split(":", 1)[1].strip()
    return "?"


def threads(pid):
    return sorted(os.listdir("/proc/%d/task" % pid))


def idle(pid, sound_seconds=0.0):
    """Wake-ups a second, per cent of a core and the number of threads at
    rest, from 3 s after the last sound (the sound lasting sound_seconds
    after the screen showed)."""
    time.sleep(SETTLE_SECONDS + sound_seconds)
    before = threads(pid)
    s0, c0, t0 = switches(pid), cpu_ns(pid), time.monotonic()
    time.sleep(IDLE_SECONDS)
    s1, c1, t1 = switches(pid), cpu_ns(pid), time.monotonic()
    # A thread that ended meanwhile would take its counts with it.
    w.check(threads(pid) == before, "a thread started or ended during the rest")
    return (s1 - s0) / (t1 - t0), (c1 - c0) / 1e7 / (t1 - t0), len(before)


def to_menu(game):
    game.wait("the menu waiting", 19, 27, LIGHT_GREEN)


def session(display, probe, game_path, audio, bin_dir):
    """One run of the game through every waiting screen."""
    game = Probe(display, probe, game_path, audio, bin_dir)
    rest = {}
    try:
        figures = dict(start=game.start)
        game.wait("the attract screen", 23, 12, WHITE)
        game.key("space")
        to_menu(game)
        rest["main menu"] = idle(game.pid)

        game.key("a")
        game.wait("the skill level pointer", 5, 8, BLACK, LIGHT_GREEN)
        rest["skill level screen"] = idle(game.pid)
        game.key("Return")
        to_menu(game)

        game.key("s")
        game.wait("the score table's HIT ANY KEY", 21, 14, BLACK, BROWN)
        rest["score table"] = idle(game.pid)
        game.key("space")
        to_menu(game)

        game.key("i")
        game.wait("the first page of the instructions", 5, 3, BLACK, YELLOW)
        rest["instructions pager"] = idle(game.pid)
        game.key("Escape")
        to_menu(game)

        game.key("p")
        # Level 1: the first guess row is row 8, its slots columns 13, 15, 17.
        # The lit cursor is a block in the colour of its cell: light grey on
        # an empty slot's mark, light blue on a letter typed there.
        game.wait("guess entry", 8, 13, LIGHT_GREY)
        keys = []
        for i in range(LETTERS):
            col = 13 + 2 * (i % 3)
            game.wait("the cursor in its slot", 8, col, LIGHT_GREY if i < 3 else LIGHT_BLUE)
            keys.append(game.time_key(chr(ord("a") + i), 8, col, BLACK, LIGHT_BLUE))
            if VERBOSE:
                print("key", chr(ord("a") + i), keys[-1], file=sys.stderr)
            # The next slot without the cursor (hidden during the click): a
            # blink there must not pass for the next letter.
            w.check(game.ask("snap 8 %d" % (13 + 2 * ((i + 1) % 3))) == "ok", "snap")
        game.wait("the cursor back in its slot", 8, 13 + 2 * (LETTERS % 3), LIGHT_BLUE)
        figures["keys"] = keys
        rest["guess entry"] = idle(game.pid)

        game.key("Escape")
        # The end of the game: a black box over the label block from column 9.
        game.wait("the end of the game", 18, 9, BLACK)
        rest["end-of-game wait"] = idle(game.pid, sound_seconds=20 / 18.2)
        figures["peak"] = status_field(game.pid, "VmHWM")
        figures["rest"] = rest
        return figures
    finally:
        game.close()


def starts(display, probe, game_path, bin_dir):
    out = []
    for _ in range(STARTS):
        game = Probe(display, probe, game_path, True, bin_dir)
        out.append(game.start)
        game.close()
    return out


def measure(game_path, probe):
    return with_display(lambda display, bin_dir: dict(
        starts=starts(display, probe, game_path, bin_dir),
        device=session(display, probe, game_path, True, bin_dir),
        no_device=session(display, probe, game_path, False, bin_dir)))


def verdict(met):
    return "met" if met else "MISSED"


def table(f):
    rows = []
    first = [s["first-damage"] for s in f["starts"]]
    title = [s["title"] for s in f["starts"]]
    rows.append(("start-up to the first frame (first damage, a black picture), %d starts"
                 % len(first), "median %.0f ms, max %.0f ms" % (statistics.median(first),
                                                               max(first)),
                 "< 150 ms", verdict(max(first) < 150)))
    rows.append(("start-up to the title on the screen (first damage showing its stars)",
                 "median %.0f ms, max %.0f ms" % (statistics.median(title), max(title)),
                 "< 150 ms", verdict(max(title) < 150)))
    for label, run in (("audio device", f["device"]), ("no audio device", f["no_device"])):
        cell = [k["cell"] for k in run["keys"]]
        sync = max(k["sync"] for k in run["keys"])
        rows.append(("a letter typed in guess entry, key to its pixels, %d keys, %s"
                     % (len(cell), label),
                     "median %.1f ms, max %.1f ms (the server takes the key in %.2f ms at most)"
                     % (statistics.median(cell), max(cell), sync),
                     "< 16.7 ms", verdict(max(cell) < 16.7)))
    for screen in ("main menu", "guess entry", "end-of-game wait", "skill level screen",
                   "score table", "instructions pager"):
        for label, run in (("audio device", f["device"]), ("no audio device", f["no_device"])):
            wakes, cpu, threads = run["rest"][screen]
            rows.append(("%s at rest, %d s, %s" % (screen, IDLE_SECONDS, label),
                         "%.1f wake-ups/s, %.2f %% CPU, %d threads" % (wakes, cpu, threads),
                         "<= 10/s, < 1 %", verdict(wakes <= WAKE_GOAL and cpu < CPU_GOAL)))
    for label, run in (("audio device", f["device"]), ("no audio device", f["no_device"])):
        kb = int(run["peak"].split()[0])
        rows.append(("peak memory (VmHWM) after a whole session, %s" % label,
                     "%.1f MB" % (kb / 1024), "< 48 MB", verdict(kb < 48 * 1024)))
    out = ["| scenario | figure | goal | met |", "|---|---|---|---|"]
    out += ["| %s | %s | %s | %s |" % r for r in rows]
    return "\n".join(out)


NOTES = """\
How it is measured: bench/window_probe.cpp forks the game and watches the root
window; when the game's window is created it puts a Damage on it
(XDamageReportRawRectangles), and reads a cell's pixels with XGetImage after
each damage. Start-up is from just before the fork. A key is sent with
XTestFakeKeyEvent; its time runs from just before that call to the arrival of
the damage after which the slot shows the new letter (the server takes the
key within the first fraction of a millisecond, shown beside it). No other
process starts during a measurement. The first damage is the window's first
picture, still black; the title's stars follow one frame later, as the title
is drawn with the frames rule. Wake-ups count the voluntary and involuntary
context switches of every thread; at a screen with a blinking cursor each of
its 4 changes a second costs two (the wake-up, and the wait for the X server
to take the cell), at the others the rest of a second is all that remains.

Before the cells were sent one by one (commit e9b851a, the same bench): the
whole 1067 x 800 window was scaled and sent at every blink and every frame,
0.77-0.86 % CPU at rest at the menu and in guess entry, a letter 2.8 ms
median and 3.6 ms max (the X server itself busy up to 3.6 ms taking a whole
window before it could take the key), start-up to the title 97 ms median.
The old bench's 268 ms and 72 ms were mostly the start-up of xwininfo,
xdotool and xwd.

The window console is a module (vexilar-tirven-window.so) that the program
opens when the window is chosen. The build before the split, which linked it
in (0fa9ebc), measured by the same bench and probe just before this run on a
busy machine: median 51 ms to the first frame (max 55), 70 ms to the title
(max 75); this run: 54 ms (max 85) and 74 ms (max 105).

The console core left the module for the program: the module keeps only the
window's front end, and the close button, a stop signal and the display gone
end the game through the program's main flow. Measured beside the build
before (main at f7acade) on one Xvfb, the two started in turns, 90 starts
each in three runs of 30, on a machine busy with other builds (load 5-10,
hence slower than the table): median to the first frame 105-113 ms against
107-116 ms, to the title 131-138 ms against 132-141 ms; peak memory after a
whole session (two each) 16.6-16.9 MB against 16.7 MB with an audio device,
16.4 MB against 16.4-16.5 MB without. The module is 237 KB against 262 KB,
the executable 546 KB against 540 KB.

With a blinking cursor the window cannot rest below 8 wake-ups a second:
every blink redraws the cell, and SDL's X11 framebuffer update waits for the
server to take it (XSync) before it returns, two wake-ups a change, 4 changes
a second. The wait is inside SDL_UpdateWindowSurfaceRects, and SDL has no
call that leaves it out.

Where start-up goes (a program timing each step alone, on this machine):
fontconfig finding the font 4-6 ms, FreeType drawing the 256 glyphs 3-4 ms,
SDL_Init of the video 35-70 ms (the X connection and its extensions, the
keyboard map, and the input method's D-Bus look-up, which forks dbus-launch
where no session bus runs), the window 2-5 ms, its first full picture 6 ms.
"""


def main():
    # A signal ends the bench as an exception does: the X server, the
    # compositor and the folders in /tmp go in the finally blocks.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda signum, _: sys.exit(128 + signum))
    parser = argparse.ArgumentParser()
    parser.add_argument("game", nargs="?", default=os.path.join(HERE, "..", "build",
                                                                "vexilar-tirven"))
    parser.add_argument("--probe", default=os.path.join(HERE, "..", "build", "window_probe"))
    parser.add_argument("--out", default=os.path.join(HERE, "RESULTS.md"))
    parser.add_argument("--sound-beside", help="another build whose window's sound is measured "
                        "beside this one's; prints the table and writes nothing")
    args = parser.parse_args()
    probe = build_probe(os.path.abspath(args.probe))
    if args.sound_beside:
        game, other = os.path.abspath(args.game), os.path.abspath(args.sound_beside)
        runs = sound_beside(game, other, probe)
        print(sound_table(runs, {game: os.path.relpath(args.game),
                                 other: os.path.relpath(args.sound_beside)}))
        return
    figures = measure(os.path.abspath(args.game), probe)
    section = (
        "## Window edition\n\n"
        "Command: `python3 bench/window_bench.py %s` (bench/window_probe.cpp: Xlib, XTest "
        "and XDamage), Xvfb 1280x1024x24, window 1080 x 800, on %s\n\n%s\n\n%s" % (
            os.path.relpath(args.game), time.strftime("%Y-%m-%d"), table(figures), NOTES))
    print(section)
    text = open(args.out).read() if os.path.exists(args.out) else ""
    # Only this section is replaced; whatever follows it stays.
    marker = text.find("## Window edition")
    if marker < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        end = text.find("\n## ", marker + 1)
        rest = "" if end < 0 else text[end:]
        text = text[:marker] + section + rest
    with open(args.out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
