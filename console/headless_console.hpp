#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "console/console_core.hpp"

// The console with no screen and no keyboard of its own, on the real core:
// the frames rule, the key queue, the polls and their rests, the sound
// timing and the hand-over are ConsoleCore's, as on the terminal. Keys come
// from a script and the player is quick: each pressed key arrives while the
// program rests for input, one a rest, so a key is never lost to a flush
// that comes before the wait for it. It never sleeps, and keeps the frames
// it was shown. The tools draw their pictures of the game on it; the core's
// own tests watch it.
//
// When the program waits for a key once the script is spent, the run ends:
// after idle_limit rests the console ends it with script_spent_status.
class HeadlessConsole : public ConsoleCore {
 public:
  static constexpr int script_spent_status = 3;

  HeadlessConsole() = default;

  // Keys the player presses, one at each rest of the program.
  void press(const std::vector<Key>& keys);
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

  // What reached the front end: every frame shown, and the sounds, the
  // rests and the hand-over ("beep", "tone 200 0.05", "bell", "rest 16",
  // "hand_over RETURN") in order; a sound the device did not play is not
  // there.
  const std::vector<FrameChange>& frames() const { return frames_; }
  const std::vector<std::string>& log() const { return log_; }
  std::size_t keys_arrived() const { return keys_arrived_; }
  bool keys_left() const { return !pressed_.empty(); }

 private:
  struct Numbers {
    std::vector<double> numbers;
    std::size_t after_keys = 0;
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
  // Moves the scripted numbers whose keys have arrived to the front of the draws.
  void release_numbers();

  std::deque<Key> pressed_;
  std::deque<Key> arrived_;
  std::size_t keys_arrived_ = 0;
  std::deque<Numbers> scripted_;
  std::deque<double> numbers_;
  std::string time_ = "00:00:00";
  long idle_limit_ = 100;
  long idle_rests_ = 0;
  std::vector<FrameChange> frames_;
  std::vector<std::string> log_;
  bool device_sounds_ = true;
};
