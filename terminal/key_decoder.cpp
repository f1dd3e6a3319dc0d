#include "terminal/key_decoder.hpp"

#include <array>
#include <charconv>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace {

constexpr char32_t esc = 27;
// More is dropped: no real sequence has as many parameter bytes.
constexpr std::size_t max_params = 16;
// Keys decoded but not yet taken; the caller takes them after every feed.
constexpr std::size_t max_keys = 16;
// A device control string longer than this is no report the game asked for;
// the rest of it is dropped unread.
constexpr std::size_t max_control_string = 64;
// The 8-bit string terminator, and the controls that cancel a string.
constexpr char32_t string_terminator = 0x9C;
constexpr char32_t cancel = 0x18;
constexpr char32_t bell = 0x07;
constexpr char32_t substitute = 0x1A;

Key plain(char ch) { return Key(1, ch); }

// "?5;2$", the parameters of a report of a private mode, as a report.
std::optional<ModeReport> mode_report_in(std::string_view params) {
  if (params.size() < 5 || params.front() != '?' || params.back() != '$') return std::nullopt;
  const std::string_view numbers = params.substr(1, params.size() - 2);
  const std::size_t semicolon = numbers.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  ModeReport report;
  const char* first = numbers.data();
  const char* middle = first + semicolon;
  const char* last = first + numbers.size();
  const auto mode = std::from_chars(first, middle, report.mode);
  const auto setting = std::from_chars(middle + 1, last, report.setting);
  if (mode.ptr != middle || setting.ptr != last || mode.ec != std::errc{} ||
      setting.ec != std::errc{}) {
    return std::nullopt;
  }
  return report;
}

// The key of "CSI n ~", the VT220 style of the editing and function keys.
Key tilde_key(const std::string& params) {
  int n = 0;
  for (const char ch : params) {
    if (ch < '0' || ch > '9' || n > 99) return extended_key(scan::unrecognised);
    n = n * 10 + (ch - '0');
  }
  switch (n) {
    case 1:
    case 7:
      return extended_key(scan::home);
    case 2:
      return extended_key(scan::insert);
    case 3:
      return extended_key(scan::del);
    case 4:
    case 8:
      return extended_key(scan::end);
    case 5:
      return extended_key(scan::page_up);
    case 6:
      return extended_key(scan::page_down);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(n - 11);
    case 23:
    case 24:
      return function_key(n - 12);
    default:
      return extended_key(scan::unrecognised);
  }
}

// The key of a final letter shared by "CSI x" and "SS3 x": cursor keys,
// Home, End and F1-F4. Modified forms ("CSI 1;5A") have no PC code here.
Key letter_key(char32_t final_char) {
  switch (final_char) {
    case 'A':
      return extended_key(scan::up);
    case 'B':
      return extended_key(scan::down);
    case 'C':
      return extended_key(scan::right);
    case 'D':
      return extended_key(scan::left);
    case 'H':
      return extended_key(scan::home);
    case 'F':
      return extended_key(scan::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(static_cast<int>(final_char - 'P') + 1);
    default:
      return extended_key(scan::unrecognised);
  }
}

// The application keypad ("SS3 p" is keypad 0, "SS3 M" keypad Enter).
Key keypad_key(char32_t final_char) {
  if (final_char >= 'p' && final_char <= 'y') {
    return plain(static_cast<char>('0' + (final_char - 'p')));
  }
  switch (final_char) {
    case 'M':
      return plain('\r');
    case 'j':
      return plain('*');
    case 'k':
      return plain('+');
    case 'l':
      return plain(',');
    case 'm':
      return plain('-');
    case 'n':
      return plain('.');
    case 'o':
      return plain('/');
    case 'X':
      return plain('=');
    default:
      return letter_key(final_char);
  }
}

}  // namespace

void KeyDecoder::emit(const Key& key) {
  if (keys_.size() < max_keys) keys_.push_back(key);
}

