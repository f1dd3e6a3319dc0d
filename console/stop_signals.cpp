/*
 * Turns signals into flags and a byte in a pipe, so that ordinary code can react outside the
 * handlers. A handler gets the signal's number but no object, hence the file-wide state. The
 * constructor opens the pipe before it installs handlers, and the destructor restores the default
 * actions before it closes the pipe, so the handlers find it open.
 */
#include "console/stop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Shared with the handlers, so it lives here, once.
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;
int wake_pipe[2] = {-1, -1};
// Which of ending_signals are caught (not inherited as ignored).
std::array<bool, ending_signals.size()> caught{};
bool watching_terminal = false;

void wake() {
  // The interrupted code may be about to read errno, which a failed write changes. A byte lost to
  // a full pipe does not matter, as those already waiting wake the reader.
  const int saved = errno;
  const char byte = 0;
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {
  }
  errno = saved;
}

void on_stop_signal(int sig) {
  pending_signal = sig;
  wake();
}

void on_resize(int) {
  resized = 1;
  wake();
}

void on_continue(int) {
  resumed = 1;
  wake();
}

bool inherited_ignored(int sig) {
  struct sigaction before {};
  return sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
}

}  // namespace

void set_signal_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

StopSignals::StopSignals(bool blocking_reads) {
  // The write end never blocks: a handler must not wait on a full pipe.
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  } else if (blocking_reads) {
    // Each end of a pipe has its own status flags, so the write end stays non-blocking.
    fcntl(wake_pipe[0], F_SETFL, fcntl(wake_pipe[0], F_GETFL) & ~O_NONBLOCK);
  }
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    caught[i] = !inherited_ignored(ending_signals[i]);
    if (caught[i]) set_signal_handler(ending_signals[i], on_stop_signal);
  }
}

StopSignals::~StopSignals() {
  release();
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void StopSignals::watch_terminal() {
  watching_terminal = true;
  set_signal_handler(SIGWINCH, on_resize);
  set_signal_handler(SIGCONT, on_continue);
}

void StopSignals::release() {
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    // Signals inherited as ignored are skipped, so they stay ignored; clearing the flags makes a
    // second call do nothing here.
    if (caught[i]) set_signal_handler(ending_signals[i], SIG_DFL);
    caught[i] = false;
  }
  if (watching_terminal) {
    set_signal_handler(SIGWINCH, SIG_DFL);
    set_signal_handler(SIGCONT, SIG_DFL);
    watching_terminal = false;
  }
}

int StopSignals::pending() { return pending_signal; }

bool StopSignals::take_resized() {
  if (resized == 0) return false;
  // Cleared before the caller acts, so a resize during its redraw is noted anew.
  resized = 0;
  return true;
}

bool StopSignals::take_resumed() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

int StopSignals::wake_fd() const { return wake_pipe[0]; }

void StopSignals::write_byte(char byte) const {
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {
  }
}

void StopSignals::drain() const {
  char bytes[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}
