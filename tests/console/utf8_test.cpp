// Typed text into characters: every well-formed character whole, and every
// broken one a single U+FFFD that never swallows what comes after it.
#include "console/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr char32_t bad = replacement_character;

TEST(Utf8, EachByteSequenceGivesItsCharacters) {
  const struct {
    const char* what;
    std::string bytes;
    std::u32string characters;
  } cases[] = {
      {"nothing", "", U""},
      {"ASCII", "a~\x7F", U"a~\x7F"},
      {"NUL is a character", std::string(1, '\0'), std::u32string(1, U'\0')},
      // The edges of each length.
      {"two bytes, lowest", "\xC2\x80", U"\u0080"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"two bytes, highest", "\xDF\xBF", U"\u07FF"},
      {"three bytes, lowest", "\xE0\xA0\x80", U"\u0800"},
      {"the small filled square", "\xE2\x96\xA0", U"\u25A0"},
      {"last before the surrogates", "\xED\x9F\xBF", U"\uD7FF"},
      {"first after the surrogates", "\xEE\x80\x80", U"\uE000"},
      {"three bytes, highest", "\xEF\xBF\xBF", U"\uFFFF"},
      {"four bytes, lowest", "\xF0\x90\x80\x80", U"\U00010000"},
      {"four bytes, highest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"between ASCII", "a\xC3\xA9z", U"a\u00E9z"},
      // Overlong forms: each byte that cannot go on is one U+FFFD.
      {"overlong NUL", "\xC0\x80", {bad, bad}},
      {"overlong DEL", "\xC1\xBF", {bad, bad}},
      {"overlong in three bytes", "\xE0\x80\x80", {bad, bad, bad}},
      {"overlong U+07FF", "\xE0\x9F\xBF", {bad, bad, bad}},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", {bad, bad, bad, bad}},
      // Surrogates are not characters.
      {"first surrogate", "\xED\xA0\x80", {bad, bad, bad}},
      {"last surrogate", "\xED\xBF\xBF", {bad, bad, bad}},
      // Nothing above U+10FFFF.
      {"U+110000", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
      {"lead F5", "\xF5\x80\x80\x80", {bad, bad, bad, bad}},
      {"lead F7", "\xF7\xBF\xBF\xBF", {bad, bad, bad, bad}},
      {"lead F8 and FF", "\xF8\xFF", {bad, bad}},
      // Stray continuation bytes.
      {"a lone continuation", "\x80", {bad}},
      {"continuations after a whole character", "\xC3\xA9\xA9\xBF", {U'\u00E9', bad, bad}},
      // Cut short, by the end or by a byte that starts afresh.
      {"cut short by the end, two", "\xC3", {bad}},
      {"cut short by the end, three", "\xE2\x96", {bad}},
      {"cut short by the end, four", "\xF0\x9F\x98", {bad}},
      {"cut short by ASCII", "\xE2\x96z", {bad, U'z'}},
      {"cut short by a new character", "\xC3\xC3\xA9", {bad, U'\u00E9'}},
      {"cut short by an Esc", "\xF0\x9F\x1B", {bad, U'\x1B'}},
      {"the range after E0 ends with it", "\xE0\xC3\x80", {bad, U'\u00C0'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_characters(c.bytes), c.characters) << c.what;
  }
}

TEST(Utf8, EachCharacterIsWrittenInTheBytesThatReadBackAsIt) {
  const struct {
    char32_t character;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u25A0', "\xE2\x96\xA0"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_utf8(out, c.character);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<unsigned long>(c.character);
    EXPECT_EQ(utf8_characters(c.bytes), std::u32string(1, c.character));
  }
}

TEST(Utf8, AfterACharacterCutShortByTheEndTheNextIsReadWhole) {
  // The terminal settles its input at every pause, and its decoder lives on.
  Utf8Decoder decoder;
  EXPECT_EQ(decoder.feed(0xE0).character, std::nullopt);
  EXPECT_TRUE(decoder.finish());
  EXPECT_FALSE(decoder.finish());
  EXPECT_EQ(decoder.feed(0xC3).character, std::nullopt);
  // 80 is below what may follow E0; that narrower range has gone with it.
  const Utf8Step step = decoder.feed(0x80);
  EXPECT_FALSE(step.cut_short);
  EXPECT_EQ(step.character, U'\u00C0');
}

}  // namespace
