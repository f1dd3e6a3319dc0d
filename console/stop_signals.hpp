#pragma once

#include <array>
#include <csignal>

// The signals of a crash: the console gives back the terminal on them, and
// the threads that must not take the player's signals still take these.
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Sets the handler of sig (a function, SIG_DFL or SIG_IGN) with flags.
void set_signal_handler(int sig, void (*handler)(int), int flags = 0);

// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT: the signals that end the game, with
// status 128 + the signal, once the console has given back what it holds.
// While they are caught, their handler only notes the signal and writes a
// byte into a pipe, so that a console waiting on the pipe wakes at once.
// The handler's state is the process's own; one console catches them at a time.
class StopSignals {
 public:
  // Catches the signals; with blocking_reads, a read of the pipe waits for a byte.
  explicit StopSignals(bool blocking_reads);
  // Lets the signals go and closes the pipe.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signals act as they did before the game: from here on they end it at once.
  void release();
  // The last signal caught, or 0.
  static int pending();
  // The pipe's read end, -1 when there is none.
  int wake_fd() const;
  // Writes one byte into the pipe, as the handler does.
  void write_byte(char byte) const;
};
