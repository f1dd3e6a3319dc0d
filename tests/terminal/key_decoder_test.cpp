// What the terminal sends, and the PC key each keystroke must become.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace {

Key ext(int scan_code) { return extended_key(static_cast<char>(scan_code)); }
Key ch(char c) { return Key(1, c); }
const Key unrecognised = ext(255);

struct ByteCase {
  std::string bytes;
  std::vector<Key> keys;
};

TEST(KeyDecoder, TerminalByteSequencesBecomeOnePcKeyEach) {
  const ByteCase cases[] = {
      // Cursor keys, in both of the terminal's cursor-key modes.
      {"\x1b[A", {ext(72)}},
      {"\x1bOA", {ext(72)}},
      {"\x1b[B", {ext(80)}},
      {"\x1bOB", {ext(80)}},
      {"\x1b[D", {ext(75)}},
      {"\x1b[C", {ext(77)}},
      // Home, End, PgUp, PgDn, Insert, Delete in every common spelling.
      {"\x1b[H", {ext(71)}},
      {"\x1bOH", {ext(71)}},
      {"\x1b[1~", {ext(71)}},
      {"\x1b[7~", {ext(71)}},
      {"\x1b[F", {ext(79)}},
      {"\x1bOF", {ext(79)}},
      {"\x1b[4~", {ext(79)}},
      {"\x1b[8~", {ext(79)}},
      {"\x1b[5~", {ext(73)}},
      {"\x1b[6~", {ext(81)}},
      {"\x1b[2~", {ext(82)}},
      {"\x1b[3~", {ext(83)}},
      // Function keys: F1-F10 are 59-68, F11 and F12 are 133 and 134.
      {"\x1bOP", {ext(59)}},
      {"\x1bOQ", {ext(60)}},
      {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}},
      {"\x1b[15~", {ext(63)}},
      {"\x1b[17~", {ext(64)}},
      {"\x1b[21~", {ext(68)}},
      {"\x1b[23~", {ext(133)}},
      {"\x1b[24~", {ext(134)}},
      {"\x1b[[A", {ext(59)}},
      {"\x1b[[E", {ext(63)}},
      // Enter and keypad Enter, Backspace, Tab, Shift+Tab and the control
      // keys; Ctrl-J (a line feed) is a control key, not Enter.
      {"\r", {ch(13)}},
      {"\x1bOM", {ch(13)}},
      {"\n", {ch(10)}},
      {"\r\n", {ch(13), ch(10)}},
      {"\x7f", {ch(8)}},
      {"\b", {ch(8)}},
      {"\t", {ch(9)}},
      {"\x1b[Z", {ext(15)}},
      {"\x01", {ch(1)}},
      {std::string(1, '\0'), {ext(3)}},
      {"a ~", {ch('a'), ch(' '), ch('~')}},
      // Esc alone, twice, and before a known sequence.
      {"\x1b", {ch(27)}},
      {"\x1b\x1b", {ch(27), ch(27)}},
      {"\x1b\x1b[A", {ch(27), ext(72)}},
      // Alt with a letter or digit is the PC's Alt key, never Esc and the letter.
      {"\x1bq", {ext(16)}},
      {"\x1bQ", {ext(16)}},
      {"\x1bp", {ext(25)}},
      {"\x1b"
       "a",
       {ext(30)}},
      {"\x1bl", {ext(38)}},
      {"\x1bz", {ext(44)}},
      {"\x1bx", {ext(45)}},
      {"\x1bm", {ext(50)}},
      {"\x1b"
       "1",
       {ext(120)}},
      {"\x1b"
       "9",
       {ext(128)}},
      {"\x1b"
       "0",
       {ext(129)}},
      {"\x1bO", {ext(24)}},
      // Anything else after Esc is one key that no screen accepts.
      {"\x1b.", {unrecognised}},
      {"\x1b\r", {unrecognised}},
      {"\x1b[", {unrecognised}},
      {"\x1b[99~", {unrecognised}},
      {"\x1b[1;5A", {unrecognised}},
      {"\x1bO5A", {unrecognised}},
      {"\x1b[200~", {unrecognised}},
      {"\x1b[<0;12;7M", {unrecognised}},
      {"\x1b[?1;2c", {}},  // a terminal's device attributes, no keystroke
      {"\x1b[99~a", {unrecognised, ch('a')}},
      {"\x1b[12\x1b[A", {unrecognised, ext(72)}},
      {"\x1b[12\r", {unrecognised, ch(13)}},
      // Typed characters beyond ASCII: their code page 437 code, if any.
      {"\xc3\xa9", {ch('\x82')}},
      {"\xc3\x84", {ch('\x8e')}},
      {"\xc3\x9f", {ch('\xe1')}},
      {"\xe2\x96\xa0", {ch('\xfe')}},
      {"\xe2\x82\xac", {unrecognised}},
      {"\xc2\x9b", {unrecognised}},
      {"\xff", {unrecognised}},
      {"\xc3", {unrecognised}},
      {"\xc3"
       "A",
       {unrecognised, ch('A')}},
      {"\x1b\xc3\xa9", {unrecognised}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_bytes(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

// A terminal's answers come in the same stream as the keys: a device control
// string is swallowed whole, and the report of a setting kept for its asker.
TEST(KeyDecoder, ATerminalsAnswerIsNoKeyAndAReportOfASettingIsKept) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
    std::optional<std::string> report;
  } cases[] = {
      // The cursor style: steady underline, the default blinking block.
      {"\x1bP1$r4 q\x1b\\", {}, "4 q"},
      {"\x1bP1$r0 q\x1b\\", {}, "0 q"},
      // Old terminals swapped the digits of "known" and "unknown".
      {"\x1bP0$r2 q\x1b\\", {}, "2 q"},
      // A terminal that does not know the setting.
      {"\x1bP0$r\x1b\\", {}, ""},
      // Keys typed around the answer stay keys, in their order.
      {"a\x1bP1$r2 q\x1b\\b", {ch('a'), ch('b')}, "2 q"},
      {"\x1b[A\x1bP1$r1 q\x1b\\\x1b[B", {ext(72), ext(80)}, "1 q"},
      // The 8-bit terminator, as a UTF-8 terminal sends it.
      {"\x1bP1$r3 q\xc2\x9c", {}, "3 q"},
      // Other device control strings are swallowed, and report nothing.
      {"\x1bP>|xterm(390)\x1b\\", {}, std::nullopt},
      {"\x1bP1+r636f\x1b\\x", {ch('x')}, std::nullopt},
      // Cancelled, or cut by a new escape: no report, and no key of it.
      {"\x1bP1$r2 q\x18x", {ch('x')}, std::nullopt},
      {"\x1bP1$r2 q\x1b[A", {ext(72)}, std::nullopt},
      // Cut short at the end of the input: still the terminal's.
      {"\x1bP1$r2 q", {}, std::nullopt},
      {"\x1bP1$r2 q\x1b", {}, std::nullopt},
      // Too long for any report the game asks for.
      {"\x1bP1$r" + std::string(200, '7') + " q\x1b\\z", {ch('z')}, std::nullopt},
      // Esc and P with nothing after it is Alt+P, as Alt+Shift+P sends it.
      {"\x1bP", {ext(25)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const char byte : c.bytes) {
      decoder.feed_byte(static_cast<unsigned char>(byte));
      while (decoder.has_key()) keys.push_back(decoder.take_key());
    }
    decoder.finish();
    while (decoder.has_key()) keys.push_back(decoder.take_key());
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(decoder.take_setting_report(), c.report);
    EXPECT_EQ(decoder.take_setting_report(), std::nullopt) << "taken once";
  }
}

TEST(KeyDecoder, AReportArrivingInPiecesIsWaitedForAndAKeyCodeEndsIt) {
  KeyDecoder decoder;
  for (const char byte : std::string("\x1bP1$r"))
    decoder.feed_byte(static_cast<unsigned char>(byte));
  EXPECT_TRUE(decoder.inside_sequence()) << "the rest may be on its way";
  for (const char byte : std::string("6 q\x1b\\"))
    decoder.feed_byte(static_cast<unsigned char>(byte));
  EXPECT_FALSE(decoder.inside_sequence());
  EXPECT_EQ(decoder.take_setting_report(), "6 q");
  EXPECT_FALSE(decoder.has_key());
  // Alt+Shift+P with nothing after it.
  decoder.feed_char(U'\x1b');
  decoder.feed_char(U'P');
  decoder.finish();
  EXPECT_EQ(decoder.take_key(), ext(25));
  EXPECT_FALSE(decoder.has_key());
}

TEST(KeyDecoder, TheCursorStyleInAReport) {
  const struct {
    std::string setting;
    std::optional<int> style;
  } cases[] = {
      {"0 q", 0},
      {"1 q", 1},
      {"4 q", 4},
      {"6 q", 6},
      {"7 q", std::nullopt},
      {"", std::nullopt},
      {"q", std::nullopt},
      {" q", std::nullopt},
      {"12 q", std::nullopt},
      {"0;1m", std::nullopt},
      {"2q", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cursor_style_in(c.setting), c.style) << c.setting;
}

TEST(KeyDecoder, ALongSequenceIsOneKeyAndTheStateStaysBounded) {
  const std::string digits(10000, '1');
  EXPECT_EQ(decode_bytes("\x1b[" + digits + "~x"), (std::vector<Key>{unrecognised, ch('x')}));
  EXPECT_EQ(decode_bytes("\x1b[" + digits), std::vector<Key>{unrecognised});
}

// The key strings of the terminals' descriptions (terminfo kcuu1, khome,
// kf1, ...), as infocmp shows them: every one is a PC key, so the decoder
// needs no table from the database.
TEST(KeyDecoder, TheKeyStringsOfEveryTerminalsDescription) {
  const Key up = ext(72), down = ext(80), left = ext(75), right = ext(77), home = ext(71),
            end = ext(79), page_up = ext(73), page_down = ext(81), ins = ext(82), del = ext(83);
  const struct {
    const char* terminal;
    std::vector<std::pair<std::string, Key>> keys;
  } terminals[] = {
      {"xterm-256color, xterm-direct, kitty",
       {{"\x1bOA", up},
        {"\x1bOB", down},
        {"\x1bOD", left},
        {"\x1bOC", right},
        {"\x1bOH", home},
        {"\x1bOF", end},
        {"\x1b[5~", page_up},
        {"\x1b[6~", page_down},
        {"\x1b[2~", ins},
        {"\x1b[3~", del},
        {"\x1bOP", ext(59)},
        {"\x1bOS", ext(62)},
        {"\x1b[15~", ext(63)},
        {"\x1b[21~", ext(68)},
        {"\x1b[23~", ext(133)},
        {"\x1b[24~", ext(134)},
        {"\x1bOM", ch(13)}}},
      {"linux",
       {{"\x1b[A", up},
        {"\x1b[B", down},
        {"\x1b[D", left},
        {"\x1b[C", right},
        {"\x1b[1~", home},
        {"\x1b[4~", end},
        {"\x1b[[A", ext(59)},
        {"\x1b[[E", ext(63)},
        {"\x1b[17~", ext(64)}}},
      {"vt100", {{"\x1bOA", up}, {"\x1bOP", ext(59)}, {"\x1bOM", ch(13)}}},
      {"screen, tmux", {{"\x1b[1~", home}, {"\x1b[4~", end}, {"\x1b[20~", ext(67)}}},
      {"rxvt-unicode",
       {{"\x1b[7~", home},
        {"\x1b[8~", end},
        {"\x1b[11~", ext(59)},
        {"\x1b[14~", ext(62)},
        {"\x1b[A", up}}},
  };
  for (const auto& terminal : terminals) {
    for (const auto& [bytes, key] : terminal.keys) {
      EXPECT_EQ(decode_bytes(bytes), std::vector<Key>{key}) << terminal.terminal;
    }
  }
}

TEST(KeyDecoder, AnswersToTheStartQuestionsAreNoKeys) {
  KeyDecoder decoder;
  for (const char byte : std::string("a\x1b]12;rgb:0000/0000/0000\x07\x1b[?5;2$y\x1b[?64;1;2c"))
    decoder.feed_byte(static_cast<unsigned char>(byte));
  decoder.finish();
  EXPECT_EQ(decoder.take_key(), ch('a'));
  EXPECT_FALSE(decoder.has_key());
  EXPECT_EQ(decoder.take_color_report(), "rgb:0000/0000/0000");
  EXPECT_EQ(decoder.take_mode_report(), (ModeReport{5, 2}));
  EXPECT_EQ(decoder.take_mode_report(), std::nullopt) << "taken once";
  EXPECT_TRUE(decoder.take_device_attributes());
  EXPECT_FALSE(decoder.take_device_attributes()) << "taken once";
  // The colour answered with ST, and Esc ] with nothing after it.
  for (const char byte : std::string("\x1b]12;rgb:ff/ff/ff\x1b\\"))
    decoder.feed_byte(static_cast<unsigned char>(byte));
  EXPECT_EQ(decoder.take_color_report(), "rgb:ff/ff/ff");
  EXPECT_EQ(decode_bytes("\x1b]"), std::vector<Key>{unrecognised});
  // A mode report without its setting is no report.
  EXPECT_EQ(decode_bytes("\x1b[?5$y"), std::vector<Key>{unrecognised});
  EXPECT_EQ(decode_bytes("\x1b[?;2$y"), std::vector<Key>{unrecognised});
}

TEST(KeyDecoder, AnyBytesGiveOnlyWellFormedKeys) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 5);
  const std::string likely = "\x1b[O~;1AZ";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = 0; i < 12; ++i) {
      bytes += pick(random) < 3 ? likely[static_cast<std::size_t>(byte(random)) % likely.size()]
                                : static_cast<char>(byte(random));
    }
    const auto keys = decode_bytes(bytes);
    EXPECT_LE(keys.size(), bytes.size()) << testing::PrintToString(bytes);
    for (const Key& key : keys) {
      const bool plain = key.size() == 1 && key[0] != '\0';
      const bool extended = key.size() == 2 && key[0] == '\0';
      ASSERT_TRUE(plain || extended) << testing::PrintToString(bytes);
    }
  }
}

}  // namespace
