#pragma once

#include <array>
#include <csignal>

// The signals of a crash: the console gives back the terminal on them, and
// the threads that must not take the player's signals still take these.
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The signals whose default ends the program and that the console turns into
// an orderly end (status 128 + the signal) once it has given back what it
// holds: Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, and every other one that would
// otherwise leave the terminal raw (what `ulimit -t` and `ulimit -f` send,
// the timers, the user's own, a closed pipe, ...).
constexpr std::array<int, 16> ending_signals = {
    SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};

// Sets the handler of sig (a function, SIG_DFL or SIG_IGN) with flags.
void set_signal_handler(int sig, void (*handler)(int), int flags = 0);

// While they are caught, the ending signals' handler only notes the signal
// and writes a byte into a pipe, so that a console waiting on the pipe wakes
// at once. A signal the program was started with ignored (nohup) stays
// ignored. The handler's state is the process's own; one console catches
// them at a time.
class StopSignals {
 public:
  // Catches the signals; with blocking_reads, a read of the pipe waits for a byte.
  explicit StopSignals(bool blocking_reads);
  // Lets the signals go and closes the pipe.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Also wakes the pipe on a resize (SIGWINCH) and on SIGCONT, noting each
  // for take_resized and take_resumed: a terminal's business.
  void watch_terminal();
  // The signals act as they did before the game: from here on they end it at once.
  void release();
  // The last signal caught, or 0.
  static int pending();
  // Whether a resize or a continue came since the last look.
  static bool take_resized();
  static bool take_resumed();
  // The pipe's read end, -1 when there is none.
  int wake_fd() const;
  // Writes one byte into the pipe, as the handler does.
  void write_byte(char byte) const;
  // Reads every byte waiting in the pipe (a non-blocking pipe only).
  void drain() const;
};
