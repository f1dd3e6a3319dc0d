#!/usr/bin/env python3
"""The command line of the real executable, started without a terminal, and
its messages about the terminal it was given.

    command_line_e2e.py --game PATH [unittest arguments]
"""

import argparse
import os
import subprocess
import sys
import unittest

GAME = ""


def run(*arguments):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([GAME, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=30, env=env)


class CommandLine(unittest.TestCase):
    def test_help_and_version_need_no_terminal(self):
        shown = run("--help")
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(shown.stderr, "")
        self.assertTrue(shown.stdout.startswith("Usage: vexilar-tirven"), shown.stdout)
        for option in ("--terminal", "--window", "--mute", "--help", "--version"):
            self.assertIn(option, shown.stdout)
        for spelled in ("--version", "--vers"):
            shown = run(spelled)
            self.assertEqual(shown.returncode, 0)
            lines = shown.stdout.splitlines()
            self.assertRegex(lines[0], r"^vexilar-tirven \d+\.\d+\.\d+$")
            self.assertTrue(lines[1].startswith("Copyright (C) "), lines)
            self.assertTrue(lines[2].startswith("License MIT"), lines)
        self.assertEqual(run("--hel").stdout, run("-h").stdout)

    def test_help_or_version_that_cannot_be_written_is_an_error(self):
        for option in ("--help", "--version"):
            with self.subTest(option), open("/dev/full", "w") as full:
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                shown = subprocess.run([GAME, option], stdin=subprocess.DEVNULL, stdout=full,
                                       stderr=subprocess.PIPE, text=True, timeout=30, env=env)
                self.assertEqual(shown.returncode, 1)
                lines = shown.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("No space left on device", lines[0])

    def test_an_unknown_term_is_shown_escaped_and_short(self):
        controls = "\x1b]0;taken\x07\x1b[31m"
        master, slave = os.openpty()
        try:
            env = dict(os.environ, TERM=controls + "x" * 120000)
            shown = subprocess.run([GAME, "--terminal"], stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, timeout=30, env=env)
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(shown.returncode, 1)
        message = shown.stderr.decode("ascii")
        self.assertEqual(len(message.splitlines()), 1, message[:200])
        self.assertLess(len(message), 400)
        self.assertNotIn("\x1b", message)
        self.assertNotIn("\x07", message)
        self.assertIn("\\x1b]0;taken\\x07", message)

    def test_options_end_at_a_double_dash(self):
        shown = run("--", "--help")
        self.assertEqual(shown.returncode, 2)
        self.assertIn("'--help'", shown.stderr)

    def test_a_wrong_argument_is_one_line_on_stderr_and_status_2(self):
        for arguments in (["--bogus"], ["extra"], ["--mute", "-q"]):
            with self.subTest(arguments):
                shown = run(*arguments)
                self.assertEqual(shown.returncode, 2)
                self.assertEqual(shown.stdout, "")
                lines = shown.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(arguments[-1], lines[0])
                self.assertIn("--help", lines[0])

    def test_with_no_terminal_and_no_display_it_says_so_and_ends_with_1(self):
        shown = run()
        self.assertEqual(shown.returncode, 1)
        self.assertEqual(len(shown.stderr.splitlines()), 1, shown.stderr)
        self.assertIn("terminal", shown.stderr)


def main():
    global GAME
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    options, rest = parser.parse_known_args()
    GAME = os.path.abspath(options.game)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
