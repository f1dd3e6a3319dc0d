#!/usr/bin/env python3
"""End-to-end tests of the game in a window, on an X server of their own.

Each group starts Xvfb (on a free display of its own), runs the game with
--window, finds its window in `xwininfo -root -tree`, gives it the focus and
types with `xdotool`, and reads the window's pixels with `xwd`, whose file
format is parsed here. Every wait is for a state of the pixels. Text is read
as a player reads it: a cell's glyph is compared with the glyphs of texts the
screens show elsewhere, and the game is won by the clues read that way.

Usage: window_e2e.py --game PATH --wm-close PATH [--shots DIR] GROUP
Exit status 77 when Xvfb, xdotool, xwd or xwininfo is missing.
"""

import argparse
import collections
import fcntl
import itertools
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from board_geometry import (LABEL_COLUMN, board_column, clue_column, code_length,
                            first_label_row, guess_label_column, guess_row, guesses_allowed,
                            header_row, hint_row, letter_count, level_color, range_label_row,
                            results_label_column, skill_label_row, slot_column, title_row)

CELL_W, CELL_H = 9, 16
PICTURE_W, PICTURE_H = 360, 400
PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]
TIMEOUT = 30.0  # generous: a loaded machine draws and answers slowly


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- the XWD format ---------------------------------------------------------

class Image:
    """Pixels of a window as 0xRRGGBB, from an XWD file."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset,
         byte_order, _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line,
         _visual, red_mask, green_mask, blue_mask, _bits_rgb, _cmap_entries,
         ncolors) = fields[:20]
        check(pixmap_format == 2, "xwd: not a ZPixmap")
        check(bits_per_pixel == 32, "xwd: %d bits a pixel, not 32" % bits_per_pixel)
        self.width, self.height = width, height
        self.stride = bytes_per_line
        self.data = data[header_size + 12 * ncolors:]
        self.little = byte_order == 0
        self.shifts = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]

    def at(self, x, y):
        offset = y * self.stride + 4 * x
        word = int.from_bytes(self.data[offset:offset + 4], "little" if self.little else "big")
        r, g, b = [((word & m) >> s) & 0xFF for m, s in self.shifts]
        return (r << 16) | (g << 8) | b

    def colors(self, step=1):
        found = set()
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                found.add(self.at(x, y))
        return found


def fit(width, height):
    """Where the picture stands in width x height, centred: x, y, w, h. The
    largest 4:3 rectangle, or a whole multiple of the picture within 1.25 %
    of 4:3 (1080 x 800) where one fits that is no smaller."""
    if 3 * width >= 4 * height:
        h = height
        w = min(width, (8 * height + 3) // 6)
    else:
        w = width
        h = min(height, (6 * width + 4) // 8)
    for down in range(1, height // PICTURE_H + 1):
        for across in range(width // PICTURE_W, 0, -1):
            ew, eh = across * PICTURE_W, down * PICTURE_H
            if 80 * abs(3 * ew - 4 * eh) <= 4 * eh and ew * eh >= w * h:
                w, h = ew, eh
                break
    return (width - w) // 2, (height - h) // 2, w, h


def cell_pixels(image, row, col):
    """The 9 x 16 source pixels of cell (row, col), each read at its centre
    in the window through the 4:3 fit."""
    fx, fy, fw, fh = fit(image.width, image.height)
    out = []
    for y in range(CELL_H):
        py = (row - 1) * CELL_H + y
        wy = fy + int((py + 0.5) * fh / PICTURE_H)
        line = []
        for x in range(CELL_W):
            px = (col - 1) * CELL_W + x
            line.append(image.at(fx + int((px + 0.5) * fw / PICTURE_W), wy))
        out.append(tuple(line))
    return tuple(out)


def cell_colors(image, row, col):
    return {p for line in cell_pixels(image, row, col) for p in line}


def glyph_mask(image, row, col, fg):
    return tuple(tuple(p == fg for p in line) for line in cell_pixels(image, row, col))


# --- the X server and the game -------------------------------------------

def display_range(variable, first, last):
    """The display numbers that the environment variable names ("40-59"),
    else first to last: where several suites, or a suite and a player,
    share a machine, each is given numbers of its own."""
    m = re.fullmatch(r"(\d+)-(\d+)", os.environ.get(variable, ""))
    return (int(m.group(1)), int(m.group(2))) if m else (first, last)


def x_display_numbers():
    """The display numbers a test may take: VT_X_DISPLAYS ("40-59") where
    several people share a machine, else :100 to :199."""
    first, last = display_range("VT_X_DISPLAYS", 100, 199)
    # In a random order, so that tests started together seldom try the same
    # number, nor one that a test just gave back.
    numbers = list(range(first, last + 1))
    random.shuffle(numbers)
    return numbers


def claim_display_number(number):
    """An exclusive hold on a display number among the tests, as an open file
    locked with flock, or None when another test holds it. The X server's own
    lock file is not enough: two servers started at the same moment on one
    number share its temporary file, and the loser may leave the winner's
    lock naming itself, dead, so that a third takes the number too and
    removes the winner's socket. Opened without following a symbolic link,
    and private: /tmp is everybody's."""
    path = os.path.join(tempfile.gettempdir(), ".vt-e2e-X%d-%d.lock" % (number, os.getuid()))
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    except OSError:
        return None
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(fd)
        return None
    return fd


