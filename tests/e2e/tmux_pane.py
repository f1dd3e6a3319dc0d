"""A program of the 40 x 25 console in a real terminal: a tmux pane of its own.

Each Pane starts a tmux server of its own (a private socket, a config of its
own) and runs the program in it through a small shell script that records the
tty modes before and after, the program's pid and its exit status. Tests type
with send-keys and read the pane with capture-pane; every wait is for a state
of the pane, with a timeout.
"""

import glob
import itertools
import os
import shutil
import subprocess
import tempfile
import time
import unittest

WAIT_SECONDS = 10

# The PC palette as fixed entries of the 256-colour table.
PALETTE_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
# Code page 437's glyphs for characters 0-31 and 127; the rest of the upper
# half comes from Python's own code page 437 codec.
GLYPHS_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def pc_glyph(code):
    if code < 32:
        return GLYPHS_LOW[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


class Cell:
    def __init__(self, ch=" ", fg=None, bg=None, bold=False):
        self.ch, self.fg, self.bg, self.bold = ch, fg, bg, bold

    def __repr__(self):
        return "Cell(%r, fg=%r, bg=%r, bold=%r)" % (self.ch, self.fg, self.bg, self.bold)


def apply_sgr(params, state):
    """Applies one SGR sequence (its parameters) to state [fg, bg, bold]."""
    numbers = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] or [0]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            state[:] = [None, None, False]
        elif n == 1:
            state[2] = True
        elif n == 22:
            state[2] = False
        elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
            state[0 if n == 38 else 1] = numbers[i + 2]
            i += 2
        elif n in (38, 48) and i + 4 < len(numbers) and numbers[i + 1] == 2:
            state[0 if n == 38 else 1] = tuple(numbers[i + 2:i + 5])
            i += 4
        elif n == 39:
            state[0] = None
        elif n == 49:
            state[1] = None
        elif 30 <= n <= 37:
            state[0] = n - 30
        elif 40 <= n <= 47:
            state[1] = n - 40
        elif 90 <= n <= 97:
            state[0] = n - 90 + 8
        elif 100 <= n <= 107:
            state[1] = n - 100 + 8
        i += 1


