#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_core.hpp"
#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"
#include "picture/picture_presenter.hpp"
#include "picture/renderer.hpp"
#include "web/canvas_picture.hpp"
#include "web/screen_reading.hpp"

// The Console in a web page: the 40 x 25 screen as the PC's 360 x 400
// picture on the page's canvas, drawn by the window's renderer with the
// glyphs built in, and the page's keys and sound. Every wait of the game
// (a poll's rest, a sound, a pause, the frames rule's hold) is one wait of
// the page, which a key or its time ends; the program is suspended through
// Asyncify meanwhile, so the page stays alive and nothing else runs.
//
// The canvas is drawn at the page's device pixels by the window's sharp
// rule, and each frame goes to the page as text too, for a screen reader.
// Only the cells that changed are sent to the canvas, and nothing while the
// screen stands still but the cursor's blink, which stops in a hidden tab.
// A page has no program to hand over to: the hand-over keeps the last
// screen, says under it that the game has ended, and returns at the next
// key, so that the caller starts a new run.
class WebConsole final : public ConsoleCore {
 public:
  WebConsole();

 private:
  using Clock = std::chrono::steady_clock;

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  bool play_sound(double hz, double seconds) override;
  void give_back() override;
  int start_program(const std::string& name) override;

  // The frame's rows as text, and what a screen reader is told of it.
  void tell_screen(const FrameUpdate& update);
  // A sound of hz for seconds through the page's speaker, waited out by the clock.
  void sound(double hz, double seconds);

  PicturePresenter drawing_;
  CanvasPicture canvas_;
  ScreenNarrator narrator_;
  // The rows last given to the page as text.
  std::array<std::string, screen_rows> told_rows_;
};
