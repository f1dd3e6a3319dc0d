// Outside text in the game's messages: controls escaped, length bounded.
#include "console/message_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageText, ControlsAreEscapedAndALongValueIsCut) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"xterm-256color", "xterm-256color"},
      {"", ""},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"a\nb\rc\td", R"(a\x0ab\x0dc\x09d)"},
      {"\x7f\x9b\xc3\xa9", R"(\x7f\x9b\xc3\xa9)"},
      // The backslash itself, so that an escape shown is always one made here.
      {"a\\x1b", "a\\x5cx1b"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(120000, 'x'), std::string(64, 'x') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_text(c.text), c.shown) << testing::PrintToString(c.text.substr(0, 80));
  }
  // The cut counts the bytes of the original, not of what they became.
  EXPECT_EQ(message_text(std::string(100, '\x1b'), 3), "\\x1b\\x1b\\x1b...");
}

}  // namespace
