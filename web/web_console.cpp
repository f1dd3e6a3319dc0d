#include "web/web_console.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "picture/glyph_rows.hpp"
#include "sound/speaker.hpp"
#include "web/glyph_table.hpp"
#include "web/screen_reading.hpp"

namespace {

int milliseconds_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

// The page's side (web/page/page.js). Only page_wait suspends the program.
EM_JS(void, page_paint,
      (const std::uint8_t* pixels, int canvas_width, int x, int y, int width, int height),
      { Module.vt.paint(pixels, canvas_width, x, y, width, height); });
EM_JS(int, page_view, (int* size), { return Module.vt.view(size) ? 1 : 0; });
EM_JS(void, page_fill, (int x, int y, int width, int height, int rgba),
      { Module.vt.fill(x, y, width, height, rgba); });
EM_JS(void, page_canvas_size, (int width, int height), { Module.vt.size(width, height); });
EM_JS(void, page_screen, (const char* rows, const char* words), { Module.vt.screen(rows, words); });
EM_JS(int, page_take_key, (char* out), { return Module.vt.take_key(out); });
EM_JS(int, page_hidden, (), { return Module.vt.hidden() ? 1 : 0; });
EM_JS(void, page_sound, (double hz, double seconds, double level, double fade),
      { Module.vt.sound(hz, seconds, level, fade); });
EM_JS(void, page_ended, (int on), { Module.vt.ended(on != 0); });
EM_ASYNC_JS(int, page_wait, (int milliseconds, int keys_end_it),
            { return (await Module.vt.wait(milliseconds, keys_end_it != 0)) ? 1 : 0; });

WebConsole::WebConsole() : drawing_(unpack_glyph_rows(vga_glyph_rows(), cell_width, cell_height)) {
  // The page mutes its own speaker (its switch, ?mute), and has no bell.
  decide_sound(false, true);
}

bool WebConsole::ready_to_draw(bool /*may_wait*/) { return true; }

void WebConsole::show(const FrameUpdate& update) {
  // In a hidden tab the cursor stands lit and still.
  drawing_.present(update, Clock::now(), page_hidden() != 0);
  // The canvas follows the page's size in device pixels: made anew, black
  // on both sides, and drawn whole again.
  std::array<int, 2> size{};
  if (page_view(size.data()) != 0) {
    canvas_.set_size(size[0], size[1]);
    page_canvas_size(canvas_.width(), canvas_.height());
    drawing_.change_all();
  }
  if (update.change.any_cell() || update.change.whole) tell_screen(update);
  if (!drawing_.any_changed()) return;
  for (const CanvasArea& area : canvas_.copy(drawing_.picture(), drawing_.take_changed())) {
    if (area.filled) {
      page_fill(area.x, area.y, area.width, area.height, static_cast<int>(area.color));
    } else {
      page_paint(canvas_.rgba(), canvas_.width(), area.x, area.y, area.width, area.height);
    }
  }
}

void WebConsole::tell_screen(const FrameUpdate& update) {
  // Only the rows the frame changed are read again: the title's border
  // steps many times a second over two rows.
  bool rows_changed = false;
  for (int row = 1; row <= screen_rows; ++row) {
    if (!update.change.whole && update.change.cells[static_cast<std::size_t>(row - 1)] == 0) {
      continue;
    }
    std::string text = spoken_row(update.next, row);
    std::string& told = told_rows_[static_cast<std::size_t>(row - 1)];
    if (text != told) {
      told = std::move(text);
      rows_changed = true;
    }
  }
  const std::string words = narrator_.announce(update.next);
  // The border's rows read as nothing: the page hears only of a frame that
  // changes what is read.
  if (!rows_changed && words.empty()) return;
  std::string rows;
  for (std::size_t row = 0; row < told_rows_.size(); ++row) {
    if (row > 0) rows += '\n';
    rows += told_rows_[row];
  }
  page_screen(rows.c_str(), words.c_str());
}

bool WebConsole::take_input() {
  std::array<char, 2> bytes{};
  for (;;) {
    const int length = page_take_key(bytes.data());
    if (length <= 0) return false;
    queue_key(Key(bytes.data(), static_cast<std::size_t>(length)));
  }
}

bool WebConsole::wait_for_input(int milliseconds) {
  // The wait ends for a key, for the tab shown or hidden, or for the
  // cursor's next blink, which the poll after it draws.
  int wait = milliseconds;
  const int blink = page_hidden() != 0 ? -1 : drawing_.until_blink(Clock::now());
  if (blink >= 0) wait = wait < 0 ? std::max(blink, 1) : std::min(wait, std::max(blink, 1));
  return page_wait(wait, 1) != 0;
}

void WebConsole::rest(int milliseconds) {
  // Keys typed meanwhile stay waiting in the page.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    page_wait(std::max(1, milliseconds_between(now, end)), 0);
  }
}

void WebConsole::sound(double hz, double seconds) {
  page_sound(hz, seconds, static_cast<double>(square_wave_level) / 32768.0,
             square_wave_fade_seconds);
  rest(static_cast<int>(seconds * 1000.0 + 0.5));
}

bool WebConsole::play_sound(double hz, double seconds) {
  // The page's speaker, which the page's own switch mutes.
  sound(hz, seconds);
  return true;
}

void WebConsole::give_back() {}

int WebConsole::start_program(const std::string& /*name*/) {
  // The last screen stays; a key typed before the line appeared does not
  // count, so that a game is never restarted by the key that quit it.
  page_ended(1);
  flush_keys();
  wait_for_key();
  page_ended(0);
  return 0;
}