def start_xvfb(size="1280x1024x24"):
    """An Xvfb of the test's own, once it accepts clients: (process, ":N",
    the hold on N, to be closed once the server has ended). While every
    number of the range is taken by other tests, it waits for one to be
    given back, up to DISPLAY_WAIT seconds."""
    deadline = time.time() + DISPLAY_WAIT
    while True:
        started = try_start_xvfb(size)
        if started is not None:
            return started
        if time.time() >= deadline:
            raise Failure("Xvfb did not start: every display of %d-%d was taken for %d s"
                          % (*display_range("VT_X_DISPLAYS", 100, 199), DISPLAY_WAIT))
        time.sleep(0.5)


# How long a test waits for a free display number before it fails: within
# the outer limit of every X test.
DISPLAY_WAIT = 120


def try_start_xvfb(size):
    """start_xvfb's one round over the range: None where no number was free
    or no server started."""
    for number in x_display_numbers():
        claim = claim_display_number(number)
        if claim is None:
            continue
        read_end, write_end = os.pipe()
        # -noreset: left to itself the server starts over each time its last
        # client leaves, as each look with xwininfo does, and a client that
        # connects meanwhile (the game, the window manager) is refused.
        server = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-screen", "0", size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        got = b""
        while not got.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            got += chunk
        os.close(read_end)
        if got.endswith(b"\n"):
            name = ":%d" % number
            if answers(name, server):
                return server, name, claim
            server.terminate()
        server.wait()
        os.close(claim)
    return None


def answers(name, server, seconds=TIMEOUT):
    """Whether a client can connect to the X server called name: one that
    starts as another on that number ends may lose its socket to the other.
    A loaded machine may take long to let the first client in."""
    deadline = time.time() + seconds
    while time.time() < deadline and server.poll() is None:
        out = subprocess.run(["xwininfo", "-root"], env=dict(os.environ, DISPLAY=name),
                             capture_output=True, check=False)
        if out.returncode == 0:
            return True
        time.sleep(0.05)
    return False


class Display:
    def __init__(self, size="1280x1024x24"):
        self.server, self.name, self.claim = start_xvfb(size)
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=False)

    def close(self):
        self.server.terminate()
        self.server.wait()
        os.close(self.claim)


class Game:
    def __init__(self, display, game, wm_close, focus=True, options=(), exit_marker=None):
        self.display = display
        self.wm_close = wm_close
        self.bin_dir = tempfile.mkdtemp(prefix="vt-window-e2e-")
        self.marker = os.path.join(self.bin_dir, "returned")
        with open(os.path.join(self.bin_dir, "RETURN"), "w") as f:
            f.write("#!/bin/sh\necho RETURN > '%s'\n" % self.marker)
        os.chmod(os.path.join(self.bin_dir, "RETURN"), 0o755)
        env = dict(display.env)
        env["PATH"] = self.bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        # ALSA's null device: a real device that plays nothing.
        null_device = os.path.join(self.bin_dir, "alsa.conf")
        with open(null_device, "w") as f:
            f.write("pcm.!default { type null }\n")
        env["ALSA_CONFIG_PATH"] = null_device
        env["XDG_STATE_HOME"] = self.bin_dir
        # The marker library notes an orderly exit, and what stderr was then.
        self.exit_file = os.path.join(self.bin_dir, "exited")
        if exit_marker:
            env["LD_PRELOAD"] = exit_marker
            env["VT_TEST_EXIT_MARKER"] = self.exit_file
        self.proc_env = env
        self.proc = subprocess.Popen([game, "--window", *options], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.window = self.find_window()
        if focus:
            self.focus()

    def focus(self):
        self.display.run("xdotool", "windowfocus", "--sync", self.window)

    def find_window(self):
        # Generous: with no session bus, SDL's input method look-up starts
        # one through dbus-launch, which a busy machine makes slow.
        deadline = time.time() + 3 * TIMEOUT
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise Failure("the game ended at start: %s" % self.stderr())
            tree = self.display.run("xwininfo", "-root", "-tree").stdout
            for line in tree.splitlines():
                m = re.match(r'\s*(0x[0-9a-f]+) "VEXILAR TIRVEN": .*?(\d+)x(\d+)', line)
                # The window is made hidden and shown once it is ready; a
                # message box of the same name, saying why there is none, is
                # not as tall.
                if m and int(m.group(2)) > 100 and int(m.group(3)) >= 400 and "IsViewable" in \
                        self.display.run("xwininfo", "-id", m.group(1)).stdout:
                    return m.group(1)
            time.sleep(0.02)
        self.proc.kill()
        raise Failure("no window named VEXILAR TIRVEN appeared: %s" % self.stderr())

    def stderr(self):
        try:
            return self.proc.communicate(timeout=1)[1].decode(errors="replace")
        except subprocess.TimeoutExpired:
            return ""

    def capture(self, seconds=TIMEOUT):
        """The window's pixels. X refuses to read a window that is not shown
        (BadMatch): one the window manager is still mapping, restoring or
        framing anew is read again once it shows, within seconds."""
        deadline = time.time() + seconds
        while True:
            out = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.display.env,
                                 capture_output=True, check=False)
            if out.returncode == 0:
                return Image(out.stdout)
            error = out.stderr.decode(errors="replace")
            if "BadMatch" not in error or time.time() >= deadline:
                raise Failure("xwd failed: %s (the window %s)" % (error, self.map_state()))
            time.sleep(0.02)

    def map_state(self):
        out = self.display.run("xwininfo", "-id", self.window).stdout
        m = re.search(r"Map State:\s*(\w+)", out)
        return m.group(1) if m else "gone"

    def wait_for(self, what, predicate, seconds=TIMEOUT, keep=False):
        deadline = time.time() + seconds
        image = None
        while time.time() < deadline:
            check(self.proc.poll() is None, "the game ended while waiting for %s" % what)
            image = self.capture()
            if predicate(image):
                return image
            time.sleep(0.01)
        if not keep:
            save_png(image, os.path.join(tempfile.gettempdir(), "window_e2e_failure.png"))
        raise Failure("timed out waiting for " + what)

    def key(self, *names):
        self.display.run("xdotool", "key", "--delay", "30", *names)

    def wait_exit(self, seconds=5):
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the game did not end within %s s" % seconds)

    def check_ended_from_main_flow(self):
        """After the game ended: it did so by returning from its main flow,
        which gave stderr back from the log, not by ending the process on
        the spot (_Exit), which leaves no marker."""
        check(os.path.exists(self.exit_file), "the game did not end through its main flow")
        with open(self.exit_file) as f:
            marker = f.read()
        stderr = os.readlink("/proc/self/fd/%d" % self.proc.stderr.fileno())
        check(marker == "exit " + stderr,
              "at its exit the game's stderr was %r, not its own %r" % (marker, stderr))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.bin_dir, ignore_errors=True)


