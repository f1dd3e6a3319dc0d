// Where library output goes: while the log is started, whatever writes to
// file descriptor 2 (from any thread, through stdio or not) lands in the log
// file, and the user's stderr is theirs again once it is stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/stderr_log.hpp"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void say(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The same open file: what fd 2 was at the start is what it is at the end.
bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Each test gets a folder of its own and a file standing in for the user's
// stderr (the terminal); the test runner's own stderr comes back afterwards.
class StderrLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vt-stderr-log-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::fflush(stderr);
    runner_stderr_ = ::dup(STDERR_FILENO);
    const int user = ::open(user_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(user, STDERR_FILENO);
    ::close(user);
  }
  void TearDown() override {
    std::fflush(stderr);
    ::dup2(runner_stderr_, STDERR_FILENO);
    ::close(runner_stderr_);
    fs::remove_all(dir_);
  }
  fs::path user_file() const { return dir_ / "terminal"; }

  fs::path dir_;
  int runner_stderr_ = -1;
};

TEST_F(StderrLogTest, WhileStartedStderrIsTheLogAndAfterwardsTheUsersAgain) {
  const fs::path log = dir_ / "state" / "vexilar-tirven" / "stderr.log";
  const int user_before = ::dup(STDERR_FILENO);
  say(STDERR_FILENO, "before ");
  {
    StderrLog library_log(log.string());
    library_log.start();
    ASSERT_TRUE(library_log.started());
    std::fputs("stdio ", stderr);
    std::thread([] { say(STDERR_FILENO, "thread "); }).join();
    // The game's own last words before it lets go of the terminal.
    say(library_log.user_stderr(), "crash ");
    library_log.stop();
    EXPECT_EQ(library_log.user_stderr(), -1);
    say(STDERR_FILENO, "after ");
  }
  say(STDERR_FILENO, "gone");
  EXPECT_TRUE(same_file(STDERR_FILENO, user_before));
  ::close(user_before);
  EXPECT_EQ(contents(log), "stdio thread ");
  EXPECT_EQ(contents(user_file()), "before crash after gone");
  EXPECT_EQ(fs::status(log.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(StderrLogTest, EachRunStartsTheLogEmpty) {
  const fs::path log = dir_ / "stderr.log";
  { std::ofstream(log) << "the last run's words\n"; }
  StderrLog library_log(log.string());
  EXPECT_EQ(contents(log), "the last run's words\n") << "emptied before it was started";
  library_log.start();
  say(STDERR_FILENO, "this run");
  library_log.stop();
  EXPECT_EQ(contents(log), "this run");
}

TEST_F(StderrLogTest, ALogThatCannotBeMadeSwallowsTheOutputAndStartingStillWorks) {
  { std::ofstream(dir_ / "a file") << ""; }
  for (const std::string& path : {(dir_ / "a file" / "stderr.log").string(), std::string()}) {
    SCOPED_TRACE(path);
    StderrLog library_log(path);
    library_log.start();
    EXPECT_TRUE(library_log.started());
    say(STDERR_FILENO, "lost");
    library_log.stop();
  }
  say(STDERR_FILENO, "back");
  EXPECT_EQ(contents(user_file()), "back");
}

TEST_F(StderrLogTest, AStderrThatWasClosedIsClosedAgainAfterwards) {
  const fs::path log = dir_ / "stderr.log";
  ::close(STDERR_FILENO);
  StderrLog library_log(log.string());
  library_log.start();
  say(STDERR_FILENO, "logged");
  library_log.stop();
  EXPECT_EQ(::fcntl(STDERR_FILENO, F_GETFD), -1);
  EXPECT_EQ(contents(log), "logged");
}

// Whatever is found at the log's place that is not a regular file of the
// user's own is left as it is, the game starts at once, and what the
// libraries say goes nowhere.
TEST_F(StderrLogTest, WhatIsNotARegularFileOfTheUsersIsLeftAloneAndTheOutputGoesNowhere) {
  const fs::path target = dir_ / "precious";
  { std::ofstream(target) << "keep me\n"; }
  const fs::path folder = dir_ / "vexilar-tirven";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a symlink to a file", [&](const fs::path& at) { fs::create_symlink(target, at); }},
      {"a dangling symlink", [&](const fs::path& at) { fs::create_symlink(dir_ / "nowhere", at); }},
      {"a FIFO with no reader",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"a second name of a file", [&](const fs::path& at) { fs::create_hard_link(target, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path log = folder / "stderr-1.log";
    c.make(log);
    const auto before = fs::symlink_status(log).type();
    {
      StderrLog library_log(log.string());
      library_log.start();
      EXPECT_TRUE(library_log.started());
      EXPECT_FALSE(library_log.kept());
      say(STDERR_FILENO, "lost ");
      library_log.stop();
    }
    EXPECT_EQ(fs::symlink_status(log).type(), before);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    fs::remove_all(log);
  }
  EXPECT_EQ(contents(target), "keep me\n");
  say(STDERR_FILENO, "back");
  EXPECT_EQ(contents(user_file()), "back");
}

// The game's folder is where old logs are removed: one that is a symlink, or
// that others may write to, is not used at all.
TEST_F(StderrLogTest, AFolderThatIsNotTheUsersAloneIsNotUsed) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  { std::ofstream(elsewhere / "stderr-7.log") << "someone's\n"; }
  const fs::path linked = dir_ / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(elsewhere, linked / "vexilar-tirven");
  const fs::path shared = dir_ / "shared" / "vexilar-tirven";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);
  for (const fs::path& folder : {linked / "vexilar-tirven", shared}) {
    SCOPED_TRACE(folder);
    StderrLog library_log((folder / "stderr-1.log").string());
    library_log.start();
    EXPECT_FALSE(library_log.kept());
    library_log.stop();
    EXPECT_FALSE(fs::exists(folder / "stderr-1.log"));
  }
  EXPECT_EQ(contents(elsewhere / "stderr-7.log"), "someone's\n");
}

// The folder keeps this run's log and the newest others of ended games, up to a few.
TEST_F(StderrLogTest, TheFolderKeepsOnlyTheLastFewRunsLogs) {
  const fs::path folder = dir_ / "vexilar-tirven";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const auto now = fs::file_time_type::clock::now();
  for (int run = 1; run <= 9; ++run) {
    const fs::path old = folder / ("stderr-" + std::to_string(run) + ".log");
    { std::ofstream(old) << run; }
    fs::last_write_time(old, now - std::chrono::hours(10 - run));
  }
  { std::ofstream(folder / "notes.txt") << "mine"; }
  StderrLog library_log((folder / "stderr-100.log").string());
  library_log.start();
  library_log.stop();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "stderr-100.log", "stderr-6.log",
                                            "stderr-7.log", "stderr-8.log", "stderr-9.log"}));
}

