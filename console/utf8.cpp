/*
 * Decodes UTF-8 one byte at a time and encodes characters back into it. feed hands a first byte to
 * begin, which stores its payload bits, the count of bytes still due and the range allowed for the
 * next; later bytes are checked against that range and shifted in. finish must follow the last
 * byte, or a character cut off at the end goes unreported.
 */
#include "console/utf8.hpp"

namespace {

constexpr unsigned char lowest_continuation = 0x80;
constexpr unsigned char highest_continuation = 0xBF;

}  // namespace

Utf8Step Utf8Decoder::feed(unsigned char byte) {
  if (needed_ == 0) return begin(byte);
  if (byte < lowest_ || byte > highest_) {
    // The byte starts afresh: E2 then 41 gives cut_short together with the letter A.
    needed_ = 0;
    Utf8Step step = begin(byte);
    step.cut_short = true;
    return step;
  }
  // A range narrowed by begin holds for the second byte only.
  lowest_ = lowest_continuation;
  highest_ = highest_continuation;
  // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
  value_ = (value_ << 6) | (byte & 0x3Fu);
  if (--needed_ > 0) return {};
  return {.cut_short = false, .character = value_};
}

Utf8Step Utf8Decoder::begin(unsigned char byte) {
  lowest_ = lowest_continuation;
  highest_ = highest_continuation;
  if (byte < 0x80) return {.cut_short = false, .character = byte};
  if (byte >= 0xC2 && byte <= 0xDF) {
    value_ = byte & 0x1Fu;
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    value_ = byte & 0x0Fu;
    needed_ = 2;
    if (byte == 0xE0) lowest_ = 0xA0;   // below: an overlong form
    if (byte == 0xED) highest_ = 0x9F;  // above: a surrogate
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    value_ = byte & 0x07u;
    needed_ = 3;
    if (byte == 0xF0) lowest_ = 0x90;   // below: an overlong form
    if (byte == 0xF4) highest_ = 0x8F;  // above: past U+10FFFF
  } else {
    // A stray continuation byte, C0 or C1 (which could begin only overlong forms), or F5 and up.
    return {.cut_short = false, .character = replacement_character};
  }
  return {};
}

bool Utf8Decoder::finish() {
  const bool cut_short = needed_ > 0;
  needed_ = 0;
  return cut_short;
}

std::u32string utf8_characters(std::string_view text) {
  Utf8Decoder decoder;
  std::u32string characters;
  for (const char byte : text) {
    const Utf8Step step = decoder.feed(static_cast<unsigned char>(byte));
    if (step.cut_short) characters += replacement_character;
    if (step.character) characters += *step.character;
  }
  if (decoder.finish()) characters += replacement_character;
  return characters;
}

void append_utf8(std::string& out, char32_t ch) {
  const auto byte = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
    // For example, U+00E9 becomes C3 A9.
    byte(0xC0 | (ch >> 6));
    byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    byte(0xE0 | (ch >> 12));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  } else {
    byte(0xF0 | (ch >> 18));
    byte(0x80 | ((ch >> 12) & 0x3F));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  }
}
