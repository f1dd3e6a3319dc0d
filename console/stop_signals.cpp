#include "console/stop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace {

// Shared with the handler, so it lives here, once.
volatile std::sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};
constexpr std::array<int, 4> stop_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_stop_signal(int sig) {
  pending_signal = sig;
  const int saved = errno;
  const char byte = 0;
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {
  }
  errno = saved;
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
    fcntl(wake_pipe[0], F_SETFL, fcntl(wake_pipe[0], F_GETFL) & ~O_NONBLOCK);
  }
  for (const int sig : stop_signals) set_signal_handler(sig, on_stop_signal);
}

StopSignals::~StopSignals() {
  release();
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void StopSignals::release() {
  for (const int sig : stop_signals) set_signal_handler(sig, SIG_DFL);
}

int StopSignals::pending() { return pending_signal; }

int StopSignals::wake_fd() const { return wake_pipe[0]; }

void StopSignals::write_byte(char byte) const {
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {
  }
}
