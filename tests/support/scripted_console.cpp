/*
 * Plays a test's script to the program and records what the program does in return. Presses and
 * typed-ahead keys share one queue, and read_key moves its front entry from waiting to armed to
 * delivered as the program polls. Scripted numbers have a queue of their own, which random empties
 * before it turns to the seeded stream. Sounds, pauses and the hand-over become log entries and
 * return at once, and the dumps turn cells into text for comparison.
 */
#include "tests/support/scripted_console.hpp"

#include <algorithm>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace {

constexpr const char* hex_digits = "0123456789ABCDEF";

// One line of the dump for each row, made of one piece for each cell.
template <typename Piece>
std::string screen_dump(const ScreenCells& cells, Piece piece) {
  std::string dump;
  for (const auto& row : cells) {
    for (const Cell& cell : row) piece(dump, cell);
    dump += '\n';
  }
  return dump;
}

}  // namespace

void ScriptedConsole::press(const Key& key) {
  // The gathered wait belongs to this key alone. Resetting it means that in a list of keys the
  // first one carries the wait and the others get 0.
  script_.push_back(Entry{key, false, false, pending_wait_});
  pending_wait_ = 0;
}

void ScriptedConsole::press(const std::vector<Key>& keys) {
  for (const Key& key : keys) press(key);
}

void ScriptedConsole::press_text(const std::string& text) {
  for (const char ch : text) press(Key(1, ch));
}

// Leaves pending_wait_ untouched, so after wait_polls(3) a key typed ahead is ready at once and
// the next pressed key still gets the 3.
void ScriptedConsole::type_ahead(const Key& key) { script_.push_back(Entry{key, true, true, 0}); }

// Calls add up: 2 and then 3 make a wait of 5.
void ScriptedConsole::wait_polls(int polls) { pending_wait_ += polls; }

void ScriptedConsole::script_random(const std::vector<double>& numbers) {
  numbers_.insert(numbers_.end(), numbers.begin(), numbers.end());
}

// With a wait of 2, polls one and two count it down, poll three arms the key and poll four returns
// it; with no wait, the second poll returns it. Just the front entry advances, so each pressed key
// needs an empty poll of its own, and a key typed ahead behind it is held back until it has gone.
Key ScriptedConsole::read_key() {
  ++polls_;
  if (!script_.empty()) {
    Entry& next = script_.front();
    if (next.ahead || next.armed) {
      Key key = next.key;
      script_.pop_front();
      idle_polls_ = 0;
      return key;
    }
    // This poll finds no key; the pressed key is there for the next one.
    if (next.wait > 0) {
      --next.wait;
    } else {
      next.armed = true;
    }
    return "";
  }
  // Counts empty polls once the queue is empty. A limit of 3 lets three pass and throws on the
  // fourth; delivering a key starts the count again.
  if (++idle_polls_ > idle_limit_) {
    throw ScriptSpent("the program is still waiting for a key after the script was spent");
  }
  return "";
}

void ScriptedConsole::beep() { log_.emplace_back("beep"); }

void ScriptedConsole::tone(int hz, int ticks) {
  log_.push_back("tone " + std::to_string(hz) + " " + std::to_string(ticks));
}

void ScriptedConsole::pause(int milliseconds) {
  log_.push_back("pause " + std::to_string(milliseconds));
}

double ScriptedConsole::random() {
  ++random_draws_;
  // Scripted numbers do not advance the stream, so its first number is still to come when the list
  // runs out. Both kinds count as draws.
  if (numbers_.empty()) return stream_.next();
  const double r = numbers_.front();
  numbers_.pop_front();
  return r;
}

// Scripted numbers still queued stay ahead of the newly seeded stream.
void ScriptedConsole::seed_random(unsigned seed) {
  seeds_.push_back(seed);
  stream_.seed(seed);
}

int ScriptedConsole::hand_over(const std::string& name) {
  handed_over_to_ = name;
  log_.push_back("hand_over " + name);
  return 0;
}

int ScriptedConsole::beeps() const {
  return static_cast<int>(std::count(log_.begin(), log_.end(), "beep"));
}

std::string ScriptedConsole::text_at(int row, int from, int to) const {
  return row_text(row).substr(static_cast<std::size_t>(from - 1),
                              static_cast<std::size_t>(to - from + 1));
}

std::string ScriptedConsole::fg_at(int row, int from, int to) const {
  return row_fg(row).substr(static_cast<std::size_t>(from - 1),
                            static_cast<std::size_t>(to - from + 1));
}

std::string ScriptedConsole::bg_at(int row, int from, int to) const {
  return row_bg(row).substr(static_cast<std::size_t>(from - 1),
                            static_cast<std::size_t>(to - from + 1));
}

std::string ScriptedConsole::screen_text(const ScreenCells& cells) {
  return screen_dump(cells, [](std::string& out, const Cell& cell) {
    append_utf8(out, cp437_to_unicode(cell.ch));
  });
}

std::string ScriptedConsole::screen_fg(const ScreenCells& cells) {
  return screen_dump(cells, [](std::string& out, const Cell& cell) {
    // A blank cell's foreground cannot be seen, so screens differing there alone compare equal.
    out += cp437_blank(cell.ch) ? ' ' : hex_digits[cell.fg & 0xF];
  });
}

std::string ScriptedConsole::screen_bg(const ScreenCells& cells) {
  return screen_dump(cells,
                     [](std::string& out, const Cell& cell) { out += hex_digits[cell.bg & 0xF]; });
}