def save_png(image, path):
    """Writes an image as an RGB PNG, for a person to look at."""
    import zlib
    if image is None:
        return
    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        for x in range(image.width):
            raw += image.at(x, y).to_bytes(3, "big")

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


# --- screen states -----------------------------------------------------------

BLACK, BLUE, RED, BROWN, LIGHT_GREY = PALETTE[0], PALETTE[1], PALETTE[4], PALETTE[6], PALETTE[7]
LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, YELLOW, WHITE = (
    PALETTE[9], PALETTE[10], PALETTE[11], PALETTE[12], PALETTE[14], PALETTE[15])


def is_attract(image):
    # " Press Something " in 1 on 15 on row 23, columns 12 to 28.
    return cell_colors(image, 23, 12) == {WHITE} and BLUE in cell_colors(image, 23, 14)


def is_menu(image):
    # The key boxes white on red, the "=" lines light green, the item texts
    # light cyan; "SELECT ONE:" light green on row 19.
    return (cell_colors(image, 8, 12) == {RED} and cell_colors(image, 16, 13) == {RED, WHITE}
            and cell_colors(image, 4, 6) == {BLACK, LIGHT_GREEN}
            and cell_colors(image, 8, 17) == {BLACK, LIGHT_CYAN}
            and cell_colors(image, 19, 15) == {BLACK, LIGHT_GREEN})


def is_board(image, level):
    # The title "V-E-X-I-L-A-R  T-I-R-V-E-N" in 11 on 1 on its row, columns
    # 8 to 33, and the give-up hint in the same colours on its row.
    return (cell_colors(image, title_row(level), 8) == {BLUE, LIGHT_CYAN}
            and cell_colors(image, title_row(level), 18) == {BLUE, LIGHT_CYAN}
            and cell_colors(image, hint_row(level), 8) == {BLUE, LIGHT_CYAN})


def is_level1_board(image):
    return is_board(image, 1)


def menu_checks(image):
    """The main menu's cells in their colours, and nothing but the 16 colours."""
    for rows, col, colors in [
            ((4, 6, 18, 20), 6, {BLACK, LIGHT_GREEN}),     # the "=" lines
            ((4, 6, 18, 20), 35, {BLACK, LIGHT_GREEN}),
            ((7, 9, 11, 13, 15), 12, {BLACK, RED}),        # the red label bars
            ((8, 10, 12, 14, 16), 12, {RED}),              # the key boxes' spaces
            ((8, 10, 12, 14, 16), 13, {RED, WHITE}),       # their letters
            ((8, 10, 12, 14, 16), 17, {BLACK, LIGHT_CYAN}),  # the item texts
            ((1, 2, 3, 21, 22, 23, 24, 25), 20, {BLACK})]:  # empty rows
        for row in rows:
            got = cell_colors(image, row, col)
            check(got == colors, "menu cell (%d, %d): %s, not %s" % (
                row, col, sorted(hex(c) for c in got), sorted(hex(c) for c in colors)))
    for col in range(15, 26):  # "SELECT ONE:" but its space
        if col != 21:
            check(cell_colors(image, 19, col) == {BLACK, LIGHT_GREEN}, "row 19, col %d" % col)
    check_sharp(image)


