#pragma once

#include <string>

// Keeps what libraries print on stderr off the screen the game draws on.
// While it is started, file descriptor 2 is a log file, so that an audio
// library reporting what it tried and failed writes there, from any thread
// and at any time; the user's own stderr waits aside and comes back when it
// is stopped. Each run has a log of its own, so that games at once keep
// their own words, and locks it while it runs: the folder keeps the logs of
// every game still running, and of only the last few that ended.
//
// The log is only ever a regular file of the user's own, in a folder of the
// user's own that nobody else may write to: a symlink, a FIFO, a device or a
// folder found at its place is left untouched, and the output then goes
// nowhere. Nothing here ever stops the game.
class StderrLog {
 public:
  explicit StderrLog(std::string path);
  // Gives stderr back, if it is still started.
  ~StderrLog();
  StderrLog(const StderrLog&) = delete;
  StderrLog& operator=(const StderrLog&) = delete;

  // Points stderr at the log, creating it (and its folders) the first time,
  // empty, and letting go of the logs of ended games beyond the last few.
  void start();
  // Points stderr back at the user's own.
  void stop();
  bool started() const { return started_; }
  // Whether the output lands in the log file, not nowhere.
  bool kept() const { return kept_; }
  // The user's stderr while started, -1 otherwise: for a crash handler,
  // which gives it back with dup2 alone.
  int user_stderr() const { return started_ ? saved_fd_ : -1; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int log_fd_ = -1;
  int saved_fd_ = -1;
  bool started_ = false;
  bool kept_ = false;
};

// How many logs of ended games the folder keeps, this run's counted among
// them; the logs of games still running are all kept.
constexpr int kept_stderr_logs = 5;

// Where this run keeps what its libraries print: stderr-PID.log in the
// game's folder under $XDG_STATE_HOME, or under ~/.local/state without it;
// "" (no log) when neither is set to a folder that is there, so that the
// game never makes the home folder or the ones above it.
std::string default_stderr_log_path();
