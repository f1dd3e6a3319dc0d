// The hand-over: finding the program on PATH as a shell does, and the status
// the game ends with when it is missing or cannot be started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/hand_over.hpp"

namespace {

namespace fs = std::filesystem;

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests run side by side: each has a folder of its own.
    root_ = fs::path(::testing::TempDir()) /
            ("vt_hand_over_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "empty");
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "RETURN");  // a folder of that name is no program
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string write(const std::string& name, const std::string& text, fs::perms perms) {
    const fs::path file = root_ / "bin" / name;
    std::ofstream(file) << text;
    fs::permissions(file, perms);
    return file.string();
  }

  fs::path root_;
};

TEST_F(HandOver, TheProgramIsTheFirstFileOfItsNameAlongThePath) {
  const std::string found = write("RETURN", "#!/bin/sh\n", fs::perms::owner_all);
  const std::string empty = (root_ / "empty").string();
  const std::string bin = (root_ / "bin").string();
  struct Case {
    std::string name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"RETURN", empty + ":" + bin, found},
      {"RETURN", bin + ":" + empty, found},
      {"RETURN", empty, ""},
      {"RETURN", root_.string(), ""},  // only a folder called RETURN there
      {"NOTHING", bin, ""},
      {"", bin, ""},
      {found, empty, found},  // a name with a slash is a path of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_program(c.name, c.path), c.expected) << c.name << " on " << c.path;
  }
}

TEST_F(HandOver, AFileThatIsNotExecutableIsPassedOverForALaterOne) {
  const std::string later = (root_ / "later").string();
  fs::create_directories(later);
  write("RETURN", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
  const std::string program = later + "/RETURN";
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  const std::string bin = (root_ / "bin").string();
  EXPECT_EQ(find_program("RETURN", bin + ":" + later), program);
  EXPECT_EQ(find_program("RETURN", bin), "") << "a file that cannot be run is no program";
}

TEST_F(HandOver, NothingToStartReturnsTheStatusToEndWith) {
  setenv("PATH", (root_ / "empty").c_str(), 1);
  EXPECT_EQ(start_program_in_place("RETURN"), 0);
  setenv("PATH", (root_ / "bin").c_str(), 1);
  write("BROKEN", "#!/no/such/interpreter\n", fs::perms::owner_all);
  testing::internal::CaptureStderr();
  EXPECT_EQ(start_program_in_place("BROKEN"), 126);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              ::testing::ContainsRegex("cannot start .*BROKEN: No such file or directory"));
}

TEST_F(HandOver, AProgramFoundTakesThePlaceOfTheGame) {
  setenv("PATH", (root_ / "bin").c_str(), 1);
  write("RETURN", "#!/bin/sh\nexit 5\n", fs::perms::owner_all);
  write("PLAIN", "exit 6\n", fs::perms::owner_all);  // no interpreter line: the shell's
  EXPECT_EXIT(start_program_in_place("RETURN"), ::testing::ExitedWithCode(5), "");
  EXPECT_EXIT(start_program_in_place("PLAIN"), ::testing::ExitedWithCode(6), "");
}

}  // namespace
