// The browser edition's program: the game, run after run, in the page. Its
// exports are pure, so that the page may call them at any moment, while the
// game waits too.
#include <emscripten/emscripten.h>

#include <cstring>

#include "app/main_flow.hpp"
#include "picture/renderer.hpp"
#include "web/key_table.hpp"
#include "web/page_contract.hpp"
#include "web/web_console.hpp"

namespace {

using namespace page_contract;

static_assert(page_contract::picture_width == ::picture_width &&
              page_contract::picture_height == ::picture_height);
static_assert(key_length_mask >= 2 && (key_length_mask & (taken_bit | full_screen_bit)) == 0);
static_assert(code_at >= name_at + text_room && key_at >= code_at + text_room &&
              view_at >= key_at + 2 && view_at + 4 * 4 <= scratch_size);

}  // namespace

extern "C" {

// A keydown event through the key table: the key's bytes go to out (two at
// most), and the answer is their number with taken_bit when the page takes
// the event from the browser, full_screen_bit for Alt+Enter and
// page_controls_bit for the key that leads to the page's own controls.
EMSCRIPTEN_KEEPALIVE int vt_key_of_event(const char* name, const char* code, unsigned character,
                                         int modifiers, char* out) {
  KeyEvent event;
  event.character = character;
  event.name = name;
  event.code = code;
  event.shift = (modifiers & shift_bit) != 0;
  event.ctrl = (modifiers & ctrl_bit) != 0;
  event.alt = (modifiers & alt_bit) != 0;
  event.alt_graph = (modifiers & alt_graph_bit) != 0;
  event.meta = (modifiers & meta_bit) != 0;
  const PageKey key = key_of_event(event);
  int answer = 0;
  if (key.kind == PageKey::Kind::key && key.key.size() <= 2) {
    std::memcpy(out, key.key.data(), key.key.size());
    answer = static_cast<int>(key.key.size());
  }
  if (key.taken) answer |= taken_bit;
  if (key.kind == PageKey::Kind::full_screen) answer |= full_screen_bit;
  if (key.kind == PageKey::Kind::page_controls) answer |= page_controls_bit;
  return answer;
}

// Where the picture goes on a page area of width x height device pixels:
// x, y, width and height into out.
EMSCRIPTEN_KEEPALIVE void vt_fit_picture(int width, int height, int* out) {
  const PixelRect view = fit_picture(width, height);
  out[0] = view.x;
  out[1] = view.y;
  out[2] = view.width;
  out[3] = view.height;
}

}  // extern "C"

int main() {
  WebConsole con;
  // A page has no program to hand over to: after the hand-over a key
  // starts the next run at the title.
  for (;;) run_program(con);
}
