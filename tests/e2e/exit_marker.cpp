// Put under the game with LD_PRELOAD by the window tests, to see how it
// ended: at an orderly exit (main returned, or exit was called) it writes
// "exit " and what standard error then is (/proc/self/fd/2) into the file
// that VT_TEST_EXIT_MARKER names. A process ended with _Exit, or killed,
// writes nothing; one that ended from its main flow has given its stderr
// back from the log by then.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void mark_exit() {
  const char* path = std::getenv("VT_TEST_EXIT_MARKER");
  if (path == nullptr) return;
  char text[4096] = "exit ";
  const ssize_t n = readlink("/proc/self/fd/2", text + 5, sizeof text - 6);
  const std::size_t size = 5 + static_cast<std::size_t>(n > 0 ? n : 0);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, text, size) < 0) {
    // The test sees no marker.
  }
  close(fd);
}

__attribute__((constructor)) void watch_exit() { std::atexit(mark_exit); }

}  // namespace
