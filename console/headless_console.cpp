#include "console/headless_console.hpp"

#include <sstream>
#include <utility>

void HeadlessConsole::press(const std::vector<Key>& keys) {
  pressed_.insert(pressed_.end(), keys.begin(), keys.end());
}

void HeadlessConsole::script_random(const std::vector<double>& numbers, std::size_t after_keys) {
  scripted_.push_back({numbers, after_keys});
  release_numbers();
}

void HeadlessConsole::release_numbers() {
  while (!scripted_.empty() && scripted_.front().after_keys <= keys_arrived_) {
    numbers_.insert(numbers_.end(), scripted_.front().numbers.begin(),
                    scripted_.front().numbers.end());
    scripted_.pop_front();
  }
}

double HeadlessConsole::random() {
  if (numbers_.empty()) return ConsoleCore::random();
  const double number = numbers_.front();
  numbers_.pop_front();
  return number;
}

bool HeadlessConsole::ready_to_draw(bool /*may_wait*/) { return true; }

void HeadlessConsole::show(const FrameUpdate& update) {
  if (update.change.any()) frames_.push_back(update.change);
}

bool HeadlessConsole::take_input() {
  while (!arrived_.empty()) {
    queue_key(std::move(arrived_.front()));
    arrived_.pop_front();
  }
  return false;
}

bool HeadlessConsole::wait_for_input(int /*milliseconds*/) {
  if (pressed_.empty()) {
    // The program waits for a key the script does not have: the run is over.
    if (++idle_rests_ > idle_limit_) end_run(script_spent_status);
    return false;
  }
  idle_rests_ = 0;
  arrived_.push_back(std::move(pressed_.front()));
  pressed_.pop_front();
  ++keys_arrived_;
  release_numbers();
  return true;
}

void HeadlessConsole::rest(int milliseconds) {
  log_.push_back("rest " + std::to_string(milliseconds));
}

bool HeadlessConsole::play_sound(double hz, double seconds) {
  if (!device_sounds_) return false;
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
