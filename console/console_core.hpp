#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "console/console.hpp"
#include "console/random_source.hpp"
#include "console/sound_way.hpp"
#include "console/text_screen.hpp"

// Where the cursor stands in a frame: row and column from 1, the column kept
// on the screen (a cursor past the last column, after printing to the edge,
// is shown on it).
struct CursorSpot {
  int row = 0;
  int column = 0;
  bool visible = false;
  friend bool operator==(const CursorSpot&, const CursorSpot&) = default;
};

// Which cells of a frame differ from the frame shown before it: bit c - 1 of
// the word of row r - 1 stands for the cell at row r, column c.
using CellMask = std::array<std::uint64_t, screen_rows>;

// What changed from the frame shown to the next one, worked out once for
// every front end.
struct FrameChange {
  // The front end has no picture yet (the first frame, a resize, back from
  // a stop): every cell is to be drawn, and cells has every bit set.
  bool whole = false;
  // The cells that differ from the frame shown.
  CellMask cells{};
  // Rows 1 to 24 of the next frame are those of the frame shown moved up
  // one row, more or less: the main menu rising. A front end that can move
  // its picture so may do it, and then draws the cells of after_scroll,
  // which differ from the frame shown moved up (row 24 wholly).
  bool scrolled = false;
  CellMask after_scroll{};
  CursorSpot cursor_before;
  CursorSpot cursor;

  bool changed(int row, int col) const {
    return ((cells[static_cast<std::size_t>(row - 1)] >> (col - 1)) & 1U) != 0;
  }
  bool any_cell() const;
  // Whether anything is to be shown: a cell, the cursor or its visibility.
  bool any() const { return whole || any_cell() || cursor != cursor_before; }
};

// The frame shown, the next one and what changed between them: what a front
// end is given to show, and all it reads of the screen.
struct FrameUpdate {
  const ScreenCells& shown;
  const ScreenCells& next;
  const FrameChange& change;
};

// What changed from shown to next; whole when the front end has no picture.
FrameChange frame_change(const ScreenCells& shown, const ScreenCells& next, bool whole,
                         const CursorSpot& cursor_before, const CursorSpot& cursor);

// What every front end of the console shares: the one copy of the frame last
// shown and what changed against it, the frames rule, the keys waiting, the
// polls and their rests, pause, beep and tone timing, random numbers, the
// clock and the hand-over. A front end only shows the frames it is given,
// takes the input that has arrived and waits for more.
//
// One poll: what has arrived is taken, the frame is shown, and when no key
// is waiting the console rests on the input, the longer the screen has
// stood still (wait_for_key rests until a key comes), since a key, a signal
// or a resize ends the rest at once.
class ConsoleCore : public Console {
 public:
  ~ConsoleCore() override = default;

  Key read_key() final;
  Key wait_for_key() final;
  // Takes every key that has already arrived and drops it, without resting.
  void flush_keys() final;
  void beep() final;
  void tone(int hz, int ticks) final;
  void pause(int milliseconds) final;
  double random() override { return random_.next(); }
  void seed_random(unsigned seed) final { random_.seed(seed); }
  std::string time_of_day() override;
  // Shows the last frame, gives back what the console holds, then starts
  // the program (start_program); returns its status when it did not start.
  int hand_over(const std::string& name) final;

 protected:
  ConsoleCore();

  // Shows the frames the screen held since the last wait, each for a frame
  // time, then the screen as it stands. A front end that cannot draw now
  // (ready_to_draw) is skipped, and keeps its frames for the next time.
  void present(bool may_wait = true);
  // The next frame draws every cell, as after the front end lost its picture.
  void redraw_all_cells() { shown_valid_ = false; }
  // Keeps a key taken from the input, up to a PC's keyboard buffer and more.
  void queue_key(Key key);
  bool keys_waiting() const { return !keys_.empty(); }

  // Whether a frame can be drawn now. A front end that must first wait (a
  // terminal too small for the screen) waits here when may_wait allows it.
  virtual bool ready_to_draw(bool may_wait) = 0;
  // Shows the next frame in place of the one shown. Called at every present,
  // also when nothing changed (update.change.any() is false), so that a
  // front end that blinks its own cursor can do so.
  virtual void show(const FrameUpdate& update) = 0;
  // Takes the input that has already arrived, without waiting, and queues
  // its keys; true when more is waiting than one call takes (a flood).
  virtual bool take_input() = 0;
  // Waits up to milliseconds (until something comes, when negative) for
  // input, a signal or a resize; true when something came.
  virtual bool wait_for_input(int milliseconds) = 0;
  // Waits milliseconds without taking keys, waking only for what ends the game.
  virtual void rest(int milliseconds) = 0;
  // A poll found no key waiting: a chance for a front end to look again.
  virtual void on_empty_poll() {}
  // How sounds are heard here: muted or not, and whether this build has a
  // speaker; the rest of the rule (over SSH, the bell) is the core's.
  // Until a front end decides, sounds go to its speaker.
  void decide_sound(bool mute, bool speaker_built);
  SoundWay sound_way() const { return sound_way_; }
  // hz hertz for seconds through the front end's speaker, returning when it
  // is over; false at once where no device sounds, and the core falls back.
  virtual bool play_sound(double hz, double seconds) = 0;
  // Rings the front end's bell; false where it has none (a silence as long
  // as the beep stands in).
  virtual bool ring_bell() { return false; }
  // Gives back the terminal or the window before another program starts.
  virtual void give_back() = 0;
  // Starts the program called name in place of this one, from PATH; see
  // start_program_in_place. Returns the status to end with when it did not.
  virtual int start_program(const std::string& name);
  // Ends the program from wherever the game is (a signal, the terminal or
  // the window gone), once the front end has given back what it holds:
  // unwinds to run_program with ProgramEnd{status}.
  [[noreturn]] static void end_run(int status);

 private:
  using Clock = std::chrono::steady_clock;

  // The bell for a beep, never two closer than the bell gap; false where the
  // front end has no bell.
  bool sound_bell();
  // Shows one frame and keeps it as the frame shown.
  void show_state(const ScreenCells& next, const CursorSpot& cursor);
  // One poll; until_key rests until a key comes instead of a while.
  Key poll(bool until_key);
  Key pop_key();

  RandomSource random_;
  std::deque<Key> keys_;
  SoundWay sound_way_ = SoundWay::speaker;
  Clock::time_point last_bell_{};
  ScreenCells shown_{};
  CursorSpot shown_cursor_;
  bool shown_valid_ = false;
  std::uint64_t polled_version_ = ~std::uint64_t{0};  // the screen at the last poll
  Clock::time_point still_since_{};                   // its last change, or the last input
};