def edge_crossed(i, texels, pixels):
    """Whether a texel edge (at k * pixels / texels) falls strictly inside
    pixel i of an axis that shows texels texels on pixels pixels."""
    k = i * texels // pixels + 1
    return k < texels and i * texels < k * pixels < (i + 1) * texels


def check_sharp(image, step=3):
    """Every pixel of the picture is one of the 16 colours, but where a texel
    edge crosses it: there it may blend the texels, and nowhere else."""
    fx, fy, fw, fh = fit(image.width, image.height)
    palette = set(PALETTE)
    stray = []
    for y in range(0, image.height, step):
        for x in range(0, image.width, step):
            if image.at(x, y) in palette:
                continue
            inside = fx <= x < fx + fw and fy <= y < fy + fh
            if not inside or not (edge_crossed(x - fx, PICTURE_W, fw) or
                                  edge_crossed(y - fy, PICTURE_H, fh)):
                stray.append((x, y, hex(image.at(x, y))))
    check(not stray, "colours outside the palette off the texel edges: %s" % stray[:8])


def wait_menu_waiting(game):
    """The menu waiting for a key: its cursor lit at row 19, column 27."""
    return game.wait_for("the menu waiting", lambda im: is_menu(im) and
                         cell_colors(im, 19, 27) == {LIGHT_GREEN})


def to_menu(game):
    game.wait_for("the attract screen", is_attract)
    game.key("space")
    return wait_menu_waiting(game)


# --- reading text by its glyphs -----------------------------------------------

class Glyphs:
    """The glyph masks of characters the screens have shown, learnt from texts
    whose place and colours are known, to read other cells by."""

    def __init__(self):
        self.masks = {}

    def learn(self, image, row, col, text, fg):
        for i, ch in enumerate(text):
            if ch == " ":
                continue
            mask = glyph_mask(image, row, col + i, fg)
            check(any(any(line) for line in mask), "no glyph for %r at (%d, %d) in %06x" % (
                ch, row, col + i, fg))
            known = self.masks.setdefault(ch, mask)
            check(known == mask, "%r at (%d, %d) is not drawn as elsewhere" % (ch, row, col + i))
            twins = [other for other, m in self.masks.items() if m == mask and other != ch]
            check(not twins, "%r and %r are drawn alike" % (ch, twins))

    def read(self, image, row, col, fg):
        """The character in a cell drawn in fg, "?" when its glyph is not one
        learnt, " " when the cell has no pixel of fg."""
        mask = glyph_mask(image, row, col, fg)
        if not any(any(line) for line in mask):
            return " "
        for ch, known in self.masks.items():
            if known == mask:
                return ch
        return "?"

    def check_text(self, image, row, col, text, fg, bg):
        """A text in fg on bg: each known character by its glyph, each other
        one at least drawn, each space blank."""
        for i, ch in enumerate(text):
            got = cell_colors(image, row, col + i)
            if ch == " ":
                check(got == {bg}, "(%d, %d) is not blank: %s" % (row, col + i, sorted(got)))
                continue
            check(got == {fg, bg}, "(%d, %d) is not %06x on %06x: %s" % (
                row, col + i, fg, bg, sorted(hex(c) for c in got)))
            if ch in self.masks:
                read = self.read(image, row, col + i, fg)
                check(read == ch, "(%d, %d) shows %r, not %r" % (row, col + i, read, ch))


def learn_menu(glyphs, image):
    for row, text in [(8, "PLAY"), (10, "ADJUST SKILL LEVEL"), (12, "SEE YOUR SCORE"),
                      (14, "INSTRUCTIONS"), (16, "QUIT")]:
        glyphs.learn(image, row, 17, text, LIGHT_CYAN)
    glyphs.learn(image, 19, 15, "SELECT ONE:", LIGHT_GREEN)


def learn_board(glyphs, image, level):
    """The title, the headings, the give-up hint and the guess numbers."""
    glyphs.learn(image, title_row(level), 8, "V-E-X-I-L-A-R  T-I-R-V-E-N", LIGHT_CYAN)
    glyphs.learn(image, header_row(level), guess_label_column(level), "GUESS", BLACK)
    glyphs.learn(image, header_row(level), results_label_column(level), "RESULTS", BLACK)
    glyphs.learn(image, hint_row(level), 8, "Press <ESC> if you give up", LIGHT_CYAN)
    for number in range(1, guesses_allowed(level) + 1):
        glyphs.learn(image, guess_row(level, number), board_column(level) + 1, "%2d" % number,
                     BLACK)
        glyphs.learn(image, guess_row(level, number), 21, "%2d" % number, BLACK)


# --- playing by the clues ------------------------------------------------------

def clues(code, guess):
    """The clue counts (C, R) of a guess of distinct letters."""
    exact = sum(1 for g, c in zip(guess, code) if g == c)
    return exact, len(set(code) & set(guess)) - exact