Key KeyDecoder::take_key() {
  if (keys_.empty()) return "";
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::emit_character(char32_t ch) {
  if (ch == 8 || ch == 127) return emit(plain('\b'));
  if (ch == 0) return emit(extended_key(scan::ctrl_at));
  // Enter (13), Ctrl-J (10), Tab and the other control characters are the
  // PC's keys as they are.
  if (ch < 0x7F) return emit(plain(static_cast<char>(ch)));
  // The C1 controls are no typed character; elsewhere the PC code, if any.
  const int code = ch < 0xA0 ? -1 : unicode_to_cp437(ch);
  if (code < 0) return emit(extended_key(scan::unrecognised));
  emit(plain(static_cast<char>(code)));
}

void KeyDecoder::feed_char(char32_t ch) {
  switch (state_) {
    case State::ground:
      if (ch == esc) {
        state_ = State::escape;
      } else {
        emit_character(ch);
      }
      return;
    case State::escape:
      return escape_char(ch);
    case State::csi:
      return csi_char(ch);
    case State::ss3:
      return ss3_char(ch);
    case State::control_string:
    case State::control_string_escape:
      return control_string_char(ch);
    case State::linux_function:
      // The Linux console's F1-F5: "CSI [ A" to "CSI [ E".
      state_ = State::ground;
      if (ch >= 'A' && ch <= 'E') return emit(function_key(static_cast<int>(ch - 'A') + 1));
      return emit(extended_key(scan::unrecognised));
  }
}

void KeyDecoder::escape_char(char32_t ch) {
  params_.clear();
  params_overflow_ = false;
  if (ch == '[') {
    state_ = State::csi;
    return;
  }
  if (ch == 'O') {
    state_ = State::ss3;
    return;
  }
  if (ch == 'P' || ch == ']') {
    // A device control string or an operating system command (a colour
    // report), or Alt with the key when nothing follows at once.
    state_ = State::control_string;
    operating_system_command_ = ch == ']';
    control_string_.clear();
    control_string_overflow_ = false;
    return;
  }
  if (ch == esc) {
    // The first Esc stands alone; the second may begin something.
    emit(plain('\x1b'));
    return;
  }
  state_ = State::ground;
  // Esc and a letter or digit at once is the Alt key held with it; Esc and
  // anything else is Alt with a key the PC gives no code for here.
  const char alt = alt_scan_code(ch);
  emit(extended_key(alt != 0 ? alt : scan::unrecognised));
}

void KeyDecoder::csi_char(char32_t ch) {
  if (ch == '[' && params_.empty() && !params_overflow_) {
    state_ = State::linux_function;
    return;
  }
  if (ch >= 0x20 && ch <= 0x3F) {
    if (params_.size() < max_params) {
      params_ += static_cast<char>(ch);
    } else {
      params_overflow_ = true;
    }
    return;
  }
  if (ch >= 0x40 && ch <= 0x7E) {
    state_ = State::ground;
    if (params_overflow_) return emit(extended_key(scan::unrecognised));
    if (ch == '~') return emit(tilde_key(params_));
    if (ch == 'Z' && params_.empty()) return emit(extended_key(scan::shift_tab));
    // The terminal's answer to a device attributes request: no keystroke.
    if (ch == 'c' && !params_.empty() && params_[0] == '?') {
      device_attributes_seen_ = true;
      return;
    }
    // The answer to a request about a mode: no keystroke either.
    if (ch == 'y' && !params_.empty() && params_[0] == '?') {
      if (const std::optional<ModeReport> report = mode_report_in(params_)) {
        mode_report_ = report;
        return;
      }
    }
    if (params_.empty() || params_ == "1") return emit(letter_key(ch));
    return emit(extended_key(scan::unrecognised));
  }
  // Not part of any sequence: the sequence so far is one key, and this
  // character starts afresh.
  end_sequence_unrecognised();
  feed_char(ch);
}

void KeyDecoder::ss3_char(char32_t ch) {
  if (ch >= 0x30 && ch <= 0x3F) {
    // Old terminals put a modifier here ("SS3 5 A"): no PC code for those.
    params_overflow_ = true;
    return;
  }
  if (ch >= 0x40 && ch <= 0x7E) {
    state_ = State::ground;
    emit(params_overflow_ ? extended_key(scan::unrecognised) : keypad_key(ch));
    return;
  }
  end_sequence_unrecognised();
  feed_char(ch);
}

void KeyDecoder::control_string_char(char32_t ch) {
  if (state_ == State::control_string_escape) {
    state_ = State::control_string;
    if (ch == '\\') return end_control_string();
    // An Esc inside the string ends it, unfinished, and begins something new.
    state_ = State::escape;
    return escape_char(ch);
  }
  if (ch == esc) {
    state_ = State::control_string_escape;
    return;
  }
  if (ch == string_terminator || (ch == bell && operating_system_command_)) {
    return end_control_string();
  }
  if (ch == cancel || ch == substitute) {
    state_ = State::ground;
    return;
  }
  if (control_string_.size() < max_control_string && ch >= 0x20 && ch < 0x7F) {
    control_string_ += static_cast<char>(ch);
  } else {
    control_string_overflow_ = true;
  }
}

void KeyDecoder::end_control_string() {
  state_ = State::ground;
  if (control_string_overflow_) return;
  // A report of a setting: "1$r" and the setting, or "0$r" for one the
  // terminal does not know. Terminals of old swapped the two digits, so the
  // setting itself says which it is.
  const std::string_view body = control_string_;
  constexpr std::string_view cursor_color = "12;";
  if (operating_system_command_) {
    if (body.substr(0, cursor_color.size()) == cursor_color) {
      color_report_ = std::string(body.substr(cursor_color.size()));
    }
    return;
  }
  if (body.size() >= 3 && (body[0] == '0' || body[0] == '1') && body.substr(1, 2) == "$r") {
    setting_report_ = std::string(body.substr(3));
  }
}

void KeyDecoder::abandon_control_string() {
  const bool esc_pending = state_ == State::control_string_escape;
  state_ = State::ground;
  // Esc and a capital P with nothing after it: Alt+P. A string cut short
  // is still a terminal's, and no key.
  if (!control_string_.empty() || control_string_overflow_) return;
  emit(extended_key(operating_system_command_ ? scan::unrecognised : alt_scan_code('P')));
  if (esc_pending) emit(plain('\x1b'));
}

std::optional<std::string> KeyDecoder::take_setting_report() {
  std::optional<std::string> report;
  report.swap(setting_report_);
  return report;
}

std::optional<std::string> KeyDecoder::take_color_report() {
  std::optional<std::string> report;
  report.swap(color_report_);
  return report;
}

std::optional<ModeReport> KeyDecoder::take_mode_report() {
  std::optional<ModeReport> report;
  report.swap(mode_report_);
  return report;
}

bool KeyDecoder::take_device_attributes() {
  const bool seen = device_attributes_seen_;
  device_attributes_seen_ = false;
  return seen;
}

std::optional<int> cursor_style_in(std::string_view setting) {
  if (setting.size() < 3 || setting.substr(setting.size() - 2) != " q") return std::nullopt;
  const std::string_view number = setting.substr(0, setting.size() - 2);
  if (number.size() != 1 || number[0] < '0' || number[0] > '6') return std::nullopt;
  return number[0] - '0';
}

void KeyDecoder::end_sequence_unrecognised() {
  state_ = State::ground;
  emit(extended_key(scan::unrecognised));
}

void KeyDecoder::feed_byte(unsigned char byte) {
  // A character cut short is one unknown key, and the byte then counts on its own.
  const Utf8Step step = utf8_.feed(byte);
  if (step.cut_short) feed_char(replacement_character);
  if (step.character) feed_char(*step.character);
}

void KeyDecoder::finish() {
  if (utf8_.finish()) feed_char(replacement_character);
  switch (state_) {
    case State::ground:
      return;
    case State::escape:
      state_ = State::ground;
      return emit(plain('\x1b'));
    case State::ss3:
      // Esc and a capital O with nothing after it: Alt+O.
      state_ = State::ground;
      return emit(extended_key(alt_scan_code('O')));
    case State::csi:
    case State::linux_function:
      return end_sequence_unrecognised();
    case State::control_string:
    case State::control_string_escape:
      return abandon_control_string();
  }
}

std::vector<Key> decode_bytes(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  const auto drain = [&] {
    while (decoder.has_key()) keys.push_back(decoder.take_key());
  };
  for (const char byte : bytes) {
    decoder.feed_byte(static_cast<unsigned char>(byte));
    drain();
  }
  decoder.finish();
  drain();
  return keys;
}
