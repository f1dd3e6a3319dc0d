#!/usr/bin/env python3
"""Figures of the game in a window, on Xvfb.

Start-up to the first frame (the title's box on the screen), a key to its
pixels (a letter typed in guess entry), wake-ups a second (context switches of
every thread, /proc/PID/task/*/status) and CPU (utime + stime of the process)
at rest at the main menu and in guess entry, and the peak memory (VmHWM). The
pixels are read with xwd, so the times include one xwd capture; the time of a
capture on its own is given beside them. The figures go into a section
"Window edition" at the end of bench/RESULTS.md.

Usage: bench/window_bench.py [path/to/game] [--wm-close PATH] [--out bench/RESULTS.md]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import window_e2e as w  # noqa: E402

IDLE_SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")


def switches(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split(":", 1)[1].strip()
    return "?"


def idle(pid, seconds=IDLE_SECONDS):
    s0, c0, t0 = switches(pid), cpu_seconds(pid), time.time()
    time.sleep(seconds)
    s1, c1, t1 = switches(pid), cpu_seconds(pid), time.time()
    return (s1 - s0) / (t1 - t0), 100 * (c1 - c0) / (t1 - t0)


def is_title(image):
    # The star box's top row: yellow stars on black at row 2, column 12.
    return w.cell_colours(image, 2, 12) == {w.BLACK, w.YELLOW}


def measure(game_path, wm_close):
    display = w.Display()
    try:
        start = time.time()
        game = w.Game(display, game_path, wm_close, focus=False)
        game.wait_for("the title", is_title)
        first_frame = time.time() - start
        game.focus()
        threads = len(os.listdir("/proc/%d/task" % game.proc.pid))

        t = time.time()
        for _ in range(10):
            game.capture()
        capture = (time.time() - t) / 10

        w.to_menu(game)
        time.sleep(3)  # the sound device closes after two quiet seconds
        menu = idle(game.proc.pid)

        game.key("p")
        game.wait_for("the level 1 board", w.is_level1_board)
        game.wait_for("guess entry", lambda im: len(w.cell_colours(im, 8, 13)) == 1 and
                      w.cell_colours(im, 8, 13) != {w.BLACK})
        time.sleep(1)
        before = w.cell_pixels(game.capture(), 8, 13)
        t = time.time()
        game.key("a")
        game.wait_for("the letter", lambda im: w.cell_pixels(im, 8, 13) != before and
                      w.cell_colours(im, 8, 13) == {w.BLACK, w.LIGHT_BLUE})
        key_to_pixels = time.time() - t
        t = time.time()
        display.run("xdotool", "key", "--window", game.window, "shift")
        xdotool = time.time() - t
        time.sleep(3)
        entry = idle(game.proc.pid)
        peak = status_field(game.proc.pid, "VmHWM")
        game.close()
    finally:
        display.close()
    return dict(first_frame=first_frame, capture=capture, menu=menu, entry=entry,
                key_to_pixels=key_to_pixels, xdotool=xdotool, peak=peak, threads=threads)


def table(f):
    ms = lambda s: "%.0f ms" % (1000 * s)  # noqa: E731
    rows = [
        ("start-up to the first frame", "%s (one xwd capture %s)" % (ms(f["first_frame"]),
                                                                   ms(f["capture"])), "< 150 ms"),
        ("a letter typed in guess entry, key to pixels",
         "%s (xdotool alone %s, one capture %s)" % (ms(f["key_to_pixels"]), ms(f["xdotool"]),
                                                    ms(f["capture"])), "< 16 ms"),
        ("main menu at rest, %d s" % IDLE_SECONDS,
         "%.1f wake-ups/s, %.2f %% CPU" % f["menu"], "<= 10/s, < 1 %"),
        ("guess entry at rest, %d s" % IDLE_SECONDS,
         "%.1f wake-ups/s, %.2f %% CPU" % f["entry"], "<= 10/s, < 1 %"),
        ("peak memory (VmHWM)", f["peak"], "< 48 MB"),
        ("threads at the title", str(f["threads"]), "-"),
    ]
    out = ["| scenario | figure | goal |", "|---|---|---|"]
    out += ["| %s | %s | %s |" % r for r in rows]
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("game", nargs="?", default=os.path.join(here, "..", "build",
                                                                "vexilar-tirven"))
    parser.add_argument("--wm-close", default=os.path.join(here, "..", "build", "tests", "e2e",
                                                           "wm_close"))
    parser.add_argument("--out", default=os.path.join(here, "RESULTS.md"))
    args = parser.parse_args()
    figures = measure(os.path.abspath(args.game), os.path.abspath(args.wm_close))
    section = ("## Window edition\n\nCommand: `python3 bench/window_bench.py %s`, Xvfb "
               "1280x1024x24, window 1067 x 800, on %s\n\n%s\n" % (
                   os.path.relpath(args.game), time.strftime("%Y-%m-%d"), table(figures)))
    print(section)
    text = open(args.out).read() if os.path.exists(args.out) else ""
    marker = text.find("## Window edition")
    if marker >= 0:
        text = text[:marker]
    with open(args.out, "w") as f:
        f.write(text.rstrip("\n") + "\n\n" + section)


if __name__ == "__main__":
    main()
