// The core every front end shares, watched through the headless console:
// which frames reach the front end and what changed in each, the scroll of
// the rising menu, the keys waiting and the rests.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/headless_console.hpp"

namespace {

int cells_changed(const FrameChange& change) {
  int n = 0;
  for (const std::uint64_t row : change.cells) n += std::popcount(row);
  return n;
}

TEST(ConsoleCore, ACellDrawnAgainBeforeAWaitShowsTheFrameItOverwritesForAFrameTime) {
  HeadlessConsole con;
  con.set_text_mode();
  con.pause(0);  // the first frame: every cell
  ASSERT_EQ(con.frames().size(), 1U);
  EXPECT_TRUE(con.frames()[0].change.whole);
  con.move_cursor(3, 5);
  con.print_text("A");
  con.move_cursor(3, 5);
  con.print_text("B");  // the A is to be seen before the B covers it
  con.pause(100);
  ASSERT_EQ(con.frames().size(), 3U);
  for (const std::size_t i : {1U, 2U}) {
    EXPECT_FALSE(con.frames()[i].change.whole);
    EXPECT_EQ(cells_changed(con.frames()[i].change), 1);
    EXPECT_TRUE(con.frames()[i].change.changed(3, 5));
  }
  EXPECT_EQ(con.log(), (std::vector<std::string>{"rest 0", "rest 16", "rest 100"}));
  // Nothing changed: the next wait shows nothing new.
  con.pause(0);
  EXPECT_EQ(con.frames().size(), 3U);
}

TEST(ConsoleCore, TheRisingMenuIsOneScrollAndItsNewRow) {
  HeadlessConsole con;
  con.set_text_mode();
  for (int r = 1; r <= 24; ++r) {
    con.move_cursor(r, 1);
    con.print_text(std::string(30, static_cast<char>('A' + r)));
  }
  con.pause(0);
  con.move_cursor(24, 1);
  con.new_line();  // rows 1 to 24 move up; row 24 empties
  con.pause(0);
  const FrameChange& risen = con.frames().back().change;
  EXPECT_TRUE(risen.scrolled);
  for (int r = 1; r < 24; ++r) EXPECT_EQ(risen.after_scroll[static_cast<std::size_t>(r - 1)], 0U);
  EXPECT_EQ(risen.after_scroll[23], (std::uint64_t{1} << 40) - 1) << "row 24 is drawn whole";
}

TEST(ConsoleCore, KeysArriveWhileTheProgramWaitsAndAFlushLosesOnlyThoseAlreadyThere) {
  HeadlessConsole con;
  con.set_text_mode();
  con.press({"a", "b", "c"});
  EXPECT_EQ(con.read_key(), "a");
  // A flush before the wait for the next key loses nothing the player has
  // not typed yet.
  con.flush_keys();
  EXPECT_EQ(con.wait_for_key(), "b");
  EXPECT_EQ(con.read_key(), "c");
  EXPECT_FALSE(con.keys_left());
  // Keys typed before the program looks are in the keyboard already: a
  // flush loses them, and the next key pressed is the one read.
  con.type_ahead("t");
  con.press("d");
  con.flush_keys();
  EXPECT_EQ(con.wait_for_key(), "d");
}

TEST(ConsoleCore, SoundsComeAfterTheirFrameAndAHandOverThatStartsNothingReturnsItsStatus) {
  HeadlessConsole con;
  con.set_text_mode();
  con.print_text("X");
  con.beep();
  EXPECT_EQ(con.frames().size(), 1U) << "the X is shown before the beep sounds";
  con.tone(200, 1);
  EXPECT_EQ(con.log(), (std::vector<std::string>{"beep", "tone 200 0.0549451"}));
  EXPECT_EQ(con.hand_over("RETURN"), 0);
  EXPECT_EQ(con.log().back(), "hand_over RETURN");
}

TEST(ConsoleCore, EveryFrontEndsSoundsFollowOneRule) {
  // A beep, then a tone of one tick (55 ms), for each way a game may sound.
  struct Case {
    const char* what;
    bool mute;
    bool speaker_built;
    bool device_sounds;
    bool over_ssh;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"the speaker", false, true, true, false, {"beep", "tone 200 0.0549451"}},
      {"no device: the bell, and silence", false, true, false, false, {"bell", "rest 55"}},
      {"over SSH: the bell, never the speaker", false, true, true, true, {"bell", "rest 55"}},
      {"built without a speaker", false, false, true, false, {"bell", "rest 55"}},
      {"muted: silences as long", true, true, true, false, {"rest 250", "rest 55"}},
  };
  // The player's own session must not decide the cases.
  unsetenv("SSH_CONNECTION");
  unsetenv("SSH_TTY");
  for (const Case& c : cases) {
    if (c.over_ssh) setenv("SSH_CONNECTION", "10.0.0.1 5000 10.0.0.2 22", 1);
    HeadlessConsole con;
    con.set_text_mode();
    con.set_sound(c.mute, c.speaker_built, c.device_sounds);
    unsetenv("SSH_CONNECTION");
    con.beep();
    con.tone(200, 1);
    EXPECT_EQ(con.log(), c.heard) << c.what;
  }
}

TEST(ConsoleCore, TwoBellsAreNeverCloserThanTheBellGap) {
  HeadlessConsole con;
  con.set_text_mode();
  con.set_sound(false, false, false);
  con.beep();
  con.beep();
  ASSERT_EQ(con.log().size(), 3U);
  EXPECT_EQ(con.log()[0], "bell");
  EXPECT_EQ(con.log()[1].rfind("rest ", 0), 0U) << "the second bell waits for the gap";
  EXPECT_EQ(con.log()[2], "bell");
}

TEST(ConsoleCore, AProgramThatWaitsOnceTheScriptIsSpentIsEnded) {
  HeadlessConsole con;
  con.set_text_mode();
  con.set_idle_limit(5);
  try {
    con.wait_for_key();
    FAIL() << "the wait came back without a key";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, HeadlessConsole::script_spent_status);
  }
}

TEST(ConsoleCore, ScriptedNumbersComeOnceTheirKeysHaveArrived) {
  HeadlessConsole con;
  con.seed_random(7);
  con.press("p");
  con.script_random({0.25, 0.5}, 1);
  const double before = con.random();
  EXPECT_NE(before, 0.25);
  EXPECT_EQ(con.read_key(), "p");
  EXPECT_EQ(con.random(), 0.25);
  EXPECT_EQ(con.random(), 0.5);
}

}  // namespace
