#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console_core.hpp"

// One frame the front end was shown: its cells and cursor, and what changed
// from the frame before it.
struct ShownFrame {
  ScreenCells cells{};
  FrameChange change;
  const CursorSpot& cursor() const { return change.cursor; }
};

// A pressed key as it arrived, with what the player had in front of them:
// the frames shown until then (the last one was on view) and the log entries
// written until then.
struct KeyArrival {
  Key key;
  std::size_t frames_shown = 0;
  std::size_t log_entries = 0;
};

// The console with no screen and no keyboard of its own, on the real core:
// the frames rule, the key queue, the polls and their rests, the sound
// timing and the hand-over are ConsoleCore's, as on the terminal. Keys come
// from a script and the player is quick: each pressed key arrives while the
// program rests for input, one a rest, so a key is never lost to a flush
// that comes before the wait for it; a key typed ahead is already in the
// keyboard when the program next looks, so a flush loses it. It never
// sleeps, and keeps the frames it was shown. The tools draw their pictures
// of the game on it; the tests play the game's screens on it.
//
// When the program waits for a key once the script is spent, the run ends:
// after idle_limit rests the console ends it with script_spent_status.
class HeadlessConsole : public ConsoleCore {
 public:
  static constexpr int script_spent_status = 3;

  HeadlessConsole() = default;

  // Keys the player presses, one at each rest of the program.
  void press(const std::vector<Key>& keys);
  void press(const Key& key) { press(std::vector<Key>{key}); }
  // Every character of text pressed as its own key.
  void press_text(const std::string& text);
  // Keys typed before the program looks: taken with the next input, without
  // a rest, after the keys before them in the script.
  void type_ahead(const Key& key);
  // The next key pressed arrives only after this many more rests for input
  // have passed without it: the player thinks a while.
  void wait_rests(int rests) { pending_wait_ += rests; }
  // The player, asked at every rest for input before the script: may press
  // or type keys, for a test that makes up its keys as the game goes.
  void set_player(std::function<void()> player) { player_ = std::move(player); }
  // Random numbers drawn before the seeded stream, once after_keys keys
  // have arrived (at once for 0).
  void script_random(const std::vector<double>& numbers, std::size_t after_keys = 0);
  void set_time_of_day(const std::string& time) { time_ = time; }
  void set_idle_limit(long rests) { idle_limit_ = rests; }
  // How sounds may be heard (the core's rule), and whether the speaker's
  // device sounds when asked.
  void set_sound(bool mute, bool speaker_built, bool device_sounds) {
    decide_sound(mute, speaker_built);
    device_sounds_ = device_sounds;
  }

  double random() override;
  std::string time_of_day() override { return time_; }

  // Shows the screen as it stands, as the program's next wait would: for a
  // tool or a test that looks once the program has drawn and returned.
  void look() { present(false); }

  // What reached the front end: every frame shown, and the sounds, the
  // rests and the hand-over ("beep", "tone 200 0.05", "bell", "rest 16",
  // "hand_over RETURN") in order; a sound the device did not play is not
  // there.
  const std::vector<ShownFrame>& frames() const { return frames_; }
  // The frame on view: the last one shown (a blank screen before any).
  const ShownFrame& on_view() const { return on_view_; }
  const std::vector<std::string>& log() const { return log_; }
  // The pressed keys as they arrived, and what was on view then.
  const std::vector<KeyArrival>& arrivals() const { return arrivals_; }
  // Every number the program drew, in order.
  const std::vector<double>& draws() const { return draws_; }
  // How often the program rested for input.
  long input_rests() const { return input_rests_; }
  std::size_t keys_arrived() const { return keys_arrived_; }
  bool keys_left() const { return !script_.empty(); }
  // Drops the frames, the log and the arrivals kept so far (the frame on
  // view stays), for a run too long to keep them all.
  void forget();

 private:
  struct Numbers {
    std::vector<double> numbers;
    std::size_t after_keys = 0;
  };
  struct Scripted {
    Key key;
    bool ahead = false;  // typed before the program looks
    int wait = 0;        // rests still to pass before it is pressed
  };

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  bool play_sound(double hz, double seconds) override;
  bool ring_bell() override;
  void give_back() override {}
  int start_program(const std::string& name) override;
  // A key of the script reaches the keyboard.
  void arrive(Key key);
  // Moves the scripted numbers whose keys have arrived to the front of the draws.
  void release_numbers();

  std::deque<Scripted> script_;
  int pending_wait_ = 0;
  std::function<void()> player_;
  std::deque<Key> arrived_;
  std::size_t keys_arrived_ = 0;
  std::deque<Numbers> scripted_;
  std::deque<double> numbers_;
  std::string time_ = "00:00:00";
  long idle_limit_ = 100;
  long idle_rests_ = 0;
  long input_rests_ = 0;
  std::vector<ShownFrame> frames_;
  ShownFrame on_view_;
  std::vector<std::string> log_;
  std::vector<KeyArrival> arrivals_;
  std::vector<double> draws_;
  bool device_sounds_ = true;
};
