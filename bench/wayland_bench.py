#!/usr/bin/env python3
"""Figures of the window edition under Wayland, beside the same on X.

The game runs once on a bare Xvfb (its X path: scaled straight into the
window's framebuffer) and once as a client of weston nested in an Xvfb
(its Wayland path: its own framebuffer, the changed rectangles handed to
the compositor in shared memory). Each is driven with
xdotool to the title's animation, the main menu and guess entry, and at each
it is measured over 10 s from 3 s after it got there: wake-ups a second
(voluntary and involuntary context switches of every thread), per cent of a
core (run time of every thread) and the threads; at the end its peak memory
(VmHWM). The game's audio is SDL's dummy driver in both.

The section "Window edition under Wayland" of bench/RESULTS.md is rewritten.

Usage: bench/wayland_bench.py [path/to/game] [--out bench/RESULTS.md]
"""

import argparse
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import desktop_e2e as d  # noqa: E402
import window_e2e as w  # noqa: E402
import window_bench as b  # noqa: E402

TITLE = "## Window edition under Wayland"


def measure(game):
    """Each screen's rest figures, and the peak memory, of one running game."""
    rest = {}
    game.wait_for("the attract screen", w.is_attract)
    rest["title (the border animates)"] = b.idle(game.proc.pid)
    game.key("space")
    w.wait_menu_waiting(game)
    rest["main menu (the cursor blinks)"] = b.idle(game.proc.pid)
    game.key("p")
    game.wait_for("guess entry", lambda im: w.is_level1_board(im) and w.lit(im, 8, 13))
    rest["guess entry (the cursor blinks)"] = b.idle(game.proc.pid)
    return rest, b.status_field(game.proc.pid, "VmHWM")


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
    rows.append("| peak memory (VmHWM) | %.1f MB | %.1f MB |" % (
        int(x[1].split()[0]) / 1024, int(wayland[1].split()[0]) / 1024))
    return "\n".join(rows)


NOTES = """\
How it is drawn: SDL2 gives a Wayland window no framebuffer of its own, so
the game scales the picture into one of its own and hands the compositor
buffers in shared memory (wl_shm), copying into each only the rectangles
that changed since it last held the picture and naming only those as
damage: no OpenGL context, no thread. The figures at rest come out as on X;
the title's border moves at every frame, and there each frame is a
commit to the compositor, which is the wake-ups beyond X's. What remains is
memory: SDL2 loads the OpenGL and EGL libraries (Mesa's and LLVM's, about
45 MB of the 82) when it opens its Wayland driver, though the game never
draws with them, and the three buffers of 1080 x 800 take 10 MB. Where the
compositor offers no shared memory, the game falls back to SDL's renderer
(a texture, presented only on a change, llvmpipe held to the game's thread:
LP_NUM_THREADS=0). Before this path the game could not draw under Wayland
at all ("cannot draw in the window").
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
