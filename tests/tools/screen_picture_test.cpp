// The screen pictures: the key scripts that lead to them, the scripted codes
// the game then draws, and what the SVG shows of the cells and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless_console.hpp"
#include "game/game.hpp"
#include "tools/picture_console.hpp"
#include "tools/screen_picture.hpp"

namespace {

// A key script and the keys it must parse to. The tests here follow a script to its picture:
// parse_key_script splits it into keys and codes, code_numbers turns a code into the random
// numbers that make the game draw it, and screen_svg draws what the headless console shows.
struct ScriptCase {
  const char* text;
  std::vector<Key> keys;
};

TEST(KeyScript, ReadsCharactersAndNamedKeys) {
  const std::vector<ScriptCase> cases = {
      {"", {}},
      {"xA2", {"x", "A", "2"}},
      {"<Enter><Esc><Space><Tab><Backspace>", {"\r", "\x1b", " ", "\t", "\b"}},
      {"<Up><Down><Left><Right>",
       {extended_key(scan::up), extended_key(scan::down), extended_key(scan::left),
        extended_key(scan::right)}},
      {"<Home><End><PgUp><PgDn>",
       {extended_key(scan::home), extended_key(scan::end), extended_key(scan::page_up),
        extended_key(scan::page_down)}},
      {"a<lt>b>", {"a", "<", "b", ">"}},
  };
  for (const ScriptCase& c : cases) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parse_key_script(c.text, script, error)) << c.text << ": " << error;
    EXPECT_EQ(script.keys, c.keys) << c.text;
    EXPECT_TRUE(script.codes.empty()) << c.text;
  }
}

// after_keys counts all the keys from the start of the script, not from the code before: x and P
// make 2, then A, B, Enter and P make 6. A named key counts as one, and the letters in braces are
// not keys.
TEST(KeyScript, ACodeIsDrawnAfterTheKeysBeforeIt) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(parse_key_script("xP{code=BFED}AB<Enter>P{code=ABC}", script, error)) << error;
  ASSERT_EQ(script.codes.size(), 2U);
  EXPECT_EQ(script.codes[0].after_keys, 2U);
  EXPECT_EQ(script.codes[0].code, "BFED");
  EXPECT_EQ(script.codes[1].after_keys, 6U);
  EXPECT_EQ(script.codes[1].code, "ABC");
  EXPECT_EQ(script.keys.size(), 6U);
}

// Unclosed or unknown names come first, then codes of 2 and 7 letters, a repeated letter, letters
// past the range for their length (K with three letters, where level 1 ends at J; Q with six,
// where level 4 ends at P), and small letters.
TEST(KeyScript, RejectsWhatTheGameCouldNotDraw) {
  for (const char* text :
       {"<Enter", "<Nothing>", "{code=BFED", "{cod=BFED}", "{code=AB}", "{code=ABCDEFG}",
        "{code=ABA}", "{code=ABK}", "{code=ABCDEQ}", "{code=abc}"}) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(parse_key_script(text, script, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(CodeNumbers, MakeTheGameDrawTheScriptedCodeAtEveryLevel) {
  // The last letter of each level's range is the hardest case: just below 1.
  for (const std::string code : {"JAB", "BFED", "KHBNE", "PONMLA", "ABCDEF"}) {
    HeadlessConsole con;
    RunState state;
    // The code's length tells its level: 3 letters are level 1, 6 are level 4.
    state.level = static_cast<int>(code.size()) - 2;
    con.script_random(code_numbers(code));
    new_code(con, state);
    EXPECT_EQ(state.game.code, code);
    // One number drawn for each letter: none was refused and drawn again.
    EXPECT_EQ(con.draws().size(), code.size()) << code;
  }
}

// Searches again one character past each find, so overlapping matches count too.
int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

TEST(ScreenSvg, ShowsRunsOfBackgroundAndCharactersInThePcPalette) {
  HeadlessConsole con;
  con.set_text_mode();
  con.set_colors(14, 1);
  con.move_cursor(2, 3);
  con.print_text("A<&\xFE");
  con.look();
  const std::string svg = screen_svg(shown_screen(con), "A <test>");

  // rfind from position 0 can only match at the start. The size is 40 columns of 16 by 25 rows of
  // 20.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"500\"", 0),
            0U);
  EXPECT_NE(svg.find("<title>A &lt;test></title>"), std::string::npos);
  // Row 2: black columns 1-2, blue 3-6, black 7-40: three runs.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"20\" width=\"32\" height=\"20\" fill=\"#000000\"/>"),
            std::string::npos);
  // Column 3 starts at (3 - 1) * 16 = 32 and row 2 at (2 - 1) * 20 = 20; four cells are 64 wide.
  EXPECT_NE(svg.find("<rect x=\"32\" y=\"20\" width=\"64\" height=\"20\" fill=\"#0000AA\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"96\" y=\"20\" width=\"544\" height=\"20\" fill=\"#000000\"/>"),
            std::string::npos);
  // Every other row is one black run.
  EXPECT_EQ(count(svg, "width=\"640\" height=\"20\" fill=\"#000000\""), 24);
  // The characters in yellow, each at the middle of its cell (column 3 is
  // x 40 before the widening), escaped, the empty-slot mark as U+25A0.
  EXPECT_EQ(count(svg, "<g fill=\"#FFFF55\">"), 1);
  // 40 / 1.35 is 29.6296..., cut to "29.62", so the test does not depend on how many digits the
  // SVG writes.
  EXPECT_NE(svg.find("<g fill=\"#FFFF55\"><text x=\"" + std::to_string(40 / 1.35).substr(0, 5)),
            std::string::npos);
  for (const char* glyph : {">A</text>", ">&lt;</text>", ">&amp;</text>", ">\u25A0</text>"}) {
    EXPECT_NE(svg.find(glyph), std::string::npos) << glyph;
  }
  // One text element for each printed character, so the blank cells have none.
  EXPECT_EQ(count(svg, "<text "), 4);
  EXPECT_EQ(svg.find("class=\"cursor\""), std::string::npos);
}

TEST(ScreenSvg, TheCursorIsABlockInTheForegroundOfItsCellWhenShown) {
  HeadlessConsole con;
  con.set_text_mode();
  con.set_colors(10, 0);
  con.move_cursor(19, 27);
  con.print_text("p");
  // Printing moved the cursor on, so it is put back on the p. Column 27 and row 19 give x 26 * 16
  // = 416 and y 18 * 20 = 360.
  con.move_cursor(19, 27);
  con.show_cursor(true);
  con.look();
  const std::string svg = screen_svg(shown_screen(con), "menu");
  EXPECT_NE(svg.find("<rect class=\"cursor\" x=\"416\" y=\"360\" width=\"16\" height=\"20\" "
                     "fill=\"#55FF55\">"),
            std::string::npos);

  con.show_cursor(false);
  con.look();
  EXPECT_EQ(screen_svg(shown_screen(con), "menu").find("cursor"), std::string::npos);
}

}  // namespace
