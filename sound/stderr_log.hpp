#pragma once

#include <string>

// Keeps what libraries print on stderr off the screen the game draws on.
// While it is started, file descriptor 2 is a log file, so that an audio
// library reporting what it tried and failed writes there, from any thread
// and at any time; the user's own stderr waits aside and comes back when it
// is stopped. The log is emptied when a run first starts it, so it holds
// what the last game's libraries said. Nothing here ever stops the game: a
// log that cannot be made is /dev/null.
class StderrLog {
 public:
  explicit StderrLog(std::string path);
  // Gives stderr back, if it is still started.
  ~StderrLog();
  StderrLog(const StderrLog&) = delete;
  StderrLog& operator=(const StderrLog&) = delete;

  // Points stderr at the log, creating it (and its folders) or emptying it
  // the first time.
  void start();
  // Points stderr back at the user's own.
  void stop();
  bool started() const { return started_; }
  // The user's stderr while started, -1 otherwise: for a crash handler,
  // which gives it back with dup2 alone.
  int user_stderr() const { return started_ ? saved_fd_ : -1; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int log_fd_ = -1;
  int saved_fd_ = -1;
  bool started_ = false;
};

// Where the game keeps what its libraries print: stderr.log in the game's
// folder under $XDG_STATE_HOME, or under ~/.local/state without it; "" (no
// log) when neither is known.
std::string default_stderr_log_path();
