#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scripted_console.hpp"

// The screen as it stood at one moment: text and colours of every row.
struct Picture {
  std::vector<std::string> text, fg, bg;          // index 1 to 25 is the row
  std::string screen_text, screen_fg, screen_bg;  // the whole-screen dumps
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = false;
  Key key;  // the key read at that moment, if any

  std::string text_at(int row, int from, int to) const {
    return text[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(from - 1),
                                                      static_cast<std::size_t>(to - from + 1));
  }
};

// A scripted console that also keeps what the player saw: the screen each
// time a key was read (the program was waiting), and each frame the screen
// held because a changed cell was about to change again, taken at every
// wait as a console shows them.
class WatchingConsole : public ScriptedConsole {
 public:
  Key read_key() override {
    take_frames();
    Key key = ScriptedConsole::read_key();
    if (!key.empty()) {
      keys_read.push_back(picture());
      keys_read.back().key = key;
      if (on_key) on_key();
    }
    return key;
  }

  void beep() override {
    take_frames();
    ScriptedConsole::beep();
  }
  void tone(int hz, int ticks) override {
    take_frames();
    ScriptedConsole::tone(hz, ticks);
  }
  void pause(int milliseconds) override {
    take_frames();
    ScriptedConsole::pause(milliseconds);
  }
  int hand_over(const std::string& name) override {
    take_frames();
    return ScriptedConsole::hand_over(name);
  }

  Picture picture() const { return picture_of(screen_.frame()); }

  static Picture picture_of(const ScreenFrame& frame) {
    static constexpr const char* hex = "0123456789ABCDEF";
    Picture p;
    p.text.resize(26);
    p.fg.resize(26);
    p.bg.resize(26);
    for (int row = 1; row <= 25; ++row) {
      const auto r = static_cast<std::size_t>(row);
      for (const Cell& cell : frame.cells[r - 1]) {
        p.text[r] += static_cast<char>(cell.ch);
        p.fg[r] += hex[cell.fg & 15];
        p.bg[r] += hex[cell.bg & 15];
      }
    }
    p.screen_text = screen_text(frame.cells);
    p.screen_fg = screen_fg(frame.cells);
    p.screen_bg = screen_bg(frame.cells);
    p.cursor_row = frame.cursor_row;
    p.cursor_column = frame.cursor_column;
    p.cursor_visible = frame.cursor_visible;
    return p;
  }

  std::vector<Picture> keys_read;
  std::function<void()> on_key;  // called as each key is read
  std::vector<Picture> frames;

 private:
  void take_frames() {
    for (const ScreenFrame& frame : screen_.take_held_frames()) frames.push_back(picture_of(frame));
    screen_.mark_shown();
  }
};

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
