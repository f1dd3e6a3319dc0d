#include "sound/stderr_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Makes the folders above path that are missing, private to the user as
// state folders should be. Failures show when the log itself will not open.
void make_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// Opens the log empty, or /dev/null when it cannot be had; the descriptor
// stays clear of 0-2, which may be closed and reused.
int open_log(const std::string& path) {
  int fd = -1;
  if (!path.empty()) {
    make_folders(path);
    // Appending, so that two games at once both keep what they write.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
  }
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
  }
  return fd;
}

}  // namespace

StderrLog::StderrLog(std::string path) : path_(std::move(path)) {}

StderrLog::~StderrLog() {
  stop();
  if (log_fd_ >= 0) close(log_fd_);
}

void StderrLog::start() {
  if (started_) return;
  if (log_fd_ < 0) log_fd_ = open_log(path_);
  if (log_fd_ < 0) return;  // not even /dev/null: stderr stays as it is
  std::fflush(stderr);
  // -1 when the user started the game with stderr closed; it is closed again on stop.
  saved_fd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (dup2(log_fd_, STDERR_FILENO) < 0) {
    if (saved_fd_ >= 0) close(saved_fd_);
    saved_fd_ = -1;
    return;
  }
  started_ = true;
}

void StderrLog::stop() {
  if (!started_) return;
  std::fflush(stderr);
  if (saved_fd_ >= 0) {
    dup2(saved_fd_, STDERR_FILENO);
    close(saved_fd_);
    saved_fd_ = -1;
  } else {
    close(STDERR_FILENO);
  }
  started_ = false;
}

std::string default_stderr_log_path() {
  // The base folders count only as absolute paths, as the desktop's rules say.
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  }
  if (base.empty()) return "";
  return base + "/vexilar-tirven/stderr.log";
}