def consistent_codes(letters, length, history):
    """Yields, in alphabetical order, each code of distinct letters that gives
    every (guess, C, R) of history its clues; a prefix is dropped as soon as
    no completion of it can."""
    prefix = []
    exact = [0] * len(history)
    common = [0] * len(history)

    def search(k):
        if k == length:
            yield "".join(prefix)
            return
        left = length - k - 1
        for letter in letters:
            if letter in prefix:
                continue
            step = [(g[k] == letter, letter in g) for g, _, _ in history]
            if any(exact[i] + e > c or common[i] + m > c + r or exact[i] + e + left < c
                   or common[i] + m + left < c + r
                   for i, ((g, c, r), (e, m)) in enumerate(zip(history, step))):
                continue
            for i, (e, m) in enumerate(step):
                exact[i] += e
                common[i] += m
            prefix.append(letter)
            yield from search(k + 1)
            prefix.pop()
            for i, (e, m) in enumerate(step):
                exact[i] -= e
                common[i] -= m

    yield from search(0)


def next_guess(letters, length, history, few=300):
    """A code that agrees with every clue so far: the first one while there
    are many, else the one whose clues split the rest most evenly (at level 1
    this wins every one of the 720 codes within the 8 guesses)."""
    found = list(itertools.islice(consistent_codes(letters, length, history), few + 1))
    check(found, "no code agrees with the clues %r" % history)
    if len(found) > few:
        return found[0]
    return min(found, key=lambda g: max(collections.Counter(clues(c, g) for c in found).values()))


def lit(image, row, col):
    """The block cursor lit on a cell: the whole cell in one colour, not black."""
    colors = cell_colors(image, row, col)
    return len(colors) == 1 and colors != {BLACK}


def end_shown(image, level):
    # The black box over the label lines, and the message in 7 on 0 from column 10.
    return (cell_colors(image, skill_label_row(level), LABEL_COLUMN) == {BLACK}
            and cell_colors(image, range_label_row(level), LABEL_COLUMN) == {BLACK}
            and cell_colors(image, skill_label_row(level), 10) == {BLACK, LIGHT_GREY})


def type_guess(game, glyphs, level, number, guess):
    """Types a guess letter by letter, each when the cursor stands lit on its
    slot (guess entry has then emptied the keyboard), and checks its echo."""
    row = guess_row(level, number)
    color = PALETTE[level_color(level)]
    for slot, letter in enumerate(guess):
        col = slot_column(level, slot)
        game.wait_for("the cursor on slot %d of guess %d" % (slot, number),
                      lambda im: lit(im, row, col), seconds=3 * TIMEOUT)
        game.key(letter.lower())
        following = slot_column(level, (slot + 1) % code_length(level))
        image = game.wait_for("%s in slot %d of guess %d" % (letter, slot, number),
                              lambda im: cell_colors(im, row, col) == {BLACK, color}
                              and lit(im, row, following), seconds=3 * TIMEOUT)
        if letter in glyphs.masks:
            read = glyphs.read(image, row, col, color)
            check(read == letter, "slot %d of guess %d shows %r, not %s" % (
                slot, number, read, letter))


def read_clues(glyphs, image, level, number):
    """The clue string of a guess row, each C light green, each R light red,
    recognised by the glyphs of the screen's own C and R."""
    row = guess_row(level, number)
    text = ""
    for col in range(clue_column(0), clue_column(code_length(level))):
        colors = cell_colors(image, row, col)
        if colors == {BLACK}:
            text += " "
            continue
        ch = "?"
        for letter, color in (("C", LIGHT_GREEN), ("R", LIGHT_RED)):
            if colors == {BLACK, color}:
                ch = glyphs.read(image, row, col, color)
                check(ch == letter, "guess %d, column %d: %r in the colour of %s" % (
                    number, col, ch, letter))
        check(ch != "?", "guess %d, column %d: %s" % (
            number, col, sorted(hex(c) for c in colors)))
        text += ch
    exact, elsewhere = text.count("C"), text.count("R")
    check(text == ("C " * exact + "R " * elsewhere).ljust(2 * code_length(level)),
          "guess %d: the clues read %r" % (number, text))
    return exact, elsewhere


def play_to_win(game, glyphs, level, shots):
    """Plays one game by reading the clues off the window until it is won."""
    letters = "ABCDEFGHIJKLMNOP"[:letter_count(level)]
    length, allowed = code_length(level), guesses_allowed(level)
    history = []
    for number in range(1, allowed + 1):
        guess = next_guess(letters, length, history)
        type_guess(game, glyphs, level, number, guess)
        game.key("Return")
        row = guess_row(level, number)
        image = game.wait_for(
            "the clues of guess %d" % number,
            lambda im: LIGHT_GREY not in {c for col in range(clue_column(0), clue_column(length))
                                          for c in cell_colors(im, row, col)}
            and (end_shown(im, level) or
                 (number < allowed and lit(im, row + 1, slot_column(level, 0)))),
            seconds=3 * TIMEOUT)
        exact, elsewhere = read_clues(glyphs, image, level, number)
        history.append((guess, exact, elsewhere))
        if end_shown(image, level):
            check(exact == length, "the game ended at guess %d with %r" % (number, history))
            # The board stays as it was: the guess in its slots, in the level's colour.
            for slot, letter in enumerate(guess):
                check(glyphs.read(image, row, slot_column(level, slot), PALETTE[level_color(level)])
                      in (letter, "?"), "guess %d is not shown as typed" % number)
            message_row = skill_label_row(level)
            glyphs.check_text(image, message_row, 10, "YOU GOT IT!!" + " " * 11, LIGHT_GREY,
                              BLACK)
            check(glyph_mask(image, message_row, 20, LIGHT_GREY) ==
                  glyph_mask(image, message_row, 21, LIGHT_GREY) and
                  glyphs.read(image, message_row, 20, LIGHT_GREY) == "?", "the two '!'")
            glyphs.check_text(image, range_label_row(level), 10, "(HIT ANY KEY)" + " " * 10,
                              LIGHT_GREY, BLACK)
            for col in range(LABEL_COLUMN, LABEL_COLUMN + 24):
                check(cell_colors(image, first_label_row(level), col) == {BLACK, LIGHT_GREY},
                      "the underscore row, column %d" % col)
            if shots:
                save_png(image, os.path.join(shots, "window_won_level%d.png" % level))
            return number
        check(exact < length, "guess %d was right and the game goes on" % number)
    raise Failure("the game was not won: %r" % history)


