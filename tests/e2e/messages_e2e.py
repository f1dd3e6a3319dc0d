#!/usr/bin/env python3
"""The game's failure messages as a player started from a menu or a shell
sees them: one line of the game's own on stderr, every value from the
environment or the command line in it escaped, and the message box shown
only where a display answers, by a program found through absolute PATH
entries only, its toolkit's chatter kept off stderr.

    messages_e2e.py --game PATH [unittest arguments]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import window_e2e

GAME = ""
CONTROLS = "\x1b[41m\x1b]0;taken\x07"
SHOWN = "\\x1b[41m\\x1b]0;taken\\x07"
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def fake_program(folder, name, marker, chatter=""):
    """A program called name in folder that writes its arguments, one a
    line, into marker, and chatter on stderr as a toolkit would."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\n" % marker)
        if chatter:
            f.write("echo '%s' >&2\n" % chatter)
    os.chmod(path, 0o755)


class Messages(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vt-messages-")
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_game(self, env, *arguments, cwd=None):
        """The game with no terminal, in env over a clean environment:
        (status, stderr as text)."""
        base = {k: v for k, v in os.environ.items() if k not in DISPLAY_VARIABLES}
        base.update(XDG_RUNTIME_DIR=self.runtime, XDG_STATE_HOME=self.dir,
                    SDL_AUDIODRIVER="dummy")
        base.update(env)
        shown = subprocess.run([GAME, *arguments], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=base,
                               cwd=cwd or self.dir, timeout=3 * window_e2e.TIMEOUT)
        return shown.returncode, shown.stderr.decode("utf-8", "replace")

    def assert_one_line_of_ours(self, message):
        lines = message.splitlines()
        self.assertEqual(len(lines), 1, message[:600])
        self.assertTrue(lines[0].startswith("vexilar-tirven: "), lines[0][:200])
        self.assertLess(len(lines[0]), 600)
        for control in ("\x1b", "\x07"):
            self.assertNotIn(control, message)

    def test_display_values_are_shown_escaped_and_no_box_opens(self):
        # A box program on PATH that would show itself if started: no display
        # answers, so it must not be.
        marker = os.path.join(self.dir, "box-ran")
        fake_program(os.path.join(self.dir, "bin"), "zenity", marker)
        path = os.path.join(self.dir, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        # Each longer than a message shows; the Wayland socket's path within
        # the bounds of a local socket's name.
        values = {
            "DISPLAY": ":7" + CONTROLS + "y" * 500,
            "WAYLAND_DISPLAY": "wl-none" + CONTROLS + "y" * 45,
            "SDL_VIDEODRIVER": "bogus" + CONTROLS + "y" * 500,
        }
        for name, value in values.items():
            with self.subTest(name):
                status, message = self.run_game({name: value, "PATH": path}, "--window")
                self.assertEqual(status, 1, message)
                self.assert_one_line_of_ours(message)
                self.assertIn(SHOWN, message)
                self.assertIn("...", message)
                self.assertFalse(os.path.exists(marker), "the box was started with no display")

    def test_command_line_values_are_shown_escaped(self):
        for arguments in (["--bogus" + CONTROLS], ["--mute" + CONTROLS + "=1"], ["extra" + CONTROLS]):
            with self.subTest(arguments[0][:8]):
                status, message = self.run_game({}, *arguments)
                self.assertEqual(status, 2, message)
                self.assert_one_line_of_ours(message)
                self.assertIn("\\x1b[41m", message)

    def test_with_neither_terminal_nor_display_only_our_line_is_on_stderr(self):
        # The desktop's own box programs stay on PATH: none may start.
        for arguments in ([], ["--window"]):
            with self.subTest(arguments):
                status, message = self.run_game({}, *arguments)
                self.assertEqual(status, 1, message)
                self.assert_one_line_of_ours(message)

    def test_where_a_display_answers_the_box_shows_the_line(self):
        display = window_e2e.Display()
        try:
            # A window that cannot open on a display that answers: a video
            # driver that does not exist.
            failing = {"DISPLAY": display.name, "SDL_VIDEODRIVER": "bogus"}

            # Found through empty and relative PATH entries only: never run.
            here = os.path.join(self.dir, "here")
            markers = [os.path.join(self.dir, name) for name in ("ran-here", "ran-relative")]
            fake_program(here, "zenity", markers[0])
            fake_program(os.path.join(here, "rel"), "zenity", markers[1])
            for path in (":rel:/nonexistent", "/nonexistent::rel", "rel:./rel:."):
                with self.subTest(path):
                    status, message = self.run_game(dict(failing, PATH=path), "--window", cwd=here)
                    self.assertEqual(status, 1, message)
                    self.assert_one_line_of_ours(message)
                    for marker in markers:
                        self.assertFalse(os.path.exists(marker), "%s ran with PATH=%s"
                                         % (marker, path))

            # Found through an absolute entry: it shows the line, and what it
            # prints stays off the game's stderr.
            marker = os.path.join(self.dir, "box-ran")
            fake_program(os.path.join(self.dir, "bin"), "zenity", marker,
                         chatter="(zenity:1): Gtk-WARNING **: cannot open display")
            path = ":" + os.path.join(self.dir, "bin") + ":/nonexistent"
            status, message = self.run_game(dict(failing, PATH=path), "--window", cwd=here)
            self.assertEqual(status, 1, message)
            self.assert_one_line_of_ours(message)
            self.assertTrue(os.path.exists(marker), "the box was not shown")
            with open(marker) as f:
                arguments = f.read().splitlines()
            self.assertIn("--text=" + message.strip(), arguments)
        finally:
            display.close()


def main():
    global GAME
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    options, rest = parser.parse_known_args()
    GAME = os.path.abspath(options.game)
    missing = [tool for tool in ("Xvfb", "xwininfo") if shutil.which(tool) is None]
    if missing:
        print("SKIP: %s missing" % ", ".join(missing))
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
