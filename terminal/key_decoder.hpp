#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_keys.hpp"
#include "console/utf8.hpp"

// Turns what a terminal sends into PC keys, one key per keystroke: every key
// out is one character, or character 0 and one scan code. It is fed the raw
// bytes the terminal sends (or characters already assembled from them), and
// knows the sequences of every terminal's keys: both cursor-key modes, the
// VT220 and Linux console function keys, the keypad. After an Esc the decoder does not wait:
// the caller says finish() when no further input is waiting, and a pending Esc
// is then the Esc key. It holds a bounded state, whatever the input.
//
// A device control string (ESC P ... ESC \), an operating system command
// (ESC ] ... BEL) and a device attributes report (CSI ? ... c) are no
// keystrokes but a terminal's answers to questions: each is swallowed whole,
// never a key, and a report of a setting (the answer to DECRQSS), of a mode
// (DECRPM, CSI ? ... $ y) or of the cursor's colour (OSC 12) is kept for
// whoever asked.
// A terminal's answer about one of its private modes: the mode, and 1 set,
// 2 reset, 0 not known, 3 or 4 set or reset for good.
struct ModeReport {
  int mode = 0;
  int setting = 0;
  bool operator==(const ModeReport&) const = default;
};

class KeyDecoder {
 public:
  // A character, assembled from the terminal's bytes.
  void feed_char(char32_t ch);
  // One byte of raw terminal input; UTF-8 is assembled into characters.
  void feed_byte(unsigned char byte);
  // No more input is waiting: settles a pending Esc or a cut-off sequence.
  void finish();
  // Past the introducer of an escape sequence: the rest may still be on its way.
  bool inside_sequence() const {
    return state_ == State::csi || state_ == State::ss3 || state_ == State::linux_function ||
           state_ == State::control_string || state_ == State::control_string_escape;
  }

  bool has_key() const { return !keys_.empty(); }
  // The oldest decoded key, or "" when there is none.
  Key take_key();

  // The latest report of a setting that the terminal sent ("ESC P 1 $ r 2 SP q
  // ESC \"): the control that sets it as it stands ("2 q"), or "" when the
  // terminal said it does not know the setting. Taken once.
  std::optional<std::string> take_setting_report();
  // The latest report of the cursor's colour ("rgb:ffff/ffff/ffff"). Taken once.
  std::optional<std::string> take_color_report();
  // The latest report of a private mode. Taken once.
  std::optional<ModeReport> take_mode_report();
  // Whether a device attributes report came since the last look: the
  // terminal has answered every question asked before it.
  bool take_device_attributes();

 private:
  enum class State {
    ground,
    escape,
    csi,
    ss3,
    linux_function,
    control_string,
    control_string_escape
  };

  void emit(const Key& key);
  void emit_character(char32_t ch);
  void escape_char(char32_t ch);
  void csi_char(char32_t ch);
  void ss3_char(char32_t ch);
  void end_sequence_unrecognised();
  void control_string_char(char32_t ch);
  void end_control_string();
  // The input paused or a function key came inside a control string.
  void abandon_control_string();

  State state_ = State::ground;
  std::string params_;  // parameter and intermediate bytes of a sequence
  bool params_overflow_ = false;
  Utf8Decoder utf8_;  // raw bytes into characters
  std::deque<Key> keys_;
  std::string control_string_;  // the body of a device control string, bounded
  bool control_string_overflow_ = false;
  bool operating_system_command_ = false;  // the string began ESC ]
  std::optional<std::string> setting_report_;
  std::optional<std::string> color_report_;
  std::optional<ModeReport> mode_report_;
  bool device_attributes_seen_ = false;
};

// The cursor style (the DECSCUSR number, 0 to 6) in a setting report such
// as "2 q"; nullopt when the report is of something else or none.
std::optional<int> cursor_style_in(std::string_view setting);

// Every key in bytes, as if they were typed and then nothing more.
std::vector<Key> decode_bytes(std::string_view bytes);
