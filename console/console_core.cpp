#include "console/console_core.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "console/hand_over.hpp"
#include "console/poll_rest.hpp"
#include "console/time_of_day.hpp"

namespace {

// Two bells closer than this would sound as one.
constexpr auto bell_gap = std::chrono::milliseconds(150);
constexpr int beep_ms = static_cast<int>(beep_seconds * 1000);
// A frame shown in the middle of drawing is held this long, to be seen.
constexpr int frame_hold_ms = 16;
// Keys taken and not yet read: more than a PC's keyboard buffer holds.
constexpr std::size_t max_waiting_keys = 32;
// A flush takes at most this many rounds of input, so that a flood cannot
// hold the program in it.
constexpr int flush_rounds = 64;

// Rows 1 to 24 scroll; the frame is taken for a scroll when moving the shown
// rows up leaves at least this many more cells right than leaving them.
constexpr int scrolling_rows = screen_rows - 1;
constexpr int scroll_spares_at_least = 40;
constexpr std::uint64_t whole_row = (std::uint64_t{1} << screen_columns) - 1;

// Where the cursor stands in a frame; nowhere when it is hidden.
CursorSpot cursor_spot(int row, int column, bool visible) {
  if (!visible) return {};
  return {row, std::min(column, screen_columns), true};
}

std::uint64_t row_difference(const std::array<Cell, screen_columns>& shown,
                             const std::array<Cell, screen_columns>& next) {
  std::uint64_t bits = 0;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    if (!(shown[c] == next[c])) bits |= std::uint64_t{1} << c;
  }
  return bits;
}

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace

bool FrameChange::any_cell() const {
  return std::any_of(cells.begin(), cells.end(), [](std::uint64_t row) { return row != 0; });
}

FrameChange frame_change(const ScreenCells& shown, const ScreenCells& next, bool whole,
                         const CursorSpot& cursor_before, const CursorSpot& cursor) {
  FrameChange change;
  change.whole = whole;
  change.cursor_before = cursor_before;
  change.cursor = cursor;
  int right_now = 0;
  for (std::size_t r = 0; r < next.size(); ++r) {
    change.cells[r] = whole ? whole_row : row_difference(shown[r], next[r]);
    if (r + 1 < scrolling_rows) right_now += screen_columns - std::popcount(change.cells[r]);
  }
  if (whole || !change.any_cell()) return change;
  // Cells that moving rows 1 to 24 up one row would leave right, against
  // those already right where they stand.
  CellMask moved{};
  int right_after = 0;
  for (std::size_t r = 0; r + 1 < scrolling_rows; ++r) {
    moved[r] = row_difference(shown[r + 1], next[r]);
    right_after += screen_columns - std::popcount(moved[r]);
  }
  if (right_after < right_now + scroll_spares_at_least) return change;
  moved[scrolling_rows - 1] = whole_row;
  moved[scrolling_rows] = change.cells[scrolling_rows];
  change.scrolled = true;
  change.after_scroll = moved;
  return change;
}

ConsoleCore::ConsoleCore() { still_since_ = Clock::now(); }

void ConsoleCore::present(bool may_wait) {
  if (!ready_to_draw(may_wait)) return;
  // The states a print overwrote since the last wait, each held to be seen.
  for (const ScreenFrame& held : screen_.take_held_frames()) {
    show_state(held.cells, cursor_spot(held.cursor_row, held.cursor_column, held.cursor_visible));
    rest(frame_hold_ms);
  }
  show_state(screen_.cells(),
             cursor_spot(screen_.cursor_row(), screen_.cursor_column(), screen_.cursor_visible()));
  screen_.mark_shown();
}

void ConsoleCore::show_state(const ScreenCells& next, const CursorSpot& cursor) {
  const FrameChange change = frame_change(shown_, next, !shown_valid_, shown_cursor_, cursor);
  show(FrameUpdate{shown_, next, change});
  shown_ = next;
  shown_cursor_ = cursor;
  shown_valid_ = true;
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

void ConsoleCore::decide_sound(bool mute, bool speaker_built) {
  sound_way_ = ::sound_way(mute, speaker_built, remote_session());
}

bool ConsoleCore::sound_bell() {
  const auto since = Clock::now() - last_bell_;
  if (since < bell_gap) {
    rest(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(bell_gap - since).count()));
  }
  if (!ring_bell()) return false;
  last_bell_ = Clock::now();
  return true;
}

void ConsoleCore::beep() {
  present();
  if (sound_way_ == SoundWay::speaker && play_sound(beep_hz, beep_seconds)) return;
  if (sound_way_ != SoundWay::silence && sound_bell()) return;
  // A silent beep, as long as a heard one.
  rest(beep_ms);
}

void ConsoleCore::tone(int hz, int ticks) {
  present();
  if (ticks <= 0) return;
  const double seconds = ticks / ticks_per_second;
  if (sound_way_ == SoundWay::speaker && play_sound(hz, seconds)) return;
  // Without a speaker a tone is a silence as long, to the nearest
  // millisecond: 18.2 ticks a second are 182 ticks in 10000 ms.
  static_assert(ticks_per_second == 18.2);
  rest(static_cast<int>((static_cast<long long>(ticks) * 10000 + 91) / 182));
}

void ConsoleCore::pause(int milliseconds) {
  present();
  rest(milliseconds);
}

std::string ConsoleCore::time_of_day() { return local_time_of_day(); }

int ConsoleCore::hand_over(const std::string& name) {
  present(false);
  give_back();
  return start_program(name);
}

int ConsoleCore::start_program(const std::string& name) { return start_program_in_place(name); }

void ConsoleCore::end_run(int status) {
#if defined(__cpp_exceptions)
  throw ProgramEnd{status};
#else
  // The page is built without exceptions, and nothing outside its game ends it.
  static_cast<void>(status);
  std::abort();
#endif
}