def parse_capture(text):
    """The rows of capture-pane -p -e output as lists of cells."""
    rows = []
    state = [None, None, False]
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("@" <= line[j] <= "~"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    apply_sgr(line[i + 2:j], state)
                i = j + 1
            elif line[i] == "\x1b":
                i += 2
            else:
                row.append(Cell(line[i], state[0], state[1], state[2]))
                i += 1
        rows.append(row)
    return rows


class Capture(list):
    """Rows of cells, and the origin of the program's screen among them."""

    origin = None


# Syscall numbers of poll and ppoll, by machine: a program blocked in one of
# them on two descriptors is the console waiting for a key (its rests poll
# one descriptor only).
POLL_SYSCALLS = {"x86_64": {7, 271}, "aarch64": {73}}


class Pane:
    """A program in a tmux pane of its own server.

    program: the executable; args: its arguments; term: TERM for it, "" to
    unset it; stdin: a redirection of its input (e.g. "< /dev/null");
    with_return: a RETURN program of the test's own on PATH; job_control:
    start it as a job of an interactive shell, which can stop and resume it;
    env: further variables for it (ALSA_CONFIG_PATH for sound). Its state
    folder (XDG_STATE_HOME, where the log of what its libraries print goes)
    is the test's own.
    """

    serial = itertools.count()

    def __init__(self, program, args=(), width=80, height=30, locale="C.UTF-8", term=None,
                 with_return=True, job_control=False, stdin="", marker="PROGRAM ENDED",
                 env=None):
        self.dir = tempfile.mkdtemp(prefix="vt-e2e-")
        self.socket = "vt-e2e-%d-%d" % (os.getpid(), next(Pane.serial))
        self.conf = self.path("tmux.conf")
        self.output = self.path("output")
        self.marker = marker
        self.pid = None
        with open(self.conf, "w") as f:
            f.write("set -g default-terminal tmux-256color\n"
                    "set -sg escape-time 10\n"
                    "set -g status off\n"
                    "set -g monitor-bell on\n"
                    "set -g bell-action any\n"
                    "set -g visual-bell off\n"
                    "set-hook -g alert-bell 'run-shell \"echo bell >> %s\"'\n" % self.path("bells"))
        bin_dir = self.path("bin")
        os.mkdir(bin_dir)
        if with_return:
            self.write_script(os.path.join(bin_dir, "RETURN"), "stty -g > %s\necho RETURN STARTED\n"
                              "echo RETURN ON STDERR >&2\nexit 5\n" % self.path("stty_return"))
        # No sound card unless the test gives one (ALSA finds no configuration):
        # beeps are the terminal bell, which the tests count, whatever sound
        # this machine has.
        variables = dict({"ALSA_CONFIG_PATH": self.path("no-sound-card.conf")}, **(env or {}),
                         LC_ALL=locale,
                         XDG_STATE_HOME=self.path("state"))
        exports = "".join("export %s='%s'\n" % item for item in sorted(variables.items()))
        # The colours are those TERM names, whatever the tests' own terminal says.
        if "COLORTERM" not in variables:
            exports += "unset COLORTERM\n"
        if term == "":
            exports += "unset TERM\n"
        elif term:
            exports += "export TERM=%s\n" % term
        # The program's pid: the inner shell writes its own and becomes the program.
        start_program = ("sh -c 'echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\"; exec \"$@\"' "
                         "{pid} {program} {args} {stdin}").format(
                             pid=self.path("pid"), program=program, args=" ".join(args),
                             stdin=stdin)
        if job_control:
            self.start_job(exports, bin_dir, start_program, width, height)
            return
        self.script = self.path("run.sh")
        self.write_script(self.script, (
            "trap ':' INT QUIT HUP\n"  # the shell outlives the program's own Ctrl-C
            "ulimit -c 0\n"
            "while [ ! -e {go} ]; do sleep 0.01; done\n"
            "stty -g > {before}\n"
            "{env}"
            "PATH={bin}:$PATH {start}\n"
            "status=$?\n"
            "stty -g > {after}\n"
            "echo $status > {status}.part && mv {status}.part {status}\n"
            "echo {marker}\n"
            "exec sleep 600\n").format(
                go=self.path("go"), before=self.path("stty_before"), env=exports, bin=bin_dir,
                start=start_program, status=self.path("status"), after=self.path("stty_after"),
                marker=marker))
        self.tmux("new-session", "-d", "-s", "vt", "-x", str(width), "-y", str(height),
                  "sh " + self.script)
        self.tmux("pipe-pane", "-o", "-t", "vt", "cat >> " + self.output)
        open(self.path("go"), "w").close()

    def start_job(self, env, bin_dir, start_program, width, height):
        """The program as a job of an interactive shell, which can stop it and
        bring it back. The job is the program alone, so that the shell sees it
        stop only once it has given the terminal back; the shell's prompt
        records the status and the tty modes once the program has ended."""
        record = ("s=$?; if [ ! -e {status} ] && [ -e {pid} ] && "
                  "! kill -0 $(cat {pid}) 2>/dev/null; then stty -g > {after}; "
                  "echo $s > {status}.part && mv {status}.part {status}; echo {marker}; fi").format(
                      status=self.path("status"), pid=self.path("pid"),
                      after=self.path("stty_after"), marker=self.marker)
        job = self.path("job.sh")
        with open(job, "w") as f:
            f.write("ulimit -c 0\n{env}PROMPT_COMMAND='{record}'\nstty -g > {before}\n"
                    "PATH={bin}:$PATH {start}\n".format(
                        env=env, record=record, before=self.path("stty_before"), bin=bin_dir,
                        start=start_program))
        self.tmux("new-session", "-d", "-s", "vt", "-x", str(width), "-y", str(height),
                  "bash --norc --noprofile -i")
        self.tmux("pipe-pane", "-o", "-t", "vt", "cat >> " + self.output)
        self.send(". " + job, "Enter")

    def path(self, name):
        return os.path.join(self.dir, name)

    def library_log(self):
        """What the program's libraries printed, as it kept it; None without a log."""
        # Each run keeps a log of its own, named with its process number.
        logs = glob.glob(self.path("state/vexilar-tirven/stderr-*.log"))
        if not logs:
            return None
        try:
            with open(max(logs, key=os.path.getmtime), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return None

    @staticmethod
    def write_script(path, body):
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def tmux(self, *args):
        # A private server, even when the tests themselves run inside tmux.
        env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        result = subprocess.run(["tmux", "-L", self.socket, "-f", self.conf, *args], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return result.stdout.decode("utf-8", "replace")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def send(self, *keys):
        self.tmux("send-keys", "-t", "vt", *keys)

    def send_literal(self, text):
        self.tmux("send-keys", "-t", "vt", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "vt", "-H", *("%02x" % b for b in data))

    def paste(self, text):
        """Pastes text as a terminal paste: one write of the whole buffer."""
        name = self.path("paste")
        with open(name, "w") as f:
            f.write(text)
        self.tmux("load-buffer", "-b", "vt", name)
        self.tmux("paste-buffer", "-d", "-b", "vt", "-t", "vt")

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "vt", "-x", str(width), "-y", str(height))

    def cells(self):
        """The pane's cells, with where the program's screen sat in it then."""
        capture = Capture(parse_capture(self.tmux("capture-pane", "-p", "-e", "-N", "-t", "vt")))
        capture.origin = self.origin()
        return capture

    def lines(self, joined=False):
        return self.tmux("capture-pane", "-p", "-t", "vt", *(["-J"] if joined else [])).split("\n")

    def cursor(self):
        x, y, flag = self.tmux("display", "-p", "-t", "vt",
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), flag == "1"

    def size(self):
        w, h = self.tmux("display", "-p", "-t", "vt", "#{pane_width} #{pane_height}").split()
        return int(w), int(h)

    def origin(self):
        """Where the program's row 1, column 1 sits in the pane (0-based)."""
        w, h = self.size()
        return max(0, (h - 25) // 2), (w - 40) // 2

    def at(self, row, col):
        """The pane cursor position (x, y) of the program's row and column."""
        top, left = self.origin()
        return left + col - 1, top + row - 1

    def cell(self, cells, row, col):
        top, left = getattr(cells, "origin", None) or self.origin()
        line = cells[top + row - 1] if top + row - 1 < len(cells) else []
        return line[left + col - 1] if left + col - 1 < len(line) else Cell()

    def row_text(self, row, lines=None):
        top, left = self.origin()
        lines = lines if lines is not None else self.lines()
        line = lines[top + row - 1] if top + row - 1 < len(lines) else ""
        return line[left:left + 40].ljust(40)

    def text_at(self, row, col, length, lines=None):
        return self.row_text(row, lines)[col - 1:col - 1 + length]

    def screen(self):
        """The program's 25 rows as text, with their colours: a whole-screen snapshot."""
        cells = self.cells()
        top, left = cells.origin
        rows = [cells[top + r] if top + r < len(cells) else [] for r in range(25)]
        return [[(c.ch, c.fg, c.bg) for c in
                 (row[left + col] if left + col < len(row) else Cell() for col in range(40))]
                for row in rows]

    def read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def bells(self):
        return len((self.read("bells") or "").split())

    def output_size(self):
        return os.path.getsize(self.output)

    def output_bytes(self):
        with open(self.output, "rb") as f:
            return f.read()

    def wait(self, condition, what, seconds=WAIT_SECONDS):
        """Waits for condition() to be true; fails with the pane on timeout."""
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s"
                                     % (what, "\n".join(self.lines())))
            time.sleep(0.01)

    def wait_quiet(self, seconds=0.15):
        """Waits until nothing has been written for a moment."""
        last, since = -1, time.monotonic()
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            size = self.output_size()
            if size != last:
                last, since = size, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
            time.sleep(0.01)
        raise AssertionError("the program kept writing")

    def polled_descriptors(self):
        """How many descriptors the program polls in the poll it is blocked
        in: 2 while it waits for a key, 1 while it rests (a frame, a sound, a
        pause), 0 while it does anything else; None when the system does not
        tell."""
        calls = POLL_SYSCALLS.get(os.uname().machine)
        try:
            with open("/proc/%d/syscall" % self.program_pid()) as f:
                fields = f.read().split()
        except (OSError, ValueError):
            return None
        if calls is None or not fields:
            return None
        if not fields[0].isdigit() or int(fields[0]) not in calls or len(fields) < 3:
            return 0
        return int(fields[2], 16)

    def wait_key_wait(self, quiet=0.15, fallback_quiet=None):
        """Waits until the program waits for a key, so that the key sent next
        is not lost to a flush: its output quiet for a moment and, where the
        system tells, the program seen polling its input over 50 ms without a
        rest between (a flush polls once, for 15 ms)."""
        self.wait_quiet(quiet)
        if self.polled_descriptors() is None:
            if fallback_quiet:
                self.wait_quiet(fallback_quiet)
            return
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            start = time.monotonic()
            polls = 0
            while time.monotonic() - start < 0.05:
                state = self.polled_descriptors()
                if state == 1:
                    break
                polls += state == 2
                time.sleep(0.005)
            else:
                if polls >= 3:
                    return
            time.sleep(0.01)
        raise AssertionError("the program never waited for a key; the pane shows:\n%s"
                             % "\n".join(self.lines()))

    def cpu_seconds(self):
        """The CPU time the program has used so far."""
        with open("/proc/%d/stat" % self.program_pid()) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def program_pid(self):
        if self.pid is None:
            self.pid = int(self.wait(lambda: self.read("pid"), "the program's pid"))
        return self.pid

    def program_gone(self):
        """Whether the program has ended (a zombie that nobody reaps counts)."""
        try:
            with open("/proc/%d/stat" % self.program_pid()) as f:
                return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
        except FileNotFoundError:
            return True

    def wait_ended(self):
        status = int(self.wait(lambda: self.read("status"), "the program to end"))
        # The shell's marker comes after the program's last byte: once the
        # pane's copy of the output holds it, it holds all the program wrote.
        marker = self.marker.encode()
        self.wait(lambda: marker in self.output_bytes(), "the program's last bytes")
        return status


def have_terminfo(name):
    if shutil.which("infocmp") is None:
        return False
    return subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class PaneTest(unittest.TestCase):
    """Tests of one program in panes; a subclass names its kind of Pane,
    which knows the program it runs."""

    pane_class = None

    def start(self, *args, **kwargs):
        pane = self.pane_class(*args, **kwargs)
        self.addCleanup(pane.close)
        return pane

    def assert_needs_a_terminal(self, program):
        """Started with no terminal at all, the program says so in one line
        on stderr, writes nothing else and ends with status 1."""
        result = subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(len(result.stderr.decode().splitlines()), 1, result.stderr)
        self.assertIn("terminal", result.stderr.decode())

    def assert_restored(self, pane):
        """The terminal as the program found it: tty modes, a visible cursor,
        the normal screen with the shell's own text."""
        self.assertEqual(pane.read("stty_after"), pane.read("stty_before"))
        pane.wait(lambda: pane.cursor()[2], "a visible cursor")
        pane.wait(lambda: pane.marker in pane.lines(), "the shell's own screen")
