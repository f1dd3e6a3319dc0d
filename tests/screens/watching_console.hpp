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
// asked to show because a changed cell was about to change again.
class WatchingConsole : public ScriptedConsole, private FrameClient {
 public:
  WatchingConsole() { screen_.set_frame_client(this); }

  Key read_key() override {
    Key key = ScriptedConsole::read_key();
    if (!key.empty()) {
      keys_read.push_back(picture());
      keys_read.back().key = key;
      if (on_key) on_key();
    }
    return key;
  }

  Picture picture() const {
    Picture p;
    p.text.resize(26);
    p.fg.resize(26);
    p.bg.resize(26);
    for (int row = 1; row <= 25; ++row) {
      const auto r = static_cast<std::size_t>(row);
      p.text[r] = row_text(row);
      p.fg[r] = row_fg(row);
      p.bg[r] = row_bg(row);
    }
    p.screen_text = screen_text();
    p.screen_fg = screen_fg();
    p.screen_bg = screen_bg();
    p.cursor_row = screen().cursor_row();
    p.cursor_column = screen().cursor_column();
    p.cursor_visible = screen().cursor_visible();
    return p;
  }

  std::vector<Picture> keys_read;
  std::function<void()> on_key;  // called as each key is read
  std::vector<Picture> frames;

 private:
  void show_frame() override {
    frames.push_back(picture());
    screen_.mark_shown();
  }
};

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
