#pragma once

// What crosses between the program and its page (web/page/page.js), written
// here once: the build writes every constant below into the page's script
// as page_contract.NAME, so that the two sides cannot disagree. Each is a
// plain `constexpr int NAME = VALUE;` on a line of its own for that reason.
namespace page_contract {

// The modifier bits the page sends with a key event.
constexpr int shift_bit = 1;
constexpr int ctrl_bit = 2;
constexpr int alt_bit = 4;
constexpr int alt_graph_bit = 8;
constexpr int meta_bit = 16;

// The answer to a key event: the key's length in its low bits, then what
// the page does with the event.
constexpr int key_length_mask = 3;
constexpr int taken_bit = 4;
constexpr int full_screen_bit = 8;
constexpr int page_controls_bit = 16;

// The page's scratch memory in the program: a key event's name and code
// (each NUL-terminated in text_room bytes), the key's bytes, and where the
// picture goes.
constexpr int scratch_size = 256;
constexpr int name_at = 0;
constexpr int code_at = 32;
constexpr int text_room = 32;
constexpr int key_at = 64;
constexpr int view_at = 128;

// The picture's own size, in texels.
constexpr int picture_width = 360;
constexpr int picture_height = 400;

}  // namespace page_contract
