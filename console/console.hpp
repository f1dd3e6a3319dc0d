#pragma once

#include <string>
#include <string_view>

#include "console/pc_keys.hpp"
#include "console/text_screen.hpp"

// A tone lasts a number of ticks of the PC's clock, 18.2 a second.
constexpr double ticks_per_second = 18.2;

// What unwinds out of the game when something outside it ends the program:
// the status the program ends with (128 + the signal, 1 for a terminal gone,
// 0 for a closed window). Only run_program catches it.
struct ProgramEnd {
  int status = 0;
};

// The one facility through which the game sees the world: the 40 x 25 colour
// text screen, the keyboard, the speaker, random numbers, the clock and the
// hand-over to another program. The screen operations act on the TextScreen
// that every console shares. The rest is ConsoleCore's, on which every
// console is built (the terminal, the window, the page, and the headless
// console of the tools and tests), so that keys, waits and sounds behave
// the same on each; a front end only shows frames and takes input.
//
// Drawing only changes the TextScreen, which nothing reads back: what the
// player sees is the frame the core shows, at the console's next wait (a
// poll, a sound, a pause, the hand-over), or when a cell drawn since the
// last frame is drawn again.
//
// How the program ends: the game ends it only by returning from
// run_program after the hand-over. Everything else that ends it (a signal
// such as Ctrl-C, the window closed, the terminal gone) reaches the console
// as an event while it draws or waits; the console then gives back what it
// holds and unwinds out of the game with a ProgramEnd, which run_program alone
// catches and returns as the program's status. Game code neither throws nor
// catches, and never sees an end coming: it simply does not get control back.
class Console {
 public:
  virtual ~Console() = default;
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // 40 columns by 25 rows, light grey on black, cleared; called once at start.
  virtual void set_text_mode() { screen_.reset(); }

  void clear_screen() { screen_.clear_screen(); }
  void set_colors(int fg, int bg) { screen_.set_colors(fg, bg); }
  void set_foreground(int fg) { screen_.set_foreground(fg); }
  void move_cursor(int row, int col) { screen_.move_cursor(row, col); }
  void move_to_row(int row) { screen_.move_to_row(row); }
  void move_to_column(int col) { screen_.move_to_column(col); }
  void show_cursor(bool on) { screen_.show_cursor(on); }
  void print_text(std::string_view text) { screen_.print_text(text); }
  void new_line() { screen_.new_line(); }
  void print_line(std::string_view text) {
    print_text(text);
    new_line();
  }

  // A sign position (a space, or "-" when negative) and the decimal digits.
  static std::string number_text(long n) {
    const std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
    return (n < 0 ? "-" : " ") + digits;
  }
  void print_number(long n) { print_text(number_text(n) + " "); }

  // Never waits long: "" when no key is waiting, else the oldest key.
  virtual Key read_key() = 0;
  // Waits until a key comes and returns it.
  virtual Key wait_for_key() = 0;
  // Discards every key already typed, without waiting, so that only keys
  // typed before the flush are lost.
  virtual void flush_keys() = 0;

  virtual void beep() = 0;
  // hz hertz for ticks clock ticks of 1/18.2 second; returns when it is over.
  virtual void tone(int hz, int ticks) = 0;
  // Holds the screen as it stands for about this long; keys pressed meanwhile
  // stay waiting.
  virtual void pause(int milliseconds) = 0;
  // The next number of a uniform sequence in [0, 1).
  virtual double random() = 0;
  virtual void seed_random(unsigned seed) = 0;
  // The time as "HH:MM:SS".
  virtual std::string time_of_day() = 0;
  // Gives the screen and keyboard back and starts the program called name
  // in place of this one. Returns only where nothing took this program's
  // place (no such program, one that could not be started, a page that has
  // no programs), with the status this program then ends with, on every
  // front end.
  virtual int hand_over(const std::string& name) = 0;

 protected:
  TextScreen screen_;
};
