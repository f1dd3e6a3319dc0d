// Any bytes in: every key out is one character other than 0, or character 0
// followed by exactly one scan code; no crash, no hang, and nothing held back
// once the input has ended; a terminal's answer is never a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/utf8.hpp"
#include "terminal/key_decoder.hpp"

namespace {

void check(const Key& key) {
  const bool ordinary = key.size() == 1 && key[0] != '\0';
  const bool extended = key.size() == 2 && key[0] == '\0';
  if (!ordinary && !extended) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t keys = 0;
  for (const Key& key : decode_bytes(bytes)) {
    check(key);
    ++keys;
  }
  if (keys > size + 1) std::abort();
  // A terminal's answer ahead of the bytes changes none of their keys.
  const std::string answered = "\x1bP1$r2 q\x1b\\" + std::string(bytes);
  if (decode_bytes(answered) != decode_bytes(bytes)) std::abort();

  // The same bytes as the terminal delivers them: in bursts, with the keys
  // taken between bursts and the end of each burst settled.
  KeyDecoder decoder;
  for (std::size_t i = 0; i < size; ++i) {
    decoder.feed_byte(data[i]);
    if (data[i] % 7 == 0) decoder.finish();
    while (decoder.has_key()) check(decoder.take_key());
    // A terminal's report is short, whatever came in.
    const auto report = decoder.take_setting_report();
    if (report && report->size() > 64) std::abort();
  }
  decoder.finish();
  while (decoder.has_key()) check(decoder.take_key());
  if (decoder.inside_sequence()) std::abort();

  // UTF-8 by the strict rule: no surrogate and nothing above U+10FFFF comes
  // out, and bytes read without a broken character are written back as they were.
  const std::u32string characters = utf8_characters(bytes);
  if (characters.size() > size) std::abort();
  std::string written;
  bool broken = false;
  for (const char32_t ch : characters) {
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) std::abort();
    broken = broken || ch == replacement_character;
    append_utf8(written, ch);
  }
  if (!broken && written != bytes) std::abort();

  // Whole characters, as UTF-8 already assembled them.
  KeyDecoder sorted;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const int value = data[i] << 8 | data[i + 1];
    sorted.feed_char(static_cast<char32_t>(value));
    if (value % 5 == 0) sorted.finish();
    while (sorted.has_key()) check(sorted.take_key());
  }
  sorted.finish();
  while (sorted.has_key()) check(sorted.take_key());
  return 0;
}
