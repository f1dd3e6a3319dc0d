#!/usr/bin/env python3
"""Figures of the window edition under Wayland, beside the same on X.

The game runs once on a bare Xvfb (its X path: SDL's window, the picture
scaled straight into its framebuffer) and once as a client of weston nested
in an Xvfb (its Wayland path: a window of its own through libwayland-client,
libdecor and xkbcommon, no SDL video, the picture scaled straight into
buffers in shared memory). Each is driven with xdotool to the title's
animation, the main menu and guess entry, and at each it is measured over
10 s from 3 s after it got there: wake-ups a second (voluntary and
involuntary context switches of every thread), per cent of a core (run time
of every thread) and the threads. At the menu its memory (VmRSS) is read,
with where it lies (/proc/PID/smaps: shared libraries, the picture's
buffers, the rest) and the libraries mapped (/proc/PID/maps), OpenGL's
among them; at the end its peak memory (VmHWM). The game's audio is SDL's
dummy driver in both.

The section "Window edition under Wayland" of bench/RESULTS.md is rewritten.

Usage: bench/wayland_bench.py [path/to/game] [--out bench/RESULTS.md]
"""

import argparse
import os
import re
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import desktop_e2e as d  # noqa: E402
import window_e2e as w  # noqa: E402
import window_bench as b  # noqa: E402

TITLE = "## Window edition under Wayland"
# OpenGL and what it brings: Mesa's drivers and LLVM.
GL = re.compile(r"/(libEGL|libGL|libGLX|libGLESv2|libLLVM|libglapi)[^/]*$|/dri/[^/]*$")


def memory_at(pid):
    """VmRSS in kB, its kB by kind of mapping, and the libraries mapped."""
    kinds = {"libraries": 0, "picture buffers": 0, "heap and the rest": 0}
    libraries = set()
    name = ""
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
            if head:
                name = head.group(1)
                if ".so" in name:
                    libraries.add(name)
                continue
            if line.startswith("Rss:"):
                kb = int(line.split()[1])
                if ".so" in name:
                    kinds["libraries"] += kb
                elif "vexilar-tirven-frame" in name or "SYSV" in name:
                    kinds["picture buffers"] += kb
                else:
                    kinds["heap and the rest"] += kb
    rss = int(b.status_field(pid, "VmRSS").split()[0])
    return rss, kinds, libraries


def measure(game):
    """Each screen's rest figures, and the peak memory, of one running game."""
    rest = {}
    game.wait_for("the attract screen", w.is_attract)
    rest["title (the border animates)"] = b.idle(game.proc.pid)
    game.key("space")
    w.wait_menu_waiting(game)
    rest["main menu (the cursor blinks)"] = b.idle(game.proc.pid)
    memory = memory_at(game.proc.pid)
    game.key("p")
    game.wait_for("guess entry", lambda im: w.is_level1_board(im) and w.lit(im, 8, 13))
    rest["guess entry (the cursor blinks)"] = b.idle(game.proc.pid)
    return rest, b.status_field(game.proc.pid, "VmHWM"), memory


def on_x(game_path):
    display = w.Display()
    game = None
    try:
        game = w.Game(display, game_path, None)
        return measure(game)
    finally:
        if game is not None:
            game.close()
        display.close()


def on_wayland(game_path):
    compositor = d.Compositor()
    game = None
    try:
        game = d.WaylandGame(compositor, game_path)
        game.wait_for("the attract screen", w.is_attract)
        compositor.park_pointer()
        return measure(game)
    finally:
        if game is not None:
            game.close()
        compositor.close()


def table(x, wayland):
    rows = ["| screen at rest, 10 s | X (Xvfb) | Wayland (weston) |", "|---|---|---|"]
    for screen in x[0]:
        cells = []
        for figures in (x, wayland):
            wakes, cpu, threads = figures[0][screen]
            cells.append("%.1f wake-ups/s, %.2f %% CPU, %d threads" % (wakes, cpu, threads))
        rows.append("| %s | %s | %s |" % (screen, cells[0], cells[1]))
    rows.append("| memory at the menu (VmRSS) | %.1f MB | %.1f MB (%.2f x X's) |" % (
        x[2][0] / 1024, wayland[2][0] / 1024, wayland[2][0] / x[2][0]))
    for kind in x[2][1]:
        rows.append("| ... of which %s | %.1f MB | %.1f MB |" % (
            kind, x[2][1][kind] / 1024, wayland[2][1][kind] / 1024))
    rows.append("| shared libraries mapped | %d | %d |" % (len(x[2][2]), len(wayland[2][2])))
    rows.append("| OpenGL libraries mapped | %s | %s |" % tuple(
        ", ".join(sorted(os.path.basename(p) for p in figures[2][2] if GL.search(p))) or "none"
        for figures in (x, wayland)))
    rows.append("| peak memory (VmHWM) | %.1f MB | %.1f MB |" % (
        int(x[1].split()[0]) / 1024, int(wayland[1].split()[0]) / 1024))
    return "\n".join(rows)


NOTES = """\
How it is drawn: on X through SDL's window, the picture scaled straight into
its framebuffer (MIT-SHM, the picture buffer above). On Wayland the game
opens its window itself, with libwayland-client, libdecor for the frame
(its cairo plugin draws the title bar where the compositor leaves that to
the window, as weston and GNOME's mutter do; where the compositor offers
xdg-decoration, libdecor asks it to draw its own) and xkbcommon for the
keyboard, and never starts
SDL's video: SDL's Wayland driver loads EGL and Mesa's OpenGL (LLVM alone
48 MB) though the game never draws with them. The picture is scaled
straight into a buffer in shared memory, one picture a compositor frame
(the next waits for the frame callback), damage named by rectangle; a second
buffer is made only where the compositor still holds the first when the
next picture is due. What Wayland costs beyond X is mostly libraries: those
of libdecor's cairo plugin (cairo, pango, glib and theirs) and xkbcommon.
Through SDL's Wayland driver the same game peaked at 82 MB (5.1 x X's), 45 MB
of it Mesa's and LLVM's libraries, with three buffers and a framebuffer of
its own beside them.
"""


def main():
    # A signal ends the bench as an exception does: the X server, the
    # compositor and the folders in /tmp go in the finally blocks.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda signum, _: sys.exit(128 + signum))
    parser = argparse.ArgumentParser()
    parser.add_argument("game", nargs="?", default=os.path.join(HERE, "..", "build",
                                                                "vexilar-tirven"))
    parser.add_argument("--out", default=os.path.join(HERE, "RESULTS.md"))
    args = parser.parse_args()
    game_path = os.path.abspath(args.game)
    x = on_x(game_path)
    wayland = on_wayland(game_path)
    section = ("%s\n\nCommand: `python3 bench/wayland_bench.py %s`, Xvfb 1280x1024x24; weston 10 "
               "with its x11 backend and kiosk shell, output 1080 x 800; window 1080 x 800; "
               "on %s\n\n%s\n\n%s" % (TITLE, os.path.relpath(args.game),
                                     time.strftime("%Y-%m-%d"), table(x, wayland), NOTES))
    print(section)
    text = open(args.out).read() if os.path.exists(args.out) else ""
    start = text.find(TITLE)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        following = text.find("\n## ", start + len(TITLE))
        text = text[:start] + section + (text[following + 1:] if following >= 0 else "")
    with open(args.out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