def back_to_menu(game):
    """Keys typed during the two beeps of a won game are dropped, and the beeps
    cannot be seen: a space goes again while the menu does not come."""
    deadline = time.time() + 3 * TIMEOUT
    sent = 0.0
    while True:
        check(time.time() < deadline, "the menu did not come back")
        if is_menu(game.capture()):
            return sent
        if time.time() - sent > 0.4:
            game.key("space")
            sent = time.time()


def settle_menu(game, since):
    """The menu waiting with its cursor lit, seen a while after the last key
    sent, so that a space that reached it has beeped and been flushed."""
    return game.wait_for("the menu settled", lambda im: time.time() > since + 0.6 and
                         is_menu(im) and lit(im, 19, 27), seconds=3 * TIMEOUT)


def press_until(game, key, what, done, ready):
    """Types a key while ready() holds until done() does; a key that a beep
    swallowed goes again."""
    deadline = time.time() + 3 * TIMEOUT
    while True:
        image = game.wait_for("the screen before " + what, lambda im: done(im) or ready(im),
                              seconds=3 * TIMEOUT)
        if done(image):
            return image
        game.key(key)
        try:
            return game.wait_for(what, done, seconds=2.0, keep=True)
        except Failure:
            check(time.time() < deadline, "timed out waiting for " + what)


def is_score(image):
    # " CURRENT SCORE " in 0 on 6 on row 5, " HIT ANY KEY " on row 21, blue around.
    return (cell_colors(image, 5, 12) == {BROWN} and cell_colors(image, 21, 13) == {BROWN}
            and cell_colors(image, 1, 1) == {BLUE})


def score_counts(glyphs, image):
    """The played and won counts of the current score, level by level, read
    by the glyphs of digits seen elsewhere; "?" for a glyph not learnt."""
    glyphs.check_text(image, 5, 12, " CURRENT SCORE ", BLACK, BROWN)
    counts = {}
    for level in range(1, 5):
        row = 11 + 2 * (level - 1)
        check(glyphs.read(image, row, 10, LIGHT_CYAN) == str(level), "level %d's row" % level)
        fields = []
        for first, last in ((12, 20), (21, 29)):
            text = "".join(glyphs.read(image, row, col, LIGHT_CYAN)
                           for col in range(first, last + 1))
            check(text[-1] != " " and " " not in text.strip(), "level %d: %r" % (level, text))
            fields.append(text.strip())
        counts[level] = tuple(fields)
    return counts


def to_level(game, level):
    """The skill screen from the menu, the level by its digit, Enter."""
    pointer = lambda im, q: cell_colors(im, 5 * q, 8) == {BLACK, LIGHT_GREEN}
    press_until(game, "a", "the skill screen",
                lambda im: any(pointer(im, q) for q in range(1, 5)) and
                cell_colors(im, 1, 3) == {BLUE}, lambda im: is_menu(im) and lit(im, 19, 27))
    press_until(game, str(level), "the pointer at level %d" % level,
                lambda im: pointer(im, level) and
                not any(pointer(im, q) for q in range(1, 5) if q != level),
                lambda im: cell_colors(im, 1, 3) == {BLUE})
    # The pointer is drawn after the keyboard is emptied: Enter is not lost.
    game.key("Return")
    wait_menu_waiting(game)
    game.key("p")
    return game.wait_for("the level %d board" % level, lambda im: is_board(im, level),
                         seconds=3 * TIMEOUT)


# --- the groups ----------------------------------------------------------------

def group_menu(game, shots):
    image = to_menu(game)
    menu_checks(image)
    fx, fy, fw, fh = fit(image.width, image.height)
    check((image.width, image.height) == (1080, 800), "window %dx%d" % (image.width, image.height))
    check((fw, fh) == (1080, 800), "picture %dx%d" % (fw, fh))
    # 3 x 2 pixels a texel: no pixel at all is a blend.
    stray = image.colors() - set(PALETTE)
    check(not stray, "blends at 1080 x 800: %s" % sorted(hex(c) for c in stray)[:8])
    # The cursor blinks at row 19, column 27: lit in 10, then dark.
    game.wait_for("the cursor dark", lambda im: cell_colors(im, 19, 27) == {BLACK})
    # F11 toggles full screen and never reaches the menu, which would echo it.
    game.key("F11")
    game.key("F11")
    game.wait_for("the window back at its size",
                  lambda im: (im.width, im.height) == (1080, 800) and is_menu(im))
    if shots:
        save_png(game.capture(), os.path.join(shots, "window_main_menu.png"))


