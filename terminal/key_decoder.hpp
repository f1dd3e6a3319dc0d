#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_keys.hpp"
#include "console/utf8.hpp"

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
  Utf8Decoder utf8_;  // raw bytes into characters
  std::deque<Key> keys_;
};

// Every key in bytes, as if they were typed and then nothing more.
std::vector<Key> decode_bytes(std::string_view bytes);
