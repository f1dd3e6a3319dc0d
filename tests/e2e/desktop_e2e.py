#!/usr/bin/env python3
"""End-to-end tests of the window edition on real desktops: under a window
manager (openbox on an Xvfb of the test's own, driven with wmctrl and
xdotool) and, for the Wayland groups, under a Wayland compositor (weston,
nested in the Xvfb through its x11 backend), and where no display answers.

The game is driven and read as in window_e2e.py, whose helpers these groups
share: every wait is for a state of the pixels or of the window manager.

Usage: desktop_e2e.py --game PATH [--shots DIR] GROUP
Exit status 77 when a tool the group needs is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import window_e2e as w
from window_e2e import Failure, check

SCREEN_W, SCREEN_H = 1280, 1024


def wait_until(what, predicate, seconds=w.TIMEOUT):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise Failure("timed out waiting for " + what)


# --- an X desktop: Xvfb and openbox ---------------------------------------------

class Desktop(w.Display):
    """Xvfb with openbox managing its windows."""

    def __init__(self):
        super().__init__("%dx%dx24" % (SCREEN_W, SCREEN_H))
        self.home = tempfile.mkdtemp(prefix="vt-desktop-e2e-")
        # A home of its own: openbox reads the system's configuration only.
        self.env["HOME"] = self.home
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("openbox to manage the screen",
                   lambda: "Openbox" in self.run("wmctrl", "-m").stdout)

    def close(self):
        self.wm.terminate()
        self.wm.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        super().close()


def net_wm_state(game):
    """The window manager's _NET_WM_STATE of the game's window, as names."""
    out = game.display.run("xprop", "-id", game.window, "_NET_WM_STATE").stdout
    return set(re.findall(r"_NET_WM_STATE_(\w+)", out))


def map_state(game):
    out = game.display.run("xwininfo", "-id", game.window).stdout
    m = re.search(r"Map State:\s*(\w+)", out)
    return m.group(1) if m else ""


def wait_state(game, what, wanted):
    return wait_until(what, lambda: wanted(net_wm_state(game)))


def wait_size(game, what, predicate):
    """The window at a size that predicate accepts, showing the menu."""
    return game.wait_for(what, lambda im: predicate(im.width, im.height) and w.is_menu(im))


def capture_when(game, what, predicate, seconds=w.TIMEOUT):
    """The window's pixels once predicate holds; a capture that fails (the
    window is being mapped or resized meanwhile) is tried again."""
    def attempt():
        try:
            image = game.capture()
        except Failure:
            return None
        return image if predicate(image) else None
    return wait_until(what, attempt, seconds)


def wmctrl(game, *args):
    out = game.display.run("wmctrl", "-i", "-r", game.window, *args)
    check(out.returncode == 0, "wmctrl %s failed: %s" % (" ".join(args), out.stderr))


def window_size(game):
    image = game.capture()
    return image.width, image.height


# --- the groups on a window manager ------------------------------------------

def group_wm_close(game, shots):
    w.to_menu(game)
    start = time.time()
    out = game.display.run("wmctrl", "-i", "-c", game.window)
    check(out.returncode == 0, "wmctrl -c failed: %s" % out.stderr)
    status = game.wait_exit()
    check(status == 0, "closed by the window manager, the game ended with %s" % status)
    check(time.time() - start < 1.0, "the close took %.2f s" % (time.time() - start))
    check(not os.path.exists(game.marker), "RETURN was started")


def group_wm_maximise(game, shots):
    w.to_menu(game)
    check(window_size(game) == (1080, 800), "the window opened at %dx%d" % window_size(game))
    wmctrl(game, "-b", "add,maximized_vert,maximized_horz")
    wait_state(game, "the window maximised", lambda s: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= s)
    image = wait_size(game, "the menu in the maximised window",
                      lambda width, height: width > 1080 and height > 900)
    w.menu_checks(image)
    if shots:
        w.save_png(image, os.path.join(shots, "desktop_maximised.png"))
    wmctrl(game, "-b", "remove,maximized_vert,maximized_horz")
    wait_state(game, "the window no longer maximised", lambda s: "MAXIMIZED_VERT" not in s)
    w.menu_checks(wait_size(game, "the window back at 1080 x 800",
                            lambda width, height: (width, height) == (1080, 800)))


def group_wm_full_screen(game, shots):
    w.to_menu(game)
    wmctrl(game, "-b", "add,fullscreen")
    wait_state(game, "full screen", lambda s: "FULLSCREEN" in s)
    image = wait_size(game, "the menu on the whole screen",
                      lambda width, height: (width, height) == (SCREEN_W, SCREEN_H))
    w.menu_checks(image)
    fx, fy, fw, fh = w.fit(SCREEN_W, SCREEN_H)
    check(image.at(SCREEN_W // 2, fy // 2) == w.BLACK, "the bar above the picture")
    if shots:
        w.save_png(image, os.path.join(shots, "desktop_full_screen.png"))
    wmctrl(game, "-b", "remove,fullscreen")
    wait_state(game, "full screen left", lambda s: "FULLSCREEN" not in s)
    w.menu_checks(wait_size(game, "the window back at 1080 x 800",
                            lambda width, height: (width, height) == (1080, 800)))


def group_wm_minimum_size(game, shots):
    w.to_menu(game)
    game.display.run("xdotool", "windowsize", "--sync", game.window, "300", "200")
    # The window manager keeps the window at its smallest, 534 x 400, where
    # every row of texels is one row of pixels and every column has one.
    image = capture_when(game, "the window at its smallest",
                         lambda im: (im.width, im.height) == (534, 400))
    w.check_sharp(image, step=1)
    fx, fy, fw, fh = w.fit(image.width, image.height)
    check(fw >= 533 and fh == 400, "the picture at %dx%d" % (fw, fh))
    if shots:
        w.save_png(image, os.path.join(shots, "desktop_smallest.png"))
    game.display.run("xdotool", "windowsize", "--sync", game.window, "533", "420")
    time.sleep(0.3)  # a request the window manager refuses changes nothing to wait for
    check(window_size(game)[0] >= 534, "the window went narrower than 534")


def context_switches(pid):
    """How often the game's main thread has gone to sleep and woken up."""
    with open("/proc/%d/task/%d/status" % (pid, pid)) as f:
        return sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)