def group_session(game, shots):
    to_menu(game)
    game.key("p")
    board = game.wait_for("the level 1 board", is_level1_board)
    # The first slot of the first guess row is row 8, column 13 at level 1.
    before = cell_pixels(board, 8, 13)
    # Guess entry empties the keyboard before it waits, with the cursor
    # lit on the slot: a key typed before then is lost.
    game.wait_for("the cursor on the first slot", lambda im: lit(im, 8, 13))
    game.key("a")
    typed = game.wait_for("the letter in its slot", lambda im: cell_colors(im, 8, 13) ==
                          {BLACK, LIGHT_BLUE} and cell_pixels(im, 8, 13) != before)
    # The same glyph as the title's A (row 4, column 18), in light blue on black.
    check(glyph_mask(typed, 8, 13, LIGHT_BLUE) == glyph_mask(typed, 4, 18, LIGHT_CYAN),
          "the typed letter is not an A")
    if shots:
        save_png(typed, os.path.join(shots, "window_game.png"))
    # The click is over when the cursor stands lit on the next slot (a key
    # typed during it would be dropped).
    game.wait_for("the cursor on the next slot", lambda im: len(cell_colors(im, 8, 15)) == 1
                  and cell_colors(im, 8, 15) != {BLACK})
    game.key("Escape")
    # The end of the game waits for a key under its message box.
    # The end of the game: the message box (7 on 0) over the label block
    # (0 on 7) from column 9.
    game.wait_for("the end of the game",
                  lambda im: cell_colors(im, skill_label_row(1), LABEL_COLUMN) == {BLACK})
    # Keys typed during the losing tone are dropped, and the tone cannot be
    # seen: a key goes again at every look until the menu is back.
    deadline = time.time() + TIMEOUT
    while not is_menu(game.capture()):
        check(time.time() < deadline, "the menu did not come back")
        game.key("space")
    # A space that reached the menu beeps and empties the keyboard: a Q
    # typed meanwhile is lost, and goes again while the menu stays.
    while True:
        check(time.time() < deadline, "Q did not leave the menu")
        wait_menu_waiting(game)
        game.key("q")
        try:
            game.wait_for("the final score", lambda im: cell_colors(im, 1, 1) == {BLUE},
                          seconds=1.5, keep=True)
            break
        except Failure:
            pass
    game.wait_for("the final score", lambda im: cell_colors(im, 1, 1) == {BLUE})
    game.key("space")
    status = game.wait_exit()
    check(status == 0, "the hand-over ended with %s" % status)
    check(os.path.exists(game.marker), "RETURN was not started")


