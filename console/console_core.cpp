#include "console/console_core.hpp"

#include <algorithm>
#include <utility>

#include "console/hand_over.hpp"
#include "console/poll_rest.hpp"
#include "console/time_of_day.hpp"

namespace {

// A frame shown in the middle of drawing is held this long, to be seen.
constexpr int frame_hold_ms = 16;
// Keys taken and not yet read: more than a PC's keyboard buffer holds.
constexpr std::size_t max_waiting_keys = 32;
// A flush takes at most this many rounds of input, so that a flood cannot
// hold the program in it.
constexpr int flush_rounds = 64;

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace

ConsoleCore::ConsoleCore() {
  screen_.set_frame_client(this);
  still_since_ = Clock::now();
}

CursorSpot ConsoleCore::cursor_spot() const {
  if (!screen_.cursor_visible()) return {};
  return {screen_.cursor_row(), std::min(screen_.cursor_column(), screen_columns), true};
}

void ConsoleCore::present(bool may_wait) {
  if (!ready_to_draw(may_wait)) return;
  const bool changed = !shown_valid_ || screen_.version() != presented_version_;
  if (changed) {
    for (int r = 1; r <= screen_rows; ++r) {
      for (int c = 1; c <= screen_columns; ++c) {
        const Cell& cell = screen_.cell(r, c);
        Cell& shown = shown_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        if (shown_valid_ && shown == cell) continue;
        draw_cell(r, c, cell);
        shown = cell;
      }
    }
    shown_valid_ = true;
  }
  show_drawn(cursor_spot(), changed);
  screen_.mark_shown();
  presented_version_ = screen_.version();
}

void ConsoleCore::show_frame() {
  present();
  rest(frame_hold_ms);
}

void ConsoleCore::queue_key(Key key) {
  if (keys_.size() < max_waiting_keys) keys_.push_back(std::move(key));
}

Key ConsoleCore::pop_key() {
  if (keys_.empty()) return "";
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

Key ConsoleCore::take_arrived_key() {
  if (keys_.empty()) take_input();
  return pop_key();
}

Key ConsoleCore::poll(bool until_key) {
  if (screen_.version() != polled_version_) {
    polled_version_ = screen_.version();
    still_since_ = Clock::now();
  }
  // Keys are taken before the frame is shown, not after: one typed once the
  // player can see the frame is left for this poll or the next, so emptying
  // the keyboard never loses a key typed at what the screen shows.
  if (keys_.empty()) take_input();
  present();
  if (keys_.empty()) on_empty_poll();
  if (keys_.empty()) {
    const int rest_ms = until_key ? -1 : poll_rest_ms(elapsed_ms(still_since_));
    if (wait_for_input(rest_ms)) still_since_ = Clock::now();
    take_input();
  }
  return pop_key();
}

Key ConsoleCore::read_key() { return poll(false); }

Key ConsoleCore::wait_for_key() {
  Key key;
  while ((key = poll(true)).empty()) {
  }
  return key;
}

void ConsoleCore::flush_keys() {
  // What has arrived goes, and nothing is waited for; the frame is shown at
  // the poll that follows.
  for (int round = 0; round < flush_rounds; ++round) {
    const bool more = take_input();
    keys_.clear();
    if (!more) return;
  }
}

void ConsoleCore::beep() {
  present();
  play_beep();
}

void ConsoleCore::tone(int hz, int ticks) {
  present();
  if (ticks <= 0) return;
  play_tone(hz, ticks / ticks_per_second);
}

void ConsoleCore::pause(int milliseconds) {
  present();
  rest(milliseconds);
}

std::string ConsoleCore::time_of_day() { return local_time_of_day(); }

void ConsoleCore::hand_over(const std::string& name) {
  present(false);
  give_back();
  start_program(name);
}

void ConsoleCore::start_program(const std::string& name) { start_program_in_place(name); }
