#include "web/web_console.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "picture/glyph_rows.hpp"
#include "sound/speaker.hpp"
#include "web/glyph_table.hpp"

namespace {

// The cursor is lit this long, then dark as long.
constexpr int blink_ms = 250;

int milliseconds_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

// The page's side (web/page/page.js). Only page_wait suspends the program.
EM_JS(void, page_paint, (const std::uint8_t* pixels, int x, int y, int width, int height),
      { Module.vt.paint(pixels, x, y, width, height); });
EM_JS(int, page_take_key, (char* out), { return Module.vt.take_key(out); });
EM_JS(int, page_hidden, (), { return Module.vt.hidden() ? 1 : 0; });
EM_JS(void, page_sound, (double hz, double seconds, double level, double fade),
      { Module.vt.sound(hz, seconds, level, fade); });
EM_JS(void, page_ended, (int on), { Module.vt.ended(on != 0); });
EM_ASYNC_JS(int, page_wait, (int milliseconds, int keys_end_it),
            { return (await Module.vt.wait(milliseconds, keys_end_it != 0)) ? 1 : 0; });

WebConsole::WebConsole()
    : font_(unpack_glyph_rows(vga_glyph_rows(), cell_width, cell_height)),
      picture_(blank_picture()),
      canvas_pixels_(static_cast<std::size_t>(picture_width) * picture_height * 4, 0xFF),
      blink_start_(Clock::now()) {}

bool WebConsole::ready_to_draw(bool /*may_wait*/) { return true; }

void WebConsole::draw_cell(int row, int col, const Cell& /*cell*/) {
  render(row, col, false);
  // The lit cursor's cell drawn afresh is no longer lit.
  if (lit_at_.visible && lit_at_.row == row && lit_at_.column == col) lit_at_ = {};
}

void WebConsole::render(int row, int col, bool lit) {
  render_cell(picture_, font_, row, col, screen_.cell(row, col), lit);
  dirty_first_col_ = std::min(dirty_first_col_, col);
  dirty_last_col_ = std::max(dirty_last_col_, col);
  dirty_first_row_ = std::min(dirty_first_row_, row);
  dirty_last_row_ = std::max(dirty_last_row_, row);
}

void WebConsole::show_drawn(const CursorSpot& cursor, bool /*changed*/) {
  const Clock::time_point now = Clock::now();
  if (cursor != cursor_) {
    // The blink starts afresh where the cursor arrives, so it is seen at once.
    cursor_ = cursor;
    blink_start_ = now;
  }
  // The cursor is drawn over the cells: where it was lit, the cell comes back.
  const CursorSpot lit = cursor.visible && cursor_lit(now) ? cursor : CursorSpot{};
  if (lit != lit_at_) {
    if (lit_at_.visible) render(lit_at_.row, lit_at_.column, false);
    if (lit.visible) render(lit.row, lit.column, true);
    lit_at_ = lit;
  }
  send_picture();
}

void WebConsole::send_picture() {
  if (dirty_first_col_ > dirty_last_col_) return;
  const int x = (dirty_first_col_ - 1) * cell_width;
  const int y = (dirty_first_row_ - 1) * cell_height;
  const int width = (dirty_last_col_ - dirty_first_col_ + 1) * cell_width;
  const int height = (dirty_last_row_ - dirty_first_row_ + 1) * cell_height;
  // 0xFFRRGGBB to the canvas's R, G, B, A, for the rectangle only.
  for (int py = y; py < y + height; ++py) {
    for (int px = x; px < x + width; ++px) {
      const std::uint32_t pixel = picture_.at(px, py);
      const auto out =
          (static_cast<std::size_t>(py) * picture_width + static_cast<std::size_t>(px)) * 4;
      canvas_pixels_[out] = static_cast<std::uint8_t>(pixel >> 16);
      canvas_pixels_[out + 1] = static_cast<std::uint8_t>(pixel >> 8);
      canvas_pixels_[out + 2] = static_cast<std::uint8_t>(pixel);
    }
  }
  page_paint(canvas_pixels_.data(), x, y, width, height);
  dirty_first_col_ = screen_columns + 1;
  dirty_last_col_ = 0;
  dirty_first_row_ = screen_rows + 1;
  dirty_last_row_ = 0;
}

bool WebConsole::cursor_lit(Clock::time_point now) const {
  if (page_hidden() != 0) return true;
  return milliseconds_between(blink_start_, now) / blink_ms % 2 == 0;
}

int WebConsole::until_blink(Clock::time_point now) const {
  if (!cursor_.visible || page_hidden() != 0) return -1;
  return blink_ms - milliseconds_between(blink_start_, now) % blink_ms;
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
  const int blink = until_blink(Clock::now());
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

void WebConsole::play_beep() { sound(beep_hz, beep_seconds); }

void WebConsole::play_tone(int hz, double seconds) { sound(hz, seconds); }

void WebConsole::give_back() {}

void WebConsole::start_program(const std::string& /*name*/) {
  // The last screen stays; a key typed before the line appeared does not
  // count, so that a game is never restarted by the key that quit it.
  page_ended(1);
  flush_keys();
  wait_for_key();
  page_ended(0);
}