def group_resize(game, shots):
    to_menu(game)
    # xwd reads what is on the screen: the window goes to its corner, whole.
    game.display.run("xdotool", "windowmove", "--sync", game.window, "0", "0")
    # Sizes with two pixels or more a texel each way, where every texel has a
    # pixel of its own colour to be read by.
    for width, height in [(1200, 900), (1100, 1000), (1270, 820)]:
        game.display.run("xdotool", "windowsize", "--sync", game.window, str(width), str(height))
        image = game.wait_for("the window at %dx%d" % (width, height),
                              lambda im: (im.width, im.height) == (width, height) and is_menu(im))
        menu_checks(image)
        fx, fy, fw, fh = fit(width, height)
        # Black bars outside the picture, where there are any.
        if fx > 0:
            check(image.at(fx // 2, height // 2) == BLACK and
                  image.at(width - 1 - fx // 2, height // 2) == BLACK, "side bars")
        if fy > 0:
            check(image.at(width // 2, fy // 2) == BLACK and
                  image.at(width // 2, height - 1 - fy // 2) == BLACK, "top and bottom bars")


def group_close(game, shots):
    to_menu(game)
    out = subprocess.run([game.wm_close, game.window], env=game.display.env, check=False)
    check(out.returncode == 0, "wm_close failed")
    start = time.time()
    status = game.wait_exit()
    check(status == 0, "the close button ended the game with %s" % status)
    check(time.time() - start < 1.0, "the close took %.2f s" % (time.time() - start))
    game.check_ended_from_main_flow()
    check(not os.path.exists(game.marker), "RETURN was started")
    tree = game.display.run("xwininfo", "-root", "-tree").stdout
    check('"VEXILAR TIRVEN"' not in tree, "the window is still there")


def group_signal(game, shots, sig=signal.SIGTERM):
    to_menu(game)
    start = time.time()
    game.proc.send_signal(sig)
    status = game.wait_exit()
    check(status == 128 + sig, "%s ended the game with %s" % (sig.name, status))
    check(time.time() - start < 1.0, "the game took %.2f s to end" % (time.time() - start))
    game.check_ended_from_main_flow()


def group_win(game, shots):
    glyphs = Glyphs()
    learn_menu(glyphs, to_menu(game))
    game.key("p")
    board = game.wait_for("the level 1 board", is_level1_board, seconds=3 * TIMEOUT)
    learn_board(glyphs, board, 1)
    played = {1: play_to_win(game, glyphs, 1, shots)}
    settle_menu(game, back_to_menu(game))
    ready = lambda im: is_menu(im) and lit(im, 19, 27)
    first_score = press_until(game, "s", "the current score", is_score, ready)
    counts = score_counts(glyphs, first_score)
    check(counts[1] == ("1", "1"), "level 1 shows %s played, %s won" % counts[1])
    # No 0 on the screens yet: the other levels' counts all show one glyph.
    zero = glyph_mask(first_score, 13, 20, LIGHT_CYAN)
    for level in (2, 3, 4):
        for col in (20, 29):
            check(glyph_mask(first_score, 11 + 2 * (level - 1), col, LIGHT_CYAN) == zero,
                  "level %d, column %d" % (level, col))
    game.key("space")
    wait_menu_waiting(game)

    board = to_level(game, 4)
    learn_board(glyphs, board, 4)
    check(glyphs.masks["0"] == zero, "the first score's 0 is not the board's")
    played[4] = play_to_win(game, glyphs, 4, shots)
    settle_menu(game, back_to_menu(game))
    score = press_until(game, "s", "the current score", is_score, ready)
    counts = score_counts(glyphs, score)
    check(counts == {1: ("1", "1"), 2: ("0", "0"), 3: ("0", "0"), 4: ("1", "1")},
          "the score shows %r" % counts)
    if shots:
        save_png(score, os.path.join(shots, "window_score.png"))
    print("won level 1 in %d guesses, level 4 in %d" % (played[1], played[4]))


def group_mute(game, shots):
    image = to_menu(game)
    menu_checks(image)
    # A key the menu does not know beeps; with no sound the beep still takes
    # its time, and the menu waits again with the key echoed.
    game.key("x")
    game.wait_for("the echo", lambda im: cell_colors(im, 19, 27) == {BLACK, LIGHT_GREEN})
    wait_menu_waiting(game)
    # A sound device, once opened for a beep, stays open for two seconds with
    # its own thread; a muted game never opens one.
    task = "/proc/%d/task" % game.proc.pid
    names = [open(os.path.join(task, t, "comm")).read().strip() for t in os.listdir(task)]
    check(not [n for n in names if n.startswith("SDLAudio")], "a sound thread: %s" % names)
    game.key("q")
    game.wait_for("the final score", lambda im: cell_colors(im, 1, 1) == {BLUE})
    game.wait_for("the final score waiting", lambda im: cell_colors(im, 22, 13) == {BROWN})
    game.key("space")
    status = game.wait_exit()
    check(status == 0, "the hand-over ended with %s" % status)
    check(os.path.exists(game.marker), "RETURN was not started")


def group_display_gone(game, shots):
    """The X server going away mid-game ends the game with status 1 and one
    line of its own that says so."""
    to_menu(game)
    game.display.server.terminate()
    game.display.server.wait()
    status = game.wait_exit()
    check(status == 1, "with the X server gone the game ended with %s" % status)
    err = game.proc.stderr.read().decode(errors="replace")
    check(err.splitlines() == ["vexilar-tirven: the X display %s went away; the game ends" %
                               game.display.name], "stderr: %r" % err)
    game.check_ended_from_main_flow()


GROUPS = {"Menu": group_menu, "Session": group_session, "Resize": group_resize,
          "Close": group_close, "Signal": group_signal,
          "Interrupt": lambda game, shots: group_signal(game, shots, signal.SIGINT),
          "Win": group_win, "Mute": group_mute, "DisplayGone": group_display_gone}
OPTIONS = {"Mute": ("--mute",)}
# The groups that look at how the game ended.
ENDS = {"Close", "Signal", "Interrupt", "DisplayGone"}


def run_group(display, start_game, group, shots):
    """Plays one group against the game start_game starts on display, then
    ends both; the status for CTest: 0 passed, 1 failed, with the game's
    own words when it ended early."""
    game = None
    try:
        game = start_game()
        group(game, shots)
    except Failure as failure:
        print("FAILED: %s" % failure)
        if game is not None and game.proc.poll() is not None:
            print(game.stderr())
        return 1
    finally:
        if game is not None:
            game.close()
        display.close()
    print("passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--wm-close", required=True)
    parser.add_argument("--shots", help="folder for PNG captures of the window")
    parser.add_argument("--exit-marker", help="the library that notes an orderly exit")
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwd", "xwininfo"):
        if shutil.which(tool) is None:
            print("%s is missing: skipped" % tool)
            return 77
    display = Display()
    return run_group(display,
                     lambda: Game(display, os.path.abspath(args.game), os.path.abspath(args.wm_close),
                                  options=OPTIONS.get(args.group, ()),
                                  exit_marker=(os.path.abspath(args.exit_marker)
                                               if args.exit_marker and args.group in ENDS
                                               else None)),
                     GROUPS[args.group], args.shots)


if __name__ == "__main__":
    sys.exit(main())
