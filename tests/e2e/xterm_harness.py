"""A real xterm under an X server of the test's own (Xvfb), read from its
pixels: the test runs a script in it as a user's shell would run the game,
types with xdotool and takes screenshots with xwd.

The X server takes the first free display from :30 to :39, or of the range
VT_XTERM_DISPLAYS names ("240-249"), waiting while every one is taken by
another test. The xterm uses
the fixed 9 x 15 font, no scroll bar and the given options; its cell at
column c, row r (from 0) covers the pixels from (3 + 9c, 3 + 15r).
"""

import os
import shutil
import subprocess
import tempfile
import time

from window_e2e import Image, display_range, save_png
CELL_W, CELL_H = 9, 15
BORDER = 3  # the window's own border and xterm's internal border, in pixels
WAIT_SECONDS = 30
TOOLS = ("Xvfb", "xterm", "xdotool", "xwd", "xwininfo")


class Unavailable(Exception):
    """A tool is missing, or no display of the range is free."""


def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


class XServer:
    def __init__(self, variable="VT_XTERM_DISPLAYS"):
        """On a display of the range the variable names, else :30 to :39."""
        first, last = display_range(variable, 30, 39)
        deadline = time.monotonic() + 2 * WAIT_SECONDS
        while not self.start(range(first, last + 1)):
            if time.monotonic() >= deadline:
                raise Unavailable("no display from :%d to :%d was free for %d s"
                                  % (first, last, 2 * WAIT_SECONDS))
            time.sleep(0.5)

    def start(self, displays):
        """Starts the server on the first free display: whether one was."""
        for number in displays:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            # -noreset: else the server starts over as each look with
            # xwininfo leaves, and refuses the xterm that connects meanwhile.
            server = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + WAIT_SECONDS
            while server.poll() is None and time.monotonic() < deadline:
                if self.owns(number, server) and self.answers(number):
                    self.server, self.name = server, ":%d" % number
                    self.env = dict(os.environ, DISPLAY=self.name)
                    self.env.pop("WAYLAND_DISPLAY", None)
                    return True
                time.sleep(0.05)
            # Taken meanwhile by another test, or it would not start: the next one.
            server.kill()
            server.wait()
        return False

    @staticmethod
    def owns(number, server):
        """Whether this server holds the display: its lock names our process
        (another test may have started one on the same number a moment before)."""
        try:
            with open("/tmp/.X%d-lock" % number) as f:
                return int(f.read().strip()) == server.pid and server.poll() is None
        except (OSError, ValueError):
            return False

    @staticmethod
    def answers(number):
        return subprocess.run(["xwininfo", "-root", "-display", ":%d" % number],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=False)

    def close(self):
        self.server.terminate()
        self.server.wait()


class TerminalSession:
    """What a real terminal running a session shares with the test: its
    process (proc) and a folder of its own (dir), given to the session as
    $STATE, where the session and the test leave files for each other."""

    def path(self, name):
        return os.path.join(self.dir, name)

    def exists(self, name):
        return os.path.exists(self.path(name))

    def touch(self, name):
        open(self.path(name), "w").close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class XTerm(TerminalSession):
    """An xterm of 80 x 30 running script (a shell script's text) with a
    folder of its own, given as $STATE, where the script and the test leave
    files for each other."""

    def __init__(self, server, script, options=(), term="xterm-256color", env=None):
        self.server = server
        self.dir = tempfile.mkdtemp(prefix="vt-xterm-")
        path = os.path.join(self.dir, "script.sh")
        with open(path, "w") as f:
            f.write("#!/bin/sh\nSTATE=%s\n%s" % (self.dir, script))
        os.chmod(path, 0o755)
        variables = dict(server.env, LC_ALL="C.UTF-8")
        for name in ("COLORTERM", "ESCDELAY", "TMUX"):
            variables.pop(name, None)
        variables.update(env or {})
        self.proc = subprocess.Popen(
            ["xterm", "-geometry", "80x30+0+0", "-fn", "9x15", "+sb", "-tn", term,
             "-xrm", "XTerm*cursorBlink: false", "-xrm", "XTerm*bellIsUrgent: false",
             *options, "-e", path],
            env=variables, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.wait(self.find_window, "the xterm window")
        # Without a window manager the focus follows the pointer: put it in
        # the window, so that the keys go there and the cursor is drawn solid.
        server.run("xdotool", "mousemove", "--sync", "200", "200")

    def find_window(self):
        tree = self.server.run("xwininfo", "-root", "-children").stdout
        for line in tree.splitlines():
            words = line.split()
            if words and words[0].startswith("0x") and '"xterm"' in line.lower():
                return words[0]
            if words and words[0].startswith("0x") and "xterm" in line.lower():
                return words[0]
        return None

    def wait(self, condition, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if self.proc.poll() is not None:
                raise AssertionError("xterm ended while waiting for %s" % what)
            if time.monotonic() > deadline:
                failure = os.path.join(tempfile.gettempdir(), "xterm_e2e_failure.png")
                save_png(self.shot(), failure)
                raise AssertionError("timed out waiting for %s (the xterm: %s)" % (what, failure))
            time.sleep(0.02)

    def key(self, *keys):
        self.server.run("xdotool", "key", "--delay", "20", *keys)

    def shot(self):
        for _ in range(50):
            result = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.server.env,
                                    capture_output=True)
            if result.returncode == 0:
                return Image(result.stdout)
            # The window first found may be one xterm puts up and replaces as
            # it starts: look for it again.
            time.sleep(0.1)
            self.window = self.find_window() or self.window
        raise AssertionError("no picture of the xterm window")

    def cell(self, image, row, col):
        """The pixels of the cell at row, col (from 0), row by row."""
        x0, y0 = BORDER + CELL_W * col, BORDER + CELL_H * row
        return tuple(tuple(image.at(x0 + x, y0 + y) for x in range(CELL_W))
                     for y in range(CELL_H))

    def save(self, image, folder, name):
        if folder:
            os.makedirs(folder, exist_ok=True)
            save_png(image, os.path.join(folder, name))
