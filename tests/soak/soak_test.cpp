// The whole program under a long stream of random keys: every character 0 to
// 255 and every extended key, some pressed one by one while the program waits
// and some typed ahead in bursts. At every rest for input the screen on view,
// the scores and the help text must still be sound; every run must end through quit and the
// hand-over.
//
// VT_SOAK_KEYS sets the number of keys over all runs (a million by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "app/main_flow.hpp"
#include "game/game.hpp"
#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Stops a run at its first fault, so that one fault is reported once.
struct SoakFault : std::runtime_error {
  SoakFault() : std::runtime_error("soak fault") {}
};

// The player of a run: at every rest of the program for input it checks
// the run, then makes up what it types from a seeded generator, and stops
// the test at the first fault.
class SoakPlayer {
 public:
  SoakPlayer(unsigned seed, const RunState& state, HeadlessConsole& con)
      : keys_(seed), state_(state), con_(con) {}

  void operator()() {
    check();
    if (::testing::Test::HasFatalFailure()) throw SoakFault();
    // What was shown and heard is checked; a long run keeps none of it.
    con_.forget();
    // Most rests see nothing typed: the player is slower than the program.
    if (pick(4) != 0) return;
    if (pick(20) == 0) {
      const int burst = 2 + pick(30);
      for (int i = 0; i < burst; ++i) con_.type_ahead(random_key());
      keys_sent_ += burst;
      return;
    }
    con_.press(random_key());
    ++keys_sent_;
  }

  long keys_sent() const { return keys_sent_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(keys_); }

  Key random_key() {
    // Letters, Enter and the page keys are weighted up a little so that games
    // end and every screen is visited; Q is rare enough that runs are long.
    static const char extended[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,  71,  72,       73,
                                    75, 77, 79, 80, 81, 82, 83, 16, 45, 120, 127, (char)133};
    switch (pick(10)) {
      case 0:
        return extended_key(extended[pick(static_cast<int>(sizeof extended))]);
      case 1:
        return Key(1, "\r\x1b PASI"[pick(7)]);
      case 2:
        return Key(1, static_cast<char>('A' + pick(16)));
      default: {
        const char ch = static_cast<char>(pick(256));
        return ch == 'Q' || ch == 'q' ? Key(1, static_cast<char>(pick(2) ? 'Q' : 'x')) : Key(1, ch);
      }
    }
  }

  // The frame on view while the program waits, the scores and the help text.
  void check() {
    const Seen s(con_.on_view());
    if (s.cursor().visible) {
      ASSERT_GE(s.cursor().row, 1);
      ASSERT_LE(s.cursor().row, 25);
      ASSERT_GE(s.cursor().column, 1);
      ASSERT_LE(s.cursor().column, 40);
    }
    ASSERT_EQ(s.row_text(25), std::string(40, ' ')) << "text on row 25";
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(s.cell(row, 40).ch, ' ') << "text in column 40 of row " << row;
    }
    long played = 0;
    for (int level = 1; level <= 4; ++level) {
      ASSERT_LE(state_.stats.won[level], state_.stats.played[level]);
      ASSERT_GE(state_.stats.played[level], last_.played[level]);
      ASSERT_GE(state_.stats.won[level], last_.won[level]);
      played += state_.stats.played[level];
    }
    // A game is counted exactly once, when its end message appears.
    const bool end_shown = end_message_shown(s);
    if (end_shown && !end_was_shown_) ++games_ended_;
    end_was_shown_ = end_shown;
    ASSERT_EQ(played, games_ended_);
    ASSERT_TRUE(state_.level >= 1 && state_.level <= 4);
    ASSERT_EQ(state_.help_text.line_count, help_.line_count);
    ASSERT_EQ(state_.help_text.lines, help_.lines) << "the help text changed";
    ASSERT_EQ(std::find(con_.log().begin(), con_.log().end(), "hand_over RETURN"), con_.log().end())
        << "waited for a key after the hand-over";
    last_ = state_.stats;
  }

  static bool end_message_shown(const Seen& s) {
    for (int level = 1; level <= 4; ++level) {
      if (s.row_text(range_label_row(level)).substr(9, 13) == "(HIT ANY KEY)") return true;
    }
    return false;
  }

  std::mt19937 keys_;
  const RunState& state_;
  HeadlessConsole& con_;
  const HelpText help_ = instruction_text();
  Stats last_;
  long games_ended_ = 0;
  bool end_was_shown_ = false;
  long keys_sent_ = 0;
};

long soak_keys() {
  const char* env = std::getenv("VT_SOAK_KEYS");
  return env != nullptr ? std::atol(env) : 1000000;
}

TEST(Soak, RandomKeysNeverBreakTheRun) {
  const long budget = soak_keys();
  long keys = 0;
  long games = 0;
  for (unsigned seed = 1; keys < budget; ++seed) {
    RunState state;
    HeadlessConsole con;
    SoakPlayer player(seed, state, con);
    con.set_player([&player] { player(); });
    // The player types nothing at most rests; only a run that stopped
    // answering for this long is taken as hanging.
    con.set_idle_limit(10000);
    con.set_time_of_day("10:20:" + std::to_string(10 + seed % 50));
    int status = 0;
    try {
      status = run_program(con, state);
    } catch (const SoakFault&) {
      FAIL() << "run with seed " << seed << " after " << player.keys_sent() << " keys";
    }
    ASSERT_EQ(status, 0) << "seed " << seed;
    ASSERT_EQ(state.selection, 5) << "seed " << seed;
    ASSERT_FALSE(con.log().empty()) << "seed " << seed;
    ASSERT_EQ(con.log().back(), "hand_over RETURN") << "seed " << seed;
    keys += player.keys_sent();
    for (int level = 1; level <= 4; ++level) games += state.stats.played[level];
  }
  std::printf("%ld keys, %ld games\n", keys, games);
}

}  // namespace
