// The command line: what each argument asks for, what is wrong, and which
// edition plays.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// Each row gives the arguments, without a program name, and the three results expected of
// parse_command_line. Rows also pin how arguments combine: --mute and an edition can be given
// together, and the same edition twice is accepted. A shortened option works when only one option
// begins that way, so "--mu" with "--w" gives a muted window game.
TEST(CommandLine, ReadsWhatThePlayerAsksFor) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    Edition edition;
    bool mute;
  } cases[] = {
      {{}, Action::play, Edition::automatic, false},
      {{"--mute"}, Action::play, Edition::automatic, true},
      {{"--window"}, Action::play, Edition::window, false},
      {{"--terminal", "--mute"}, Action::play, Edition::terminal, true},
      {{"--window", "--window"}, Action::play, Edition::window, false},
      {{"--help"}, Action::help, Edition::automatic, false},
      {{"-h"}, Action::help, Edition::automatic, false},
      {{"--version"}, Action::version, Edition::automatic, false},
      // The first of --help and --version decides; what follows is not read.
      {{"--mute", "--help", "--nonsense"}, Action::help, Edition::automatic, true},
      // A word that names one option alone stands for it.
      {{"--ver"}, Action::version, Edition::automatic, false},
      {{"--hel"}, Action::help, Edition::automatic, false},
      {{"--mu", "--w"}, Action::play, Edition::window, true},
      // "--" ends the options, and nothing after it is one.
      {{"--mute", "--"}, Action::play, Edition::automatic, true},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    // The expectations don't stop the loop, so each failure message carries the row's whole
    // argument list to tell which row broke.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.edition, c.edition) << shown;
    EXPECT_EQ(line.mute, c.mute) << shown;
  }
}

// Arguments are judged from the left: in "--mute --bogus --help" the unknown word is met before
// --help, so the result is wrong and not help. Short options are read letter by letter, which is
// why "-xh" is reported as '-x'. After "--" even "--help" is a plain word, and plain words are
// refused just as "level4" is.
TEST(CommandLine, AWrongArgumentIsOneLineNamingItAndPointingToHelp) {
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"--colour"}, "'--colour'"},
      {{"-x"}, "'-x'"},
      {{"level4"}, "'level4'"},
      {{"--mute", "--bogus", "--help"}, "'--bogus'"},
      {{"--window", "--terminal"}, "--window and --terminal"},
      {{"--", "--help"}, "'--help'"},
      {{"--mute=yes"}, "'--mute' takes no value"},
      {{"-xh"}, "'-x'"},
      {{"-x", "-h"}, "'-x'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, Action::wrong) << c.named;
    EXPECT_NE(line.complaint.find(c.named), std::string::npos) << line.complaint;
    EXPECT_NE(line.complaint.find("--help"), std::string::npos) << line.complaint;
    EXPECT_EQ(line.complaint.find('\n'), std::string::npos) << line.complaint;
  }
}

TEST(CommandLine, UsageListsEveryOptionAndSaysWhenThereIsNoWindow) {
  const std::string with = usage_text(true);
  for (const char* option : {"--terminal", "--window", "--mute", "--help", "--version"}) {
    EXPECT_NE(with.find(option), std::string::npos) << option;
  }
  // The phrase must be absent when the argument is true and present when it is false, so both
  // directions are checked.
  EXPECT_EQ(with.find("not in this build"), std::string::npos);
  EXPECT_NE(usage_text(false).find("not in this build"), std::string::npos);
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test: the text after the name and its space may change freely.
  EXPECT_EQ(version_text().rfind("vexilar-tirven ", 0), 0U);
}

// An edition asked for is returned even where it looks unusable, such as the window with no
// display. Only automatic looks at the two flags, the terminal first; with neither, automatic
// comes back unchanged, and a caller has to handle that as no edition chosen.
TEST(CommandLine, TheEditionIsTheOneAskedForElseTheTerminalElseTheWindow) {
  const struct {
    Edition asked;
    bool on_terminal;
    bool display;
    Edition plays;
  } cases[] = {
      {Edition::automatic, true, true, Edition::terminal},
      {Edition::automatic, true, false, Edition::terminal},
      {Edition::automatic, false, true, Edition::window},
      {Edition::automatic, false, false, Edition::automatic},
      {Edition::window, true, false, Edition::window},
      {Edition::terminal, false, true, Edition::terminal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_edition(c.asked, c.on_terminal, c.display), c.plays)
        << static_cast<int>(c.asked) << c.on_terminal << c.display;
  }
}

}  // namespace
