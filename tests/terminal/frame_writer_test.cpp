// The terminal's one writer, for the capability sets of real terminals (as
// infocmp shows them, written out here so that the tests do not depend on
// this machine's terminfo): the bytes a typed letter, a clue row, the
// rising menu, a colour change, the bell, the size request, entering and
// leaving cost.
#include <gtest/gtest.h>

#include <string>

#include "console/console_core.hpp"
#include "console/text_screen.hpp"
#include "terminal/frame_writer.hpp"
#include "terminal/terminal_caps.hpp"

namespace {

TerminalCaps xterm_256color() {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.hpa = "\x1b[%i%p1%dG";
  c.cuf1 = "\x1b[C";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.clear = "\x1b[H\x1b[2J";
  c.sgr0 = "\x1b(B\x1b[m";
  c.op = "\x1b[39;49m";
  c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.bold = "\x1b[1m";
  c.rev = "\x1b[7m";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.cvvis = "\x1b[?12;25h";
  c.ss = "\x1b[%p1%d q";
  c.smcup = "\x1b[?1049h\x1b[22;0;0t";
  c.rmcup = "\x1b[?1049l\x1b[23;0;0t";
  c.smkx = "\x1b[?1h\x1b=";
  c.rmkx = "\x1b[?1l\x1b>";
  c.bel = "\x07";
  c.cs = "\x1b]12;%p1%s\x07";
  c.cr = "\x1b]112\x07";
  c.colors = 256;
  return finished_caps(c);
}

TerminalCaps xterm_direct() {
  TerminalCaps c = xterm_256color();
  c.setaf =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m";
  c.setab =
      "\x1b[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m";
  c.colors = 0x1000000;
  return finished_caps(c);
}

TerminalCaps xterm_16color() {
  TerminalCaps c = xterm_256color();
  c.setaf = "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm";
  c.setab = "\x1b[%?%p1%{8}%<%t%p1%'('%+%e%p1%{92}%+%;%dm";
  c.colors = 16;
  return finished_caps(c);
}

TerminalCaps linux_console() {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.hpa = "\x1b[%i%p1%dG";
  c.cuf1 = "\x1b[C";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.clear = "\x1b[H\x1b[J";
  c.sgr0 = "\x1b[m\x0f";
  c.op = "\x1b[39;49m";
  c.setaf = "\x1b[3%p1%dm";
  c.setab = "\x1b[4%p1%dm";
  c.bold = "\x1b[1m";
  c.rev = "\x1b[7m";
  c.civis = "\x1b[?25l\x1b[?1c";
  c.cnorm = "\x1b[?25h\x1b[?0c";
  c.cvvis = "\x1b[?25h\x1b[?8c";
  c.bel = "\x07";
  c.colors = 8;
  return finished_caps(c);
}

TerminalCaps vt100() {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH$<5>";
  c.cuf1 = "\x1b[C$<2>";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.clear = "\x1b[H\x1b[J$<50>";
  c.sgr0 = "\x1b[m\x0f$<2>";
  c.bold = "\x1b[1m$<2>";
  c.rev = "\x1b[7m$<2>";
  c.smkx = "\x1b[?1h\x1b=";
  c.rmkx = "\x1b[?1l\x1b>";
  c.bel = "\x07";
  return finished_caps(c);
}

TerminalCaps tmux_256color();

TerminalCaps screen() {
  TerminalCaps c = linux_console();
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[34h\x1b[?25h";
  c.cvvis = "\x1b[34l";
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[?1049l";
  c.smkx = "\x1b[?1h\x1b=";
  c.rmkx = "\x1b[?1l\x1b>";
  return finished_caps(c);
}

TerminalCaps tmux_256color() {
  TerminalCaps c = screen();
  c.setaf = xterm_256color().setaf;
  c.setab = xterm_256color().setab;
  c.ss = "\x1b[%p1%d q";
  c.cs = "\x1b]12;%p1%s\x07";
  c.cr = "\x1b]112\x07";
  c.colors = 256;
  return finished_caps(c);
}

// Its cursor's colour can be set but neither asked nor set back; its visible
// bell reverses the whole screen.
TerminalCaps rxvt_unicode_256color() {
  TerminalCaps c = xterm_256color();
  c.setaf = "\x1b[38;5;%p1%dm";
  c.setab = "\x1b[48;5;%p1%dm";
  c.sgr0 = "\x1b[m\x1b(B";
  c.ss = "";
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[r\x1b[?1049l";
  c.smkx = "\x1b=";
  c.rmkx = "\x1b>";
  c.cs = "";
  c.cr = "";
  c.flash = "\x1b[?5h$<20/>\x1b[?5l";
  return finished_caps(c);
}

std::array<bool, 256> unicode_glyphs() { return {}; }

// The writer on a terminal of lines x columns, with the frames the core
// would give it: each screen shown against the one before.
class Terminal {
 public:
  Terminal(TerminalCaps caps, int lines = 25, int columns = 80)
      : writer_(std::move(caps), unicode_glyphs()) {
    writer_.resize(lines, columns);
  }

  // The bytes that show next in place of the screen shown.
  std::string show(const TextScreen& next) {
    const CursorSpot cursor =
        next.cursor_visible()
            ? CursorSpot{next.cursor_row(), std::min(next.cursor_column(), 40), true}
            : CursorSpot{};
    const FrameChange change = frame_change(shown_, next.cells(), !drawn_, cursor_, cursor);
    std::string out;
    writer_.frame(FrameUpdate{shown_, next.cells(), change}, out);
    shown_ = next.cells();
    cursor_ = cursor;
    drawn_ = true;
    return out;
  }

  FrameWriter& writer() { return writer_; }

 private:
  FrameWriter writer_;
  ScreenCells shown_{};
  CursorSpot cursor_;
  bool drawn_ = false;
};

// Guess entry at its first slot: three empty slots on row 7, the cursor on
// the first, in the screen's light grey on black.
TextScreen guess_entry() {
  TextScreen screen;
  screen.move_cursor(7, 33);
  screen.print_text("\xFE \xFE \xFE");
  screen.move_cursor(7, 33);
  screen.show_cursor(true);
  return screen;
}

TEST(FrameWriter, ALetterTypedHidesTheCursorWritesTheLetterAndShowsTheCursorOnTheNextSlot) {
  const struct {
    const char* terminal;
    TerminalCaps caps;
    std::string letter;  // the cursor hidden and the letter written
    std::string next;    // the cursor shown on the next slot
  } cases[] = {
      {"xterm-256color", xterm_256color(), "\x1b[?25lA", "\x1b[C\x1b[?12l\x1b[?25h\x1b[1 q"},
      {"xterm-direct", xterm_direct(), "\x1b[?25lA", "\x1b[C\x1b[?12l\x1b[?25h\x1b[1 q"},
      // The Linux console's cnorm sets the usual cursor size: the block follows.
      {"linux", linux_console(), "\x1b[?25l\x1b[?1cA", "\x1b[C\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c"},
      {"vt100", vt100(), "A", "\x1b[C"},
      {"screen", screen(), "\x1b[?25lA", "\x1b[C\x1b[34h\x1b[?25h"},
      // tmux's cnorm leaves the shape alone: the block is not sent again.
      {"tmux-256color", tmux_256color(), "\x1b[?25lA", "\x1b[C\x1b[34h\x1b[?25h"},
  };
  for (const auto& c : cases) {
    Terminal terminal(c.caps);
    TextScreen screen = guess_entry();
    terminal.show(screen);
    screen.show_cursor(false);
    screen.print_text("A");
    EXPECT_EQ(terminal.show(screen), c.letter) << c.terminal;
    screen.move_cursor(7, 35);
    screen.show_cursor(true);
    EXPECT_EQ(terminal.show(screen), c.next) << c.terminal;
  }
}

TEST(FrameWriter, TheColoursAreTheTerminalsNearestAndOnlyThoseItLacksAreSent) {
  // Yellow on blue, then blue on black, then light grey on black again.
  const struct {
    const char* terminal;
    TerminalCaps caps;
    std::string yellow_on_blue;
    std::string blue_on_black;
    std::string grey_on_black;
  } cases[] = {
      {"xterm-256color", xterm_256color(), "\x1b[38;5;227m\x1b[48;5;19m",
       "\x1b[38;5;19m\x1b[48;5;16m", "\x1b[38;5;248m"},
      // Black too goes as red, green and blue, never as the theme's black.
      {"xterm-direct", xterm_direct(), "\x1b[38:2::255:255:85m\x1b[48:2::0:0:170m",
       "\x1b[38:2::0:0:170m\x1b[48:2::0:0:0m", "\x1b[38:2::170:170:170m"},
      {"16 colours", xterm_16color(), "\x1b[93m\x1b[44m", "\x1b[34m\x1b[40m", "\x1b[37m"},
      // Eight: bold makes yellow; only sgr0 ends bold, and takes the colours.
      {"linux", linux_console(), "\x1b[1m\x1b[33m\x1b[44m", "\x1b[m\x0f\x1b[34m\x1b[40m",
       "\x1b[37m"},
      // None: bold for a bright foreground, reverse for a coloured background.
      {"vt100", vt100(), "\x1b[1m\x1b[7m", "\x1b[m\x0f", ""},
      {"screen", screen(), "\x1b[1m\x1b[33m\x1b[44m", "\x1b[m\x0f\x1b[34m\x1b[40m", "\x1b[37m"},
  };
  for (const auto& c : cases) {
    Terminal terminal(c.caps);
    TextScreen screen;
    terminal.show(screen);
    const auto cell_in = [&](int fg, int bg) {
      screen.set_colors(fg, bg);
      screen.move_cursor(10, 1);
      screen.print_text("X");
      std::string out = terminal.show(screen);
      // Only the colours: the move to row 10 (or along it) and the letter
      // are the same each time.
      for (const std::string move : {"\x1b[10;21H", "\x1b[21G"}) {
        if (out.substr(0, move.size()) == move) out.erase(0, move.size());
      }
      return out.substr(0, out.size() - 1);
    };
    EXPECT_EQ(cell_in(14, 1), c.yellow_on_blue) << c.terminal;
    EXPECT_EQ(cell_in(1, 0), c.blue_on_black) << c.terminal;
    EXPECT_EQ(cell_in(7, 0), c.grey_on_black) << c.terminal;
  }
}

TEST(FrameWriter, AClueRowMovesOnlyOverWhatItCannotWriteShorter) {
  Terminal terminal(xterm_256color());
  TextScreen screen;
  screen.move_cursor(7, 34);
  screen.print_text("\xFE \xFE \xFE");
  terminal.show(screen);
  // Two red pegs and a white one: the cells between keep their grey.
  screen.set_colors(12, 0);
  screen.move_cursor(7, 34);
  screen.print_text("\xFE");
  screen.move_cursor(7, 36);
  screen.print_text("\xFE");
  screen.set_colors(15, 0);
  screen.move_cursor(7, 38);
  screen.print_text("\xFE");
  EXPECT_EQ(terminal.show(screen),
            "\x1b[7;54H\x1b[38;5;203m\xE2\x96\xA0"
            "\x1b[C\xE2\x96\xA0"
            "\x1b[C\x1b[38;5;231m\xE2\x96\xA0");
  // A cell of the same colours between two changed ones is written again.
  screen.set_colors(15, 0);
  screen.move_cursor(7, 34);
  screen.print_text("A \xFE B");
  EXPECT_EQ(terminal.show(screen), "\x1b[54GA \xE2\x96\xA0 B");
}

TEST(FrameWriter, TheRisingMenuScrollsTheScreensRowsInTheTerminalsOwnColours) {
  // A terminal of 30 lines: the screen stands on lines 3 to 27.
  Terminal terminal(xterm_256color(), 30, 80);
  TextScreen screen;
  for (int r = 1; r <= 24; ++r) {
    screen.move_cursor(r, 1);
    screen.print_text(std::string(40, static_cast<char>('A' + r)));
  }
  terminal.show(screen);
  TextScreen risen;
  for (int r = 1; r <= 24; ++r) {
    risen.move_cursor(r, 1);
    risen.print_text(std::string(40, static_cast<char>('A' + r + 1)));
  }
  EXPECT_EQ(terminal.show(risen),
            "\x1b[39;49m"
            "\x1b[3;26r\x1b[26;1H\n\x1b[1;30r"
            "\x1b[26;21H\x1b[38;5;248m\x1b[48;5;16m" +
                std::string(40, 'Z'));
}

TEST(FrameWriter, TheBellLeavesTheColoursAsTheyAre) {
  // After a bell the next letter is in the game's colours, with no reset.
  for (const TerminalCaps& caps : {xterm_256color(), linux_console(), screen()}) {
    Terminal terminal(caps);
    TextScreen screen = guess_entry();
    terminal.show(screen);
    screen.show_cursor(false);
    screen.set_colors(14, 1);
    screen.print_text("A");
    terminal.show(screen);
    std::string bell;
    terminal.writer().bell(bell);
    EXPECT_EQ(bell, "\x07");
    screen.print_text("B");
    EXPECT_EQ(terminal.show(screen), "B");
  }
}

TEST(FrameWriter, TheSizeRequestIsCentredInTheTerminalsOwnColours) {
  Terminal terminal(xterm_256color(), 10, 30);
  EXPECT_FALSE(terminal.writer().fits());
  std::string out;
  terminal.writer().size_request(out);
  EXPECT_EQ(out,
            "\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2J"
            "\x1b[4;10HPlease make"
            "\x1b[5;10Hthe terminal"
            "\x1b[6;7Hat least 40 x 24;"
            "\x1b[7;7Hit is now 30 x 10.");
  // A terminal too narrow for a line shows what fits of it.
  Terminal narrow(vt100(), 8, 12);
  out.clear();
  narrow.writer().size_request(out);
  EXPECT_EQ(out,
            "\x1b[m\x0f\x1b[H\x1b[J"
            "\x1b[3;1HPlease make"
            "\x1b[4;1Hthe terminal"
            "\x1b[5;1Hat least 40 "
            "\x1b[6;1Hit is now 12");
}

TEST(FrameWriter, EnteringAndLeavingGiveTheTerminalBackAsItWas) {
  const struct {
    const char* terminal;
    TerminalCaps caps;
    std::string enter;
    std::string leave;
  } cases[] = {
      {"xterm-256color", xterm_256color(),
       "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[?25l\x1b]12;rgb:aa/aa/aa\x07",
       "\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"
       "\x1b[4 q\x1b]112\x07"},
      // No alternate screen: the cleared screen, the prompt at its top.
      {"linux", linux_console(), "\x1b[?25l\x1b[?1c", "\x1b[m\x0f\x1b[H\x1b[J\x1b[?25h\x1b[?0c"},
      {"vt100", vt100(), "\x1b[?1h\x1b=", "\x1b[m\x0f\x1b[H\x1b[J\x1b[?1l\x1b>"},
      {"screen", screen(), "\x1b[?1049h\x1b[?1h\x1b=\x1b[?25l",
       "\x1b[m\x0f\x1b[H\x1b[J\x1b[34h\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l"},
  };
  for (const auto& c : cases) {
    Terminal terminal(c.caps);
    FrameWriter& writer = terminal.writer();
    // The user's underline, as the terminal reported it, and a cursor colour
    // that shows on black.
    writer.set_own_cursor_style(4);
    if (!c.caps.cs.empty()) {
      writer.set_cursor_color(with_text(c.caps.cs, "rgb:aa/aa/aa"), c.caps.cr);
    }
    std::string enter;
    writer.enter(enter);
    EXPECT_EQ(enter, c.enter) << c.terminal;
    EXPECT_EQ(writer.leave(), c.leave) << c.terminal;
  }
  // Without a report the style goes back to the terminal's default.
  EXPECT_NE(FrameWriter(xterm_256color(), unicode_glyphs()).leave().find("\x1b[0 q"),
            std::string::npos);
}

// Reversed, a light theme's dark cursor is drawn in the theme's white on the
// game's black cells, which have colours of their own and stay as they are.
TEST(FrameWriter, AScreenReversedForTheGameIsNormalAgainAtTheEnd) {
  Terminal rxvt(rxvt_unicode_256color());
  FrameWriter& writer = rxvt.writer();
  ASSERT_TRUE(writer.can_reverse_screen());
  writer.reverse_screen();
  std::string enter;
  writer.enter(enter);
  EXPECT_EQ(enter, "\x1b[?1049h\x1b=\x1b[?25l\x1b[?5h");
  EXPECT_EQ(writer.leave(),
            "\x1b[m\x1b(B\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b>\x1b[r\x1b[?1049l\x1b[?5l");
  // Back from a stop the screen is reversed again.
  writer.forget();
  enter.clear();
  writer.enter(enter);
  EXPECT_EQ(enter, "\x1b[?1049h\x1b=\x1b[?25l\x1b[?5h");

  // A visible bell of another kind (GNU screen's), or none: nothing is reversed.
  for (const char* flash : {"\x1bg", ""}) {
    TerminalCaps caps = rxvt_unicode_256color();
    caps.flash = flash;
    FrameWriter other(caps, unicode_glyphs());
    EXPECT_FALSE(other.can_reverse_screen());
    other.reverse_screen();
    std::string bytes;
    other.enter(bytes);
    EXPECT_EQ(bytes, "\x1b[?1049h\x1b=\x1b[?25l");
    EXPECT_EQ(other.leave().find("\x1b[?5l"), std::string::npos);
  }
}

TEST(FrameWriter, AnySizeTheKernelReportsCostsOnlyTheScreensCells) {
  Terminal terminal(xterm_256color(), 65535, 65535);
  TextScreen screen = guess_entry();
  const std::string first = terminal.show(screen);
  EXPECT_EQ(first.substr(0, 27), "\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[32756;32748H");
  EXPECT_LT(first.size(), 2000U);
  screen.show_cursor(false);
  screen.print_text("A");
  EXPECT_EQ(terminal.show(screen), "\x1b[?25lA");
}

TEST(TerminalCaps, PaddingIsLeftOutAndTheColourTierFollowsTheColours) {
  EXPECT_EQ(without_padding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(without_padding("a$<2*/>b$<"), "ab$<");
  EXPECT_EQ(color_tier(xterm_direct()), ColorTier::direct);
  EXPECT_EQ(color_tier(xterm_256color()), ColorTier::table256);
  EXPECT_EQ(color_tier(xterm_16color()), ColorTier::sixteen);
  EXPECT_EQ(color_tier(linux_console()), ColorTier::eight);
  EXPECT_EQ(color_tier(vt100()), ColorTier::none);
  EXPECT_EQ(rxvt_unicode_256color().flash, "\x1b[?5h\x1b[?5l");
}

TEST(TerminalCaps, ALightBackgroundIsTheLastFieldOfColorfgbg) {
  const struct {
    const char* colorfgbg;
    bool light;
  } cases[] = {
      {"0;default;15", true},     {"0;15", true}, {"0;7", true},     {"15;default;0", false},
      {"default;default", false}, {"7;0", false}, {"15;115", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(light_background(c.colorfgbg), c.light) << c.colorfgbg;
}

}  // namespace