def minimise_and_restore(game):
    game.display.run("xdotool", "windowminimize", "--sync", game.window)
    wait_until("the window iconified", lambda: map_state(game) == "IsUnMapped")
    yield
    game.display.run("wmctrl", "-i", "-a", game.window)
    wait_until("the window mapped again", lambda: map_state(game) == "IsViewable")


def wakes_in_two_seconds(game):
    time.sleep(0.5)
    start = context_switches(game.proc.pid)
    time.sleep(2.0)
    return context_switches(game.proc.pid) - start


def group_wm_iconify(game, shots):
    w.to_menu(game)
    # Minimised at the menu, the cursor's blink is not drawn, and the game
    # does not wake for it (4 times a second when shown).
    shown = wakes_in_two_seconds(game)
    for _ in minimise_and_restore(game):
        hidden = wakes_in_two_seconds(game)
    print("wake-ups of the game in 2 s at the menu: %d shown, %d minimised" % (shown, hidden))
    check(shown >= 6, "shown, the blinking menu woke only %d times in 2 s" % shown)
    check(hidden < 4, "minimised, the game woke %d times in 2 s" % hidden)
    capture_when(game, "the menu waiting", lambda im: w.is_menu(im) and w.lit(im, 19, 27))
    # The instructions wait with no cursor, so the picture stands still:
    # after a restore it is the same to the pixel.
    game.key("i")
    game.wait_for("the instructions", lambda im: not w.is_menu(im) and
                  w.cell_colors(im, 1, 1) != {w.BLACK})
    before = wait_until("the instructions standing still", lambda: (
        lambda a, b: a if a.data == b.data else None)(game.capture(), game.capture()))
    for _ in minimise_and_restore(game):
        pass
    after = capture_when(game, "the picture as before", lambda im: im.data == before.data)
    if shots:
        w.save_png(after, os.path.join(shots, "desktop_restored.png"))


def group_unreachable(game_path, shots):
    """A display that nobody answers: one line that says what was tried, and
    status 1 at once, never a game running unseen."""
    runtime = tempfile.mkdtemp(prefix="vt-desktop-e2e-")
    os.chmod(runtime, 0o700)
    try:
        free = next(str(n) for n in range(980, 1000)
                    if not os.path.exists("/tmp/.X11-unix/X%d" % n)
                    and not os.path.exists("/tmp/.X%d-lock" % n))
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        base["XDG_RUNTIME_DIR"] = runtime
        for env, names in [({"DISPLAY": ":" + free}, [":" + free]),
                           ({"WAYLAND_DISPLAY": "wl-win-stale"}, ["wl-win-stale"]),
                           ({"DISPLAY": ":" + free, "WAYLAND_DISPLAY": "wl-win-stale"},
                            [":" + free, "wl-win-stale"])]:
            start = time.time()
            try:
                out = subprocess.run([game_path, "--window"], env=dict(base, **env),
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                     timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure("with %s the game ran on unseen" % env)
            took = time.time() - start
            check(out.returncode == 1, "with %s: status %d" % (env, out.returncode))
            check(took < 2.0, "with %s it took %.2f s to give up" % (env, took))
            ours = [line for line in out.stderr.splitlines() if line.startswith("vexilar-tirven:")]
            check(len(ours) == 1, "with %s the game said %r" % (env, out.stderr))
            check("cannot open a window" in ours[0] and all(n in ours[0] for n in names),
                  "with %s: %r names not what was tried" % (env, ours[0]))
            if len(names) == 2:
                check(ours[0].index(names[0]) < ours[0].index(names[1]), "X is not tried first")
            print(ours[0])
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


WM_GROUPS = {"WmClose": group_wm_close, "WmMaximise": group_wm_maximise,
             "WmFullScreen": group_wm_full_screen, "WmMinimumSize": group_wm_minimum_size,
             "WmIconify": group_wm_iconify}
PLAIN_GROUPS = {"Unreachable": group_unreachable}
TOOLS = {"wm": ("Xvfb", "openbox", "wmctrl", "xdotool", "xwd", "xwininfo", "xprop")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", help="folder for PNG captures of the window")
    parser.add_argument("group", choices=sorted(list(WM_GROUPS) + list(PLAIN_GROUPS)))
    args = parser.parse_args()
    game_path = os.path.abspath(args.game)
    if args.group in PLAIN_GROUPS:
        try:
            PLAIN_GROUPS[args.group](game_path, args.shots)
        except Failure as failure:
            print("FAILED: %s" % failure)
            return 1
        print("passed")
        return 0
    for tool in TOOLS["wm"]:
        if shutil.which(tool) is None:
            print("%s is missing: skipped" % tool)
            return 77
    desktop = Desktop()
    game = None
    try:
        game = w.Game(desktop, game_path, None, focus=False)
        WM_GROUPS[args.group](game, args.shots)
    except Failure as failure:
        print("FAILED: %s" % failure)
        if game is not None and game.proc.poll() is not None:
            print(game.stderr())
        return 1
    finally:
        if game is not None:
            game.close()
        desktop.close()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
