#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

// Scan codes of the PC keys a terminal can send beyond those the game uses.
namespace scan {
constexpr char f1 = 59;  // F1 to F10 are 59 to 68
constexpr char f11 = static_cast<char>(133);
constexpr char f12 = static_cast<char>(134);
constexpr char shift_tab = 15;
constexpr char ctrl_at = 3;  // Ctrl+2, the PC's way of typing character 0
// A key the PC keyboard has no code for (an unknown escape sequence, Alt with
// a function key or punctuation, a character outside code page 437). Scan
// code 255 is unused on the PC, so no screen accepts it and each answers it
// as any other wrong key.
constexpr char unrecognised = static_cast<char>(255);
}  // namespace scan

// The PC's Alt scan code of a letter or digit (Alt+Q is 16, Alt+1 is 120),
// or 0 for any other character.
char alt_scan_code(char32_t ch);

// Turns what a terminal sends into PC keys, one key per keystroke: every key
// out is one character, or character 0 and one scan code. It is fed either the
// characters and function-key codes the terminal library has already sorted
// out, or raw bytes; an escape sequence the library did not know arrives as
// its characters and is decoded here. After an Esc the decoder does not wait:
// the caller says finish() when no further input is waiting, and a pending Esc
// is then the Esc key. It holds a bounded state, whatever the input.
class KeyDecoder {
 public:
  // A character as the terminal library delivers it.
  void feed_char(char32_t ch);
  // A function-key code of the terminal library (KEY_UP, KEY_F(1), ...).
  void feed_key_code(int code);
  // One byte of raw terminal input; UTF-8 is assembled into characters.
  void feed_byte(unsigned char byte);
  // No more input is waiting: settles a pending Esc or a cut-off sequence.
  void finish();
  // Past the introducer of an escape sequence: the rest may still be on its way.
  bool inside_sequence() const {
    return state_ == State::csi || state_ == State::ss3 || state_ == State::linux_function;
  }

  bool has_key() const { return !keys_.empty(); }
  // The oldest decoded key, or "" when there is none.
  Key take_key();

 private:
  enum class State { ground, escape, csi, ss3, linux_function };

  void emit(const Key& key);
  void emit_character(char32_t ch);
  void escape_char(char32_t ch);
  void csi_char(char32_t ch);
  void ss3_char(char32_t ch);
  void end_sequence_unrecognised();

  State state_ = State::ground;
  std::string params_;  // parameter and intermediate bytes of a sequence
  bool params_overflow_ = false;
  char32_t utf8_value_ = 0;
  int utf8_needed_ = 0;  // continuation bytes still to come
  std::deque<Key> keys_;
};

// Every key in bytes, as if they were typed and then nothing more.
std::vector<Key> decode_bytes(std::string_view bytes);