// Ten games at once in one folder, each a process of its own, keep their
// ten logs and their own output, though the folder keeps only a few logs of
// games that have ended; once they have all ended, the next game's start
// lets go of all but the newest few.
TEST_F(StderrLogTest, GamesAtOnceKeepTheirOwnLogsWhileTheyRun) {
  constexpr int games_at_once = 10;
  static_assert(games_at_once > kept_stderr_logs);
  ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  int all_started[2];
  ASSERT_EQ(::pipe(all_started), 0);
  std::vector<pid_t> games;
  for (int game = 0; game < games_at_once; ++game) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      StderrLog library_log(default_stderr_log_path());
      library_log.start();
      say(STDERR_FILENO, "game " + std::to_string(game));
      // Every log is open before any game ends.
      char ch = 0;
      ::close(all_started[1]);
      while (::read(all_started[0], &ch, 1) > 0) {
      }
      library_log.stop();
      ::_exit(0);
    }
    games.push_back(pid);
  }
  ::close(all_started[0]);
  // Each game writes before it waits; the folder shows every log at once.
  const fs::path folder = dir_ / "vexilar-tirven";
  const auto log_of = [&](pid_t pid) {
    return folder / ("stderr-" + std::to_string(pid) + ".log");
  };
  const auto all_written = [&] {
    return std::all_of(games.begin(), games.end(),
                       [&](pid_t pid) { return !contents(log_of(pid)).empty(); });
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!all_written() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int game = 0; game < games_at_once; ++game) {
    EXPECT_EQ(contents(log_of(games[static_cast<std::size_t>(game)])),
              "game " + std::to_string(game));
  }
  ::close(all_started[1]);
  for (const pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  {
    StderrLog next(default_stderr_log_path());
    next.start();
    next.stop();
  }
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
            kept_stderr_logs);
}

// Without a home folder that is there, the output goes nowhere, and no
// folder is made in its place.
TEST_F(StderrLogTest, AMissingHomeIsNeverMade) {
  const char* home = std::getenv("HOME");
  const std::optional<std::string> saved = home ? std::optional<std::string>(home) : std::nullopt;
  ::unsetenv("XDG_STATE_HOME");
  const fs::path missing = dir_ / "gone" / "ann";
  ::setenv("HOME", missing.c_str(), 1);
  const std::string path = default_stderr_log_path();
  {
    StderrLog library_log(path);
    library_log.start();
    say(STDERR_FILENO, "lost\n");
    library_log.stop();
    EXPECT_FALSE(library_log.kept());
  }
  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_EQ(path, "");
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  EXPECT_EQ(contents(user_file()), "");
}

TEST(StderrLogPath, FromTheStateFolderOrTheHomeFolderOnePerRunWhereTheyAreThere) {
  const std::string run_log = "stderr-" + std::to_string(::getpid()) + ".log";
  const fs::path there = fs::temp_directory_path() / ("vt-log-path-" + std::to_string(::getpid()));
  const std::string state = (there / "state").string();
  const std::string home = (there / "ann").string();
  fs::create_directories(state);
  fs::create_directories(home);
  const std::string missing = (there / "missing").string();
  const struct {
    std::optional<std::string> state, home;
    std::string path;
  } cases[] = {
      {state, home, state + "/vexilar-tirven/" + run_log},
      {std::nullopt, home, home + "/.local/state/vexilar-tirven/" + run_log},
      {"", home, home + "/.local/state/vexilar-tirven/" + run_log},
      // A relative state folder does not count.
      {"state", home, home + "/.local/state/vexilar-tirven/" + run_log},
      // A state folder may be made in a folder that is there, but nothing
      // above it, nor a home that is not there.
      {missing, home, missing + "/vexilar-tirven/" + run_log},
      {missing + "/state", home, ""},
      {std::nullopt, missing, ""},
      {std::nullopt, "relative", ""},
      {std::nullopt, std::nullopt, ""},
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"XDG_STATE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    put("XDG_STATE_HOME", c.state);
    put("HOME", c.home);
    EXPECT_EQ(default_stderr_log_path(), c.path) << "XDG_STATE_HOME=" << c.state.value_or("(unset)")
                                                 << " HOME=" << c.home.value_or("(unset)");
  }
  for (const auto& [name, value] : saved) put(name.c_str(), value);
  fs::remove_all(there);
}

}  // namespace
