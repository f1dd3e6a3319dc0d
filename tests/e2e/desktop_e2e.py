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
import ctypes
import ctypes.util
import functools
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
# The pixels of weston's pointer that show when it is parked in the corner.
POINTER_BOX = 4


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
        self.wm_log = open(os.path.join(self.home, "openbox.log"), "w+")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=self.wm_log, stderr=subprocess.STDOUT)
        try:
            wait_until("openbox to name itself the window manager", self.wm_named,
                       3 * w.TIMEOUT)
            # Named, it is still starting, and a window shown meanwhile may
            # never be framed nor shown: the game's would hang unseen. Once it
            # frames a window of ours it handles the game's too.
            self.wait_framing()
        except Failure:
            self.close()
            raise

    def wm_named(self):
        """Whether openbox has set _NET_SUPPORTING_WM_CHECK on the root, to a
        window of its own that names it."""
        self.check_wm()
        root = self.run("xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK").stdout
        m = re.search(r"window id # (0x[0-9a-f]+)", root)
        if not m:
            return False
        own = self.run("xprop", "-id", m.group(1), "-notype", "_NET_SUPPORTING_WM_CHECK",
                       "_NET_WM_NAME").stdout
        return ("window id # %s" % m.group(1)) in own and '"Openbox"' in own

    def wait_framing(self):
        """A small window of the test's own, asked to be shown until openbox
        has framed it (its parent is no longer the root) and shown it; then
        it goes. A request openbox drops while it starts is made again."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        conn = x11.XOpenDisplay(self.name.encode())
        check(conn, "cannot connect to %s" % self.name)
        try:
            root = x11.XDefaultRootWindow(conn)
            probe = x11.XCreateSimpleWindow(conn, root, 0, 0, 40, 30, 0, 0, 0)
            asked = [0.0]

            def framed():
                self.check_wm()
                if time.time() - asked[0] > 1.0:
                    x11.XMapWindow(conn, probe)
                    x11.XFlush(conn)
                    asked[0] = time.time()
                out = self.run("xwininfo", "-id", "0x%x" % probe, "-children").stdout
                parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
                return parent and int(parent.group(1), 16) != root and "IsViewable" in \
                    self.run("xwininfo", "-id", "0x%x" % probe).stdout
            wait_until("openbox to frame a window", framed, 3 * w.TIMEOUT)
        finally:
            x11.XCloseDisplay(conn)

    def check_wm(self):
        if self.wm.poll() is not None:
            self.wm_log.seek(0)
            raise Failure("openbox ended at start, status %d: %s" % (self.wm.returncode,
                                                                    self.wm_log.read()[-2000:]))

    def close(self):
        self.wm.terminate()
        self.wm.wait()
        self.wm_log.close()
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


# --- a Wayland desktop: weston nested in Xvfb -------------------------------------

class Crop:
    """The part of a root window's pixels where the compositor shows its output."""

    def __init__(self, image, x, y, width, height):
        self.image, self.x, self.y = image, x, y
        self.width, self.height = width, height
        self.data = bytes(image.data)  # for comparing two captures

    def at(self, x, y):
        # weston draws its pointer over the output, from the pointer's tip
        # down and right; the tests park it on the last pixel, in the corner
        # cell that every screen read here leaves black.
        if x >= self.width - POINTER_BOX and y >= self.height - POINTER_BOX:
            return w.BLACK
        return self.image.at(self.x + x, self.y + y)

    def colors(self, step=1):
        return {self.at(x, y) for y in range(0, self.height, step)
                for x in range(0, self.width, step)}


