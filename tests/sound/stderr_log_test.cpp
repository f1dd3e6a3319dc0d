// Where library output goes: while the log is started, whatever writes to
// file descriptor 2 (from any thread, through stdio or not) lands in the log
// file, and the user's stderr is theirs again once it is stopped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sound/stderr_log.hpp"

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

TEST(StderrLogPath, FromTheStateFolderOrTheHomeFolder) {
  const struct {
    std::optional<std::string> state, home;
    std::string path;
  } cases[] = {
      {"/var/state", "/home/ann", "/var/state/vexilar-tirven/stderr.log"},
      {std::nullopt, "/home/ann", "/home/ann/.local/state/vexilar-tirven/stderr.log"},
      {"", "/home/ann", "/home/ann/.local/state/vexilar-tirven/stderr.log"},
      // A relative state folder does not count.
      {"state", "/home/ann", "/home/ann/.local/state/vexilar-tirven/stderr.log"},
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
}

}  // namespace
