/*
 * Plays a scripted player against the real core and records what the program shows, sounds and
 * draws. Pressed keys leave the script in wait_for_input, keys typed ahead in take_input; both
 * pass through arrive, which counts them and may release scripted random numbers. Rests and sounds
 * take no time and only add log entries.
 */
#include "console/headless_console.hpp"

#include <sstream>
#include <utility>

void HeadlessConsole::press(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    // Only the first key of a batch carries the pending wait; those after it come one a rest.
    script_.push_back({key, false, pending_wait_});
    pending_wait_ = 0;
  }
}

void HeadlessConsole::press_text(const std::string& text) {
  for (const char ch : text) press(Key(1, ch));
}

void HeadlessConsole::type_ahead(const Key& key) { script_.push_back({key, true, 0}); }

void HeadlessConsole::script_random(const std::vector<double>& numbers, std::size_t after_keys) {
  scripted_.push_back({numbers, after_keys});
  release_numbers();
}

void HeadlessConsole::release_numbers() {
  // Batches are released strictly in the order given: one set for 5 keys holds back a later one
  // set for 2.
  while (!scripted_.empty() && scripted_.front().after_keys <= keys_arrived_) {
    numbers_.insert(numbers_.end(), scripted_.front().numbers.begin(),
                    scripted_.front().numbers.end());
    scripted_.pop_front();
  }
}

double HeadlessConsole::random() {
  double number = 0;
  if (numbers_.empty()) {
    number = ConsoleCore::random();
  } else {
    number = numbers_.front();
    numbers_.pop_front();
  }
  draws_.push_back(number);
  return number;
}

void HeadlessConsole::forget() {
  frames_.clear();
  log_.clear();
  arrivals_.clear();
  draws_.clear();
}

bool HeadlessConsole::ready_to_draw(bool /*may_wait*/) { return true; }

void HeadlessConsole::show(const FrameUpdate& update) {
  // The core calls this at every present, so unchanged frames are dropped here and the frame count
  // grows only with visible changes.
  if (!update.change.any()) return;
  on_view_ = ShownFrame{update.next, update.change};
  frames_.push_back(on_view_);
}

void HeadlessConsole::arrive(Key key) {
  arrived_.push_back(std::move(key));
  ++keys_arrived_;
  release_numbers();
}

bool HeadlessConsole::take_input() {
  while (!script_.empty() && script_.front().ahead) {
    arrive(std::move(script_.front().key));
    script_.pop_front();
  }
  while (!arrived_.empty()) {
    queue_key(std::move(arrived_.front()));
    arrived_.pop_front();
  }
  return false;
}

bool HeadlessConsole::wait_for_input(int /*milliseconds*/) {
  ++input_rests_;
  // The player goes first, so a key it presses now can arrive within this same rest.
  if (player_) player_();
  // A key typed ahead stays in the script; the core's poll calls take_input right after this wait,
  // which collects it.
  if (!script_.empty() && script_.front().ahead) {
    idle_rests_ = 0;
    return true;
  }
  if (script_.empty()) {
    // The program waits for a key the script does not have: the run is over.
    if (++idle_rests_ > idle_limit_) end_run(script_spent_status);
    return false;
  }
  idle_rests_ = 0;
  Scripted& next = script_.front();
  // With a wait of 2, two rests end without the key and the third delivers it.
  if (next.wait > 0) {
    --next.wait;
    return false;
  }
  // Recorded before the key is moved out of the script entry, which next still refers to until the
  // pop.
  arrivals_.push_back({next.key, frames_.size(), log_.size()});
  arrive(std::move(next.key));
  script_.pop_front();
  return true;
}

void HeadlessConsole::rest(int milliseconds) {
  log_.push_back("rest " + std::to_string(milliseconds));
}

bool HeadlessConsole::play_sound(double hz, double seconds) {
  if (!device_sounds_) return false;
  // Exact comparison works because the core's beep passes these same constants.
  if (hz == beep_hz && seconds == beep_seconds) {
    log_.emplace_back("beep");
    return true;
  }
  std::ostringstream text;
  text << "tone " << hz << ' ' << seconds;
  log_.push_back(text.str());
  return true;
}

bool HeadlessConsole::ring_bell() {
  log_.emplace_back("bell");
  return true;
}

int HeadlessConsole::start_program(const std::string& name) {
  log_.push_back("hand_over " + name);
  return 0;
}