class Compositor:
    """weston on an Xvfb of its own, through its x11 backend (the headless one
    gives no input seat), with its kiosk shell: the one client's window fills
    the output, 1080 x 800."""

    def __init__(self):
        self.xvfb = w.Display("%dx%dx24" % (SCREEN_W, SCREEN_H))
        self.process = None
        try:
            self.start()
        except Failure:
            self.close()
            raise

    def start(self):
        self.runtime = tempfile.mkdtemp(prefix="vt-wayland-e2e-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wl-win-%d" % os.getpid()
        env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so",
             "--socket=" + self.socket, "--width=1080", "--height=800", "--idle-time=0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_until("weston's window on the X server", self.find_output)
        wait_until("weston's window shown", lambda: "IsViewable" in self.xvfb.run(
            "xwininfo", "-id", self.window[0]).stdout)
        self.park_pointer()
        wait_until("weston's socket", lambda: os.path.exists(
            os.path.join(self.runtime, self.socket)))
        self.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                        SDL_VIDEODRIVER="wayland")

    def park_pointer(self):
        """The pointer on the output's last pixel, where little of it shows;
        moved there from inside, so that weston follows it."""
        x, y, width, height = (int(v) for v in (self.window[3], self.window[4],
                                                self.window[1], self.window[2]))
        for px, py in ((x + width // 2, y + height // 2), (x + width - 1, y + height - 1)):
            self.xvfb.run("xdotool", "mousemove", "--sync", str(px), str(py))

    def find_output(self):
        check(self.process.poll() is None, "weston ended: %s" % self.log_text())
        tree = self.xvfb.run("xwininfo", "-root", "-tree").stdout
        m = re.search(r'(0x[0-9a-f]+) "Weston Compositor[^"]*":.*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)',
                      tree)
        return m.groups() if m else None

    def log_text(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()[-2000:]

    def run(self, *args):
        return self.xvfb.run(*args)

    def capture(self):
        """The compositor's output, read off the X server's root window."""
        out = subprocess.run(["xwd", "-root", "-silent"], env=self.xvfb.env,
                             capture_output=True, check=False)
        check(out.returncode == 0, "xwd failed: %s" % out.stderr.decode(errors="replace"))
        info = self.xvfb.run("xwininfo", "-id", self.window[0]).stdout
        x = int(re.search(r"Absolute upper-left X:\s*(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s*(-?\d+)", info).group(1))
        return Crop(w.Image(out.stdout), x, y, int(self.window[1]), int(self.window[2]))

    def close(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
            self.log.close()
            shutil.rmtree(self.runtime, ignore_errors=True)
        self.xvfb.close()


MUTTER_OUTPUT = (1280, 1000)


class Mutter(Compositor):
    """GNOME's compositor, mutter, nested in an Xvfb of its own as a Wayland
    compositor alone (no Xwayland), its output 1280 x 1000, placing the
    game's window as it places any; a session bus of its own, and settings in
    memory, so that nothing of the machine's is read or changed."""

    def start(self):
        self.runtime = tempfile.mkdtemp(prefix="vt-mutter-e2e-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wl-mutter-%d" % os.getpid()
        env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(self.runtime, "config"),
                   GSETTINGS_BACKEND="memory",
                   MUTTER_DEBUG_DUMMY_MODE_SPECS="%dx%d" % MUTTER_OUTPUT)
        self.log = open(os.path.join(self.runtime, "mutter.log"), "w")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--nested", "--wayland", "--no-x11",
             "--wayland-display=" + self.socket], env=env, stdout=self.log,
            stderr=subprocess.STDOUT)
        self.window = wait_until("mutter's window on the X server", self.find_output,
                                 3 * w.TIMEOUT)
        wait_until("mutter's socket", lambda: os.path.exists(
            os.path.join(self.runtime, self.socket)), 3 * w.TIMEOUT)
        self.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)

    def find_output(self):
        check(self.process.poll() is None, "mutter ended: %s" % self.log_text())
        tree = self.xvfb.run("xwininfo", "-root", "-tree").stdout
        m = re.search(r'(0x[0-9a-f]+) "mutter[^"]*":.*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree)
        # Mapped first at 640 x 480, then at the output's size.
        return m.groups() if m and (int(m.group(2)), int(m.group(3))) == MUTTER_OUTPUT and \
            "IsViewable" in self.xvfb.run("xwininfo", "-id", m.group(1)).stdout else None

    def capture(self):
        """The whole output, the game's window wherever mutter put it."""
        out = subprocess.run(["xwd", "-id", self.window[0], "-silent"], env=self.xvfb.env,
                             capture_output=True, check=False)
        check(out.returncode == 0, "xwd failed: %s" % out.stderr.decode(errors="replace"))
        return w.Image(out.stdout)

    def park_pointer(self):
        pass


class WaylandGame(w.Game):
    """The game as a client of the compositor, typed to through the
    compositor's window on the X server."""

    def __init__(self, compositor, game, env=None, stderr=subprocess.PIPE, exit_marker=None):
        self.display = compositor
        self.bin_dir = tempfile.mkdtemp(prefix="vt-wayland-e2e-")
        self.marker = os.path.join(self.bin_dir, "returned")
        with open(os.path.join(self.bin_dir, "RETURN"), "w") as f:
            f.write("#!/bin/sh\necho RETURN > '%s'\n" % self.marker)
        os.chmod(os.path.join(self.bin_dir, "RETURN"), 0o755)
        env = dict(env if env is not None else compositor.env)
        env["PATH"] = self.bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        # ALSA's null device: a real device that plays nothing.
        null_device = os.path.join(self.bin_dir, "alsa.conf")
        with open(null_device, "w") as f:
            f.write("pcm.!default { type null }\n")
        env["ALSA_CONFIG_PATH"] = null_device
        env["XDG_STATE_HOME"] = self.bin_dir
        self.exit_file = os.path.join(self.bin_dir, "exited")
        if exit_marker:
            env["LD_PRELOAD"] = exit_marker
            env["VT_TEST_EXIT_MARKER"] = self.exit_file
        self.proc = subprocess.Popen([game, "--window"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=stderr)
        self.window = compositor.window[0]
        compositor.run("xdotool", "windowfocus", "--sync", self.window)

    def capture(self):
        return self.display.capture()

    def key(self, *names):
        self.display.run("xdotool", "key", "--delay", "30", *names)


def group_wayland(compositor, game_path, shots):
    """With no X for the game: the menu in its colours, a letter typed into
    its slot, and Q through to the hand-over, status 0."""
    game = WaylandGame(compositor, game_path)
    try:
        game.wait_for("the attract screen", w.is_attract)
        # Once more now that the game's window is there: weston may have
        # missed the first, on a busy machine.
        compositor.park_pointer()
        image = w.to_menu(game)
        check((image.width, image.height) == (1080, 800), "output %dx%d" % (
            image.width, image.height))
        w.menu_checks(image)
        check(not image.colors() - set(w.PALETTE), "blends at 1080 x 800")
        if shots:
            w.save_png(image, os.path.join(shots, "wayland_menu.png"))
        game.key("p")
        game.wait_for("the level 1 board waiting", lambda im: w.is_level1_board(im) and
                      w.lit(im, 8, 13))
        game.key("a")
        typed = game.wait_for("the letter in its slot", lambda im: w.cell_colors(im, 8, 13) ==
                              {w.BLACK, w.LIGHT_BLUE})
        check(w.glyph_mask(typed, 8, 13, w.LIGHT_BLUE) == w.glyph_mask(typed, 4, 18, w.LIGHT_CYAN),
              "the typed letter is not an A")
        if shots:
            w.save_png(typed, os.path.join(shots, "wayland_game.png"))
        game.wait_for("the cursor on the next slot", lambda im: w.lit(im, 8, 15))
        game.key("Escape")
        game.wait_for("the end of the game", lambda im: w.cell_colors(im, 18, 9) == {w.BLACK})
        w.settle_menu(game, w.back_to_menu(game))
        w.press_until(game, "q", "the final score", lambda im: w.cell_colors(im, 1, 1) == {w.BLUE},
                      lambda im: w.is_menu(im) and w.lit(im, 19, 27))
        game.wait_for("the final score waiting", lambda im: w.cell_colors(im, 22, 13) ==
                      {w.BROWN})
        game.key("space")
        status = game.wait_exit()
        check(status == 0, "the game ended with %s" % status)
        check(os.path.exists(game.marker), "RETURN was not started")
    finally:
        game.close()


# OpenGL and what it brings: Mesa's drivers and LLVM. (libgbm, a small
# buffer allocator that Debian's SDL2 links, loads no driver until asked.)
GL_LIBRARIES = re.compile(r"/(libEGL|libGL|libGLX|libGLESv2|libLLVM|libglapi)[^/]*$|"
                          r"/dri/[^/]*$")


def libraries_mapped(pid):
    """The files of shared libraries the process has mapped."""
    with open("/proc/%d/maps" % pid) as f:
        return {line.split()[-1] for line in f if ".so" in line}


def protocol_text(game):
    """What WAYLAND_DEBUG wrote of the game's protocol: on stderr, then in
    the game's log."""
    text = ""
    for path in [game.stderr_path] + sorted(
            os.path.join(root, name) for root, _, names in os.walk(game.bin_dir)
            for name in names if name.endswith(".log")):
        with open(path, errors="replace") as f:
            text += f.read()
    return text


def our_buffers(game):
    """The sizes of the game's picture buffers, in the order it made them, from
    the protocol as WAYLAND_DEBUG writes it (on stderr, then in the game's log):
    XRGB buffers (format 1) at least 100 pixels high, which the window frame's
    own buffers (title bar, shadow) are not."""
    text = protocol_text(game)
    return [(int(wd), int(ht)) for wd, ht in re.findall(
        r"create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+), \d+, 1\)", text)
        if int(ht) >= 100]


def traced_game(compositor, game_path):
    """The game on the compositor with its Wayland protocol written out."""
    stderr_path = os.path.join(compositor.runtime, "game.err")
    with open(stderr_path, "w") as err:
        game = WaylandGame(compositor, game_path, env=dict(compositor.env,
                                                             WAYLAND_DEBUG="client"),
                           stderr=err)
    game.stderr_path = stderr_path
    return game


def group_mutter_minimum_size(compositor, game_path, shots):
    """Under GNOME's mutter the window opens at 1080 x 800 with no OpenGL
    library loaded, and dragged down to 250 x 150 it stops at its smallest,
    534 x 400, still drawn."""
    game = traced_game(compositor, game_path)
    try:
        wait_until("the picture at 1080 x 800", lambda: (1080, 800) in our_buffers(game),
                   3 * w.TIMEOUT)
        check(game.proc.poll() is None, "the game ended")
        gl = sorted(p for p in libraries_mapped(game.proc.pid) if GL_LIBRARIES.search(p))
        check(not gl, "OpenGL libraries mapped: %s" % gl)
        # Shown: the title's box and the black below it, in the output's
        # middle, where mutter places the window.
        game.wait_for("the attract screen shown", lambda im: im.at(SCREEN_W // 2, 650) == w.BLACK
                      and im.at(SCREEN_W // 2, 300) != w.BLACK)
        # Mutter resizes a window from the corner nearest the pointer when
        # it is dragged with Super and the middle button.
        compositor.run("xdotool", "mousemove", "--sync", "900", "700")
        compositor.run("xdotool", "keydown", "super")
        compositor.run("xdotool", "mousedown", "2")
        for x, y in ((850, 650), (600, 500), (400, 300), (250, 150)):
            compositor.run("xdotool", "mousemove", "--sync", str(x), str(y))
            time.sleep(0.1)
        compositor.run("xdotool", "mouseup", "2")
        compositor.run("xdotool", "keyup", "super")
        wait_until("the picture at 534 x 400", lambda: our_buffers(game)[-1] == (534, 400))
        sizes = our_buffers(game)
        print("picture buffers made: %s" % sizes)
        check(all(wd >= 534 and ht >= 400 for wd, ht in sizes), "smaller than 534 x 400: %s" %
              sizes)
        image = compositor.capture()
        if shots:
            w.save_png(image, os.path.join(shots, "mutter_smallest.png"))
        check(game.proc.poll() is None, "the game ended")
    finally:
        game.close()


def group_wayland_gone(compositor, game_path, shots, exit_marker=None):
    """The compositor going away mid-game ends the game with status 1 and one
    line of its own that says so, through its main flow."""
    game = WaylandGame(compositor, game_path, exit_marker=exit_marker)
    try:
        game.wait_for("the attract screen", w.is_attract)
        compositor.process.terminate()
        compositor.process.wait()
        status = game.wait_exit()
        check(status == 1, "with the compositor gone the game ended with %s" % status)
        err = game.proc.stderr.read().decode(errors="replace")
        check(err.splitlines() == ["vexilar-tirven: the Wayland display %s went away; the game "
                                   "ends" % compositor.socket], "stderr: %r" % err)
        if exit_marker:
            game.check_ended_from_main_flow()
    finally:
        game.close()


def type_received(game, keys, code):
    """Types keys until the game has the press of the key numbered code (the
    kernel's number): the nested mutter on a busy machine may drop a key
    typed as the window gains the keyboard."""
    pattern = r"wl_keyboard@\d+\.key\(\d+, \d+, %d, 1\)" % code
    for _ in range(3):
        before = len(re.findall(pattern, protocol_text(game)))
        game.key(keys)
        try:
            wait_until("the game to get %s" % keys, lambda: len(re.findall(
                pattern, protocol_text(game))) > before, 2.0)
            return
        except Failure:
            continue
    raise Failure("the game never got %s" % keys)


def group_mutter_keys(compositor, game_path, shots):
    """Under mutter F11 makes the window full screen and back, Alt+Enter as
    well, F11 held switches once, and the compositor's close (Alt+F4) ends
    the game at once with status 0 and no hand-over."""
    game = traced_game(compositor, game_path)
    output = MUTTER_OUTPUT
    try:
        wait_until("the picture at 1080 x 800", lambda: (1080, 800) in our_buffers(game),
                   3 * w.TIMEOUT)
        # A key typed before the window has the keyboard goes elsewhere.
        wait_until("the keyboard's focus", lambda: re.search(r"wl_keyboard@\d+\.enter\(",
                                                             protocol_text(game)))
        for keys, code in (("F11", 87), ("alt+Return", 28)):
            for wanted in (output, (1080, 800)):
                made = len(our_buffers(game))
                type_received(game, keys, code)
                wait_until("%dx%d after %s" % (wanted + (keys,)), lambda: our_buffers(game)[made:]
                           and our_buffers(game)[-1] == wanted)
        # F11 held, as long as the keyboard repeats it many times over (the
        # game repeats a held key itself on Wayland), switches once.
        made = len(our_buffers(game))
        compositor.run("xdotool", "keydown", "F11")
        time.sleep(1.5)
        compositor.run("xdotool", "keyup", "F11")
        wait_until("full screen by F11 held", lambda: our_buffers(game)[made:])
        time.sleep(0.5)  # a second switch, if the repeats made one, would come by now
        check(our_buffers(game)[made:] == [output], "F11 held made %s" % our_buffers(game)[made:])
        start = time.time()
        game.key("alt+F4")
        status = game.wait_exit()
        check(status == 0, "closed by the compositor, the game ended with %s" % status)
        check(time.time() - start < 1.5, "the close took %.2f s" % (time.time() - start))
        check(not os.path.exists(game.marker), "RETURN was started")
    finally:
        game.close()


def group_both_displays(compositor, game_path, shots):
    """With both an X display and a Wayland one named, and no driver chosen,
    the window opens on X."""
    env = dict(compositor.env, DISPLAY=compositor.xvfb.name)
    env.pop("SDL_VIDEODRIVER", None)
    game = WaylandGame(compositor, game_path, env=env)
    try:
        window = wait_until("the window on the X display", lambda: re.search(
            r'(0x[0-9a-f]+) "VEXILAR TIRVEN": .*?1080x800', compositor.run(
                "xwininfo", "-root", "-tree").stdout), seconds=3 * w.TIMEOUT)
        print("opened on X as window %s" % window.group(1))
    finally:
        game.close()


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


def full_screen_shown(game):
    return lambda im: (im.width, im.height) == (SCREEN_W, SCREEN_H) and w.is_menu(im)


def group_wm_f11(game, shots):
    """F11 follows the window's real state: full screen that the window
    manager set is left at the first F11, and a maximised window comes back
    maximised."""
    w.to_menu(game)
    wmctrl(game, "-b", "add,fullscreen")
    wait_state(game, "full screen by the window manager", lambda s: "FULLSCREEN" in s)
    capture_when(game, "the menu on the whole screen", full_screen_shown(game))
    game.key("F11")
    wait_state(game, "full screen left at the first F11", lambda s: "FULLSCREEN" not in s)
    w.menu_checks(capture_when(game, "the window at 1080 x 800", lambda im: (
        im.width, im.height) == (1080, 800) and w.is_menu(im)))

    wmctrl(game, "-b", "add,maximized_vert,maximized_horz")
    wait_state(game, "maximised", lambda s: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= s)
    maximised = wait_until("the maximised menu, its size settled", lambda: (
        lambda a, b: a if (a.width, a.height) == (b.width, b.height) and a.width > 1080 and
        w.is_menu(a) else None)(game.capture(), (time.sleep(0.2), game.capture())[1]))
    game.key("F11")
    wait_state(game, "full screen from maximised", lambda s: "FULLSCREEN" in s)
    capture_when(game, "the menu on the whole screen", full_screen_shown(game))
    game.key("F11")
    wait_state(game, "maximised again", lambda s: "FULLSCREEN" not in s and
               {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= s)
    seen = []

    def back_at_size(im):
        seen.append((im.width, im.height))
        return (im.width, im.height) == (maximised.width, maximised.height) and w.is_menu(im)
    try:
        capture_when(game, "the window at its maximised size", back_at_size)
    except Failure:
        raise Failure("maximised at %dx%d, back at %s" % (maximised.width, maximised.height,
                                                        sorted(set(seen))))


def group_wm_f11_held(game, shots):
    """F11 held down switches once, and AltGr+Enter never: only the left Alt."""
    w.to_menu(game)
    changes = []
    last = "FULLSCREEN" in net_wm_state(game)
    check(not last, "full screen from the start")
    game.display.run("xdotool", "keydown", "F11")
    # Held for as long as the keyboard repeats it many times over (a repeat
    # every 40 ms after 660 ms, on X's defaults), watching every change.
    end = time.time() + 2.0
    while time.time() < end:
        now = "FULLSCREEN" in net_wm_state(game)
        if now != last:
            changes.append(now)
            last = now
        time.sleep(0.01)
    game.display.run("xdotool", "keyup", "F11")
    wait_state(game, "full screen after F11 held", lambda s: "FULLSCREEN" in s)
    check(changes == [True], "F11 held switched full screen %d times" % len(changes))
    capture_when(game, "the menu on the whole screen", full_screen_shown(game))
    # The right Alt is AltGr: with Enter it is Enter, which the menu refuses
    # with a beep; the left Alt with Enter leaves full screen.
    game.key("Alt_R+Return")
    game.key("Alt_L+Return")
    wait_state(game, "full screen left by the left Alt and Enter",
               lambda s: "FULLSCREEN" not in s)
    time.sleep(0.5)  # a second switch, if AltGr made one, would come by now
    check("FULLSCREEN" not in net_wm_state(game), "AltGr+Enter switched full screen")


def position(display, window):
    out = display.run("xwininfo", "-id", window).stdout
    return tuple(int(re.search(r"Absolute upper-left %s:\s*(-?\d+)" % axis, out).group(1))
                 for axis in "XY")


def group_wm_two_windows(game, shots):
    """A second game opens where the window manager places it, not exactly
    over the first."""
    w.to_menu(game)
    first = position(game.display, game.window)
    tree_before = game.display.run("xwininfo", "-root", "-tree").stdout
    second = subprocess.Popen([game.proc.args[0], "--window", "--mute"], env=game.proc_env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        def new_window():
            tree = game.display.run("xwininfo", "-root", "-tree").stdout
            for m in re.finditer(r'\s*(0x[0-9a-f]+) "VEXILAR TIRVEN": .*?(\d+)x(\d+)', tree):
                if m.group(1) not in tree_before and int(m.group(2)) > 100:
                    return m.group(1)
            return None
        window = wait_until("the second game's window", new_window)
        wait_until("the second window shown", lambda: "IsViewable" in game.display.run(
            "xwininfo", "-id", window).stdout)
        placed = position(game.display, window)
        print("first window at %s, second at %s" % (first, placed))
        check(placed != first, "the second window opened exactly over the first, at %s" % (
            placed,))
    finally:
        second.kill()
        second.wait()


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


def quantised(color):
    """A palette colour as a 16-bit TrueColor pixel (5, 6 and 5 bits)."""
    r, g, b = color >> 16, (color >> 8) & 0xFF, color & 0xFF
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def raw_pixels16(game):
    """The window's pixels as 16-bit words, from xwd, or None."""
    import struct
    out = subprocess.run(["xwd", "-id", game.window, "-silent"], env=game.display.env,
                         capture_output=True, check=False)
    if out.returncode != 0:
        return None
    data = out.stdout
    fields = struct.unpack(">25I", data[:100])
    header, width, height = fields[0], fields[4], fields[5]
    byte_order, bits, stride, ncolors = fields[7], fields[11], fields[12], fields[19]
    check(bits == 16, "xwd: %d bits a pixel, not 16" % bits)
    pixels = data[header + 12 * ncolors:]
    order = "little" if byte_order == 0 else "big"
    return width, height, [[int.from_bytes(pixels[y * stride + 2 * x:y * stride + 2 * x + 2], order)
                            for x in range(width)] for y in range(height)]


def group_colors16(game_path, shots):
    """On a 16-bit X server the window takes a TrueColor visual, and every
    pixel is one of the 16 colours as exactly as 16 bits hold them."""
    display = w.Display("%dx%dx16" % (SCREEN_W, SCREEN_H))
    game = None
    try:
        game = w.Game(display, game_path, None)
        info = display.run("xwininfo", "-id", game.window).stdout
        check(re.search(r"Depth:\s*16", info), "the window is not 16 bits deep: %s" % info)
        visual = re.search(r"Visual Class:\s*(\w+)", info)
        check(visual and visual.group(1) == "TrueColor", "the window's visual is %s" % (
            visual.group(1) if visual else "unknown"))
        # The attract screen's prompt, 1 on 15 on row 23.
        white, blue = quantised(w.WHITE), quantised(w.BLUE)
        width, height, rows = wait_until("the attract screen's prompt", lambda: (
            lambda got: got if got and got[0] == 1080 and
            white in got[2][22 * 32 + 16] and blue in got[2][22 * 32 + 16] else None)(
                raw_pixels16(game)))
        allowed = {quantised(c) for c in w.PALETTE}
        stray = {p for line in rows for p in line} - allowed
        check(not stray, "pixels outside the 16-bit palette: %s" % sorted(map(hex, stray))[:8])
        print("visual %s, %d colours in use" % (visual.group(1),
                                               len({p for line in rows for p in line})))
    finally:
        if game is not None:
            game.close()
        display.close()


def group_failure_box(game_path, shots):
    """Started with no terminal (as from a desktop's menu), a window that
    cannot open says why in a message box as well as on stderr, and the game
    ends with status 1 once the box is closed."""
    display = w.Display()
    runtime = tempfile.mkdtemp(prefix="vt-desktop-e2e-")
    os.chmod(runtime, 0o700)
    proc = None
    try:
        # Wayland named, and none there: the box shows on the X display.
        env = dict(display.env, SDL_VIDEODRIVER="wayland", WAYLAND_DISPLAY="wl-win-stale",
                   XDG_RUNTIME_DIR=runtime)
        proc = subprocess.Popen([game_path, "--window"], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

        def box():
            check(proc.poll() is None, "the game ended with no box shown")
            tree = display.run("xwininfo", "-root", "-tree").stdout
            m = re.search(r'(0x[0-9a-f]+) "VEXILAR TIRVEN": .*?(\d+)x(\d+)', tree)
            return m.group(1) if m and int(m.group(2)) > 50 else None
        window = wait_until("the message box", box)
        if shots:
            out = subprocess.run(["xwd", "-id", window, "-silent"], env=display.env,
                                 capture_output=True, check=False)
            if out.returncode == 0:
                w.save_png(w.Image(out.stdout), os.path.join(shots, "desktop_failure_box.png"))
        display.run("xdotool", "windowfocus", "--sync", window)
        display.run("xdotool", "key", "Return")
        try:
            _, err = proc.communicate(timeout=w.TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end when its box was closed")
        check(proc.returncode == 1, "status %d" % proc.returncode)
        ours = [line for line in err.splitlines() if line.startswith("vexilar-tirven:")]
        check(len(ours) == 1 and "cannot open a window" in ours[0], "stderr: %r" % err)
        print(ours[0])
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(runtime, ignore_errors=True)
        display.close()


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
        # With no runtime folder the socket cannot be found: the line says
        # why, and libwayland's own words are not on the terminal.
        env = {k: v for k, v in base.items() if k != "XDG_RUNTIME_DIR"}
        out = subprocess.run([game_path, "--window"], env=dict(env, WAYLAND_DISPLAY="wayland-1"),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        check(out.returncode == 1, "without XDG_RUNTIME_DIR: status %d" % out.returncode)
        lines = [line for line in out.stderr.splitlines() if line.startswith("vexilar-tirven:")]
        check(len(lines) == 1 and "cannot open a window" in lines[0] and
              "XDG_RUNTIME_DIR is not set" in lines[0] and "wayland-1" in lines[0] and
              "not set in the environment" not in out.stderr,
              "without XDG_RUNTIME_DIR the game said %r" % out.stderr)
        print(lines[0])
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


WM_GROUPS = {"WmClose": group_wm_close, "WmMaximise": group_wm_maximise,
             "WmFullScreen": group_wm_full_screen, "WmMinimumSize": group_wm_minimum_size,
             "WmIconify": group_wm_iconify, "WmF11": group_wm_f11, "WmF11Held": group_wm_f11_held,
             "WmTwoWindows": group_wm_two_windows}
PLAIN_GROUPS = {"Unreachable": group_unreachable, "Colors16": group_colors16,
                "FailureBox": group_failure_box}
WAYLAND_GROUPS = {"Wayland": group_wayland, "BothDisplays": group_both_displays,
                  "WaylandGone": group_wayland_gone}
MUTTER_GROUPS = {"MutterMinimumSize": group_mutter_minimum_size, "MutterKeys": group_mutter_keys}
TOOLS = {"wm": ("Xvfb", "openbox", "wmctrl", "xdotool", "xwd", "xwininfo", "xprop"),
         "wayland": ("Xvfb", "weston", "xdotool", "xwd", "xwininfo"),
         "mutter": ("Xvfb", "mutter", "dbus-run-session", "xdotool", "xwd", "xwininfo")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", help="folder for PNG captures of the window")
    parser.add_argument("--exit-marker", help="the library that notes an orderly exit")
    parser.add_argument("group", choices=sorted(list(WM_GROUPS) + list(PLAIN_GROUPS) +
                                                list(WAYLAND_GROUPS) + list(MUTTER_GROUPS)))
    args = parser.parse_args()
    game_path = os.path.abspath(args.game)
    if args.exit_marker:
        WAYLAND_GROUPS["WaylandGone"] = functools.partial(
            group_wayland_gone, exit_marker=os.path.abspath(args.exit_marker))
    if args.group in WAYLAND_GROUPS or args.group in MUTTER_GROUPS:
        mutter = args.group in MUTTER_GROUPS
        for tool in TOOLS["mutter" if mutter else "wayland"]:
            if shutil.which(tool) is None:
                print("%s is missing: skipped" % tool)
                return 77
        compositor = None
        try:
            compositor = Mutter() if mutter else Compositor()
            (MUTTER_GROUPS if mutter else WAYLAND_GROUPS)[args.group](compositor, game_path,
                                                                      args.shots)
        except Failure as failure:
            print("FAILED: %s" % failure)
            if compositor is not None:
                print(compositor.log_text())
            return 1
        finally:
            if compositor is not None:
                compositor.close()
        print("passed")
        return 0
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
    return w.run_group(desktop, lambda: w.Game(desktop, game_path, None, focus=False),
                       WM_GROUPS[args.group], args.shots)


if __name__ == "__main__":
    sys.exit(main())
