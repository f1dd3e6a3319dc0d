#pragma once

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/random_source.hpp"

// Thrown when the program keeps waiting for keys after the script is spent,
// so a test fails with a message instead of hanging.
struct ScriptSpent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The console for tests: keys come from a script, random numbers from a list
// (then a seeded stream), the time of day is set, and beeps, tones and the
// hand-over are logged. It keeps no frames and never sleeps.
//
// A pressed key becomes readable at the first poll after an empty poll, so it
// is pressed while the program waits; a flush in between does not lose it.
// A key typed ahead is readable at once, and a flush discards it.
class ScriptedConsole : public Console {
 public:
  // Keys pressed one by one while the program waits.
  void press(const Key& key);
  void press(const std::vector<Key>& keys);
  // Every character of text pressed as its own key.
  void press_text(const std::string& text);
  // Keys already waiting: a poll returns them at once.
  void type_ahead(const Key& key);
  // The next pressed key waits until the program has polled this many more
  // times without a key.
  void wait_polls(int polls);

  // Random numbers returned before the seeded stream takes over.
  void script_random(const std::vector<double>& numbers);
  void set_time_of_day(const std::string& time) { time_ = time; }
  // Empty polls tolerated once the script is spent before ScriptSpent.
  void set_idle_limit(long polls) { idle_limit_ = polls; }

  Key read_key() override;
  void beep() override;
  void tone(int hz, int ticks) override;
  void pause(int milliseconds) override;
  double random() override;
  void seed_random(unsigned seed) override;
  std::string time_of_day() override { return time_; }
  int hand_over(const std::string& name) override;

  // What the program did: "beep", "tone 200 1", "pause 2000", "hand_over RETURN",
  // in order.
  const std::vector<std::string>& log() const { return log_; }
  int beeps() const;
  std::size_t random_draws() const { return random_draws_; }
  std::size_t polls() const { return polls_; }
  bool keys_left() const { return !script_.empty(); }
  const std::vector<unsigned>& seeds() const { return seeds_; }
  const std::string& handed_over_to() const { return handed_over_to_; }

  // Screen dumps, one row at a time.
  std::string row_text(int row) const { return screen_.row_text(row); }
  std::string row_fg(int row) const { return screen_.row_foreground(row); }
  std::string row_bg(int row) const { return screen_.row_background(row); }
  // Columns from..to of a row (counted from 1), for comparing a block.
  std::string text_at(int row, int from, int to) const;
  std::string fg_at(int row, int from, int to) const;
  std::string bg_at(int row, int from, int to) const;

  // The whole screen as the player sees it, for comparing with a screen
  // written out in a test: 25 lines of 40 cells, each line ending in "\n".
  // The text shows every character as its glyph, in UTF-8 (254 is "■"). The
  // colours are one hex digit a cell: the background of every cell, and the
  // foreground of every cell that shows ink (a blank cell is a space there).
  std::string screen_text() const { return screen_text(screen_.cells()); }
  std::string screen_fg() const { return screen_fg(screen_.cells()); }
  std::string screen_bg() const { return screen_bg(screen_.cells()); }
  // The same of any frame.
  static std::string screen_text(const ScreenCells& cells);
  static std::string screen_fg(const ScreenCells& cells);
  static std::string screen_bg(const ScreenCells& cells);

 private:
  struct Entry {
    Key key;
    bool ahead = false;  // readable at once
    bool armed = false;  // an empty poll has passed since it was queued
    int wait = 0;        // empty polls still to pass before it is armed
  };

  std::deque<Entry> script_;
  int pending_wait_ = 0;
  std::deque<double> numbers_;
  RandomSource stream_{0};
  std::string time_ = "12:34:56";
  std::vector<std::string> log_;
  std::vector<unsigned> seeds_;
  std::string handed_over_to_;
  std::size_t random_draws_ = 0;
  std::size_t polls_ = 0;
  long idle_polls_ = 0;
  long idle_limit_ = 100000;
};
