#include "console/stderr_log.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr const char* log_prefix = "stderr-";
constexpr const char* log_suffix = ".log";

// Makes the folders above path that are missing, private to the user as
// state folders should be. Failures show when the log itself will not open.
void make_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// A name this game gives a run's log: stderr-, digits, .log.
bool is_log_name(const char* name) {
  const std::size_t prefix = std::strlen(log_prefix);
  const std::size_t suffix = std::strlen(log_suffix);
  const std::size_t length = std::strlen(name);
  if (length <= prefix + suffix || std::strncmp(name, log_prefix, prefix) != 0 ||
      std::strcmp(name + length - suffix, log_suffix) != 0) {
    return false;
  }
  return std::all_of(name + prefix, name + length - suffix,
                     [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Whether the game that wrote the log named is still running: a running
// game holds a lock on its log for as long as it runs. A log found locked
// is left alone; one found free stays locked through open_fd until it is
// closed, so that it is removed only while nobody uses it.
bool game_running(int folder_fd, const char* name, int& open_fd) {
  open_fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (open_fd < 0) return true;  // gone already, or not ours to judge
  if (flock(open_fd, LOCK_EX | LOCK_NB) != 0) {
    close(open_fd);
    open_fd = -1;
    return true;
  }
  return false;
}

// Lets go of the logs of games that have ended, all but the newest few, so
// that the folder keeps the logs of every game still running and of the
// last few that ended, up to kept_stderr_logs with this run's.
void forget_old_logs(int folder_fd, const std::string& own) {
  const int list_fd = fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (list_fd < 0) return;
  DIR* folder = fdopendir(list_fd);
  if (folder == nullptr) {
    close(list_fd);
    return;
  }
  std::vector<std::pair<timespec, std::string>> others;
  while (const dirent* entry = readdir(folder)) {
    if (!is_log_name(entry->d_name) || own == entry->d_name) continue;
    struct stat about {};
    if (fstatat(folder_fd, entry->d_name, &about, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(about.st_mode)) {
      continue;
    }
    others.emplace_back(about.st_mtim, entry->d_name);
  }
  closedir(folder);
  std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec
                                            : a.first.tv_nsec > b.first.tv_nsec;
  });
  std::size_t ended = 0;
  for (const auto& [when, name] : others) {
    int log_fd = -1;
    if (game_running(folder_fd, name.c_str(), log_fd)) continue;
    // Removed only if the name still is the file found free.
    struct stat held {};
    struct stat named {};
    if (++ended >= kept_stderr_logs && fstat(log_fd, &held) == 0 &&
        fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      unlinkat(folder_fd, name.c_str(), 0);
    }
    close(log_fd);
  }
}

// The game's folder, opened only if it is a folder of the user's own that
// nobody else may write to (the log is made and old logs removed in it);
// -1 otherwise.
int open_own_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat about {};
  if (fstat(fd, &about) != 0 || about.st_uid != geteuid() ||
      (about.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Opens this run's log empty in its folder and locks it for as long as the
// game runs (the lock tells other games not to remove it), or -1 when what
// is at its place is not a regular file of the user's own. Opening never
// follows a symlink and never waits (a FIFO with no reader fails at once),
// and nothing is emptied before it has been checked.
int open_own_log(int folder_fd, const std::string& name) {
  // Another game may remove the file between its making and its locking,
  // taking it for the log of an ended game: then it is made again.
  for (int tries = 0; tries < 3; ++tries) {
    const int fd = openat(
        folder_fd, name.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat about {};
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_uid != geteuid()) {
      close(fd);
      return -1;
    }
    if (about.st_nlink == 0 || !locked) {
      close(fd);
      continue;
    }
    if (about.st_nlink != 1 || ftruncate(fd, 0) != 0) {
      close(fd);
      return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
  }
  return -1;
}

// The log's descriptor, clear of 0-2 (which may be closed and reused), and
// whether it is the log file rather than /dev/null.
std::pair<int, bool> open_log(const std::string& path) {
  int fd = -1;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < path.size()) {
    make_folders(path);
    const int folder_fd = open_own_folder(path.substr(0, slash));
    if (folder_fd >= 0) {
      const std::string name = path.substr(slash + 1);
      fd = open_own_log(folder_fd, name);
      if (fd >= 0) forget_old_logs(folder_fd, name);
      close(folder_fd);
    }
  }
  const bool kept = fd >= 0;
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
  }
  return {fd, kept && fd >= 0};
}

}  // namespace

StderrLog::StderrLog(std::string path) : path_(std::move(path)) {}

StderrLog::~StderrLog() {
  stop();
  if (log_fd_ >= 0) close(log_fd_);
}

void StderrLog::start() {
  if (started_) return;
  if (log_fd_ < 0) std::tie(log_fd_, kept_) = open_log(path_);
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
  // The base folders count only as absolute paths, as the desktop's rules
  // say. The game makes its own folders below them, and the state folder
  // itself where the folder it belongs in is there, but never the home
  // folder or a folder above it.
  const auto is_folder = [](const std::string& path) {
    struct stat about {};
    return path[0] == '/' && stat(path.c_str(), &about) == 0 && S_ISDIR(about.st_mode);
  };
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    const std::string folder = state;
    const std::size_t last = folder.find_last_not_of('/');
    const std::size_t slash = last == std::string::npos ? 0 : folder.rfind('/', last);
    const std::string above = slash == 0 ? "/" : folder.substr(0, slash);
    if (is_folder(folder) || is_folder(above)) base = folder;
  } else if (home != nullptr && is_folder(home)) {
    base = std::string(home) + "/.local/state";
  }
  if (base.empty()) return "";
  return base + "/vexilar-tirven/" + log_prefix + std::to_string(getpid()) + log_suffix;
}
