// The window console on SDL's dummy video driver: keys pushed as SDL events,
// the picture and the window's pixels read back.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main_flow.hpp"
#include "window/window_console.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t red = 0xFFAA0000;
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t light_green = 0xFF55FF55;
constexpr std::uint32_t light_cyan = 0xFF55FFFF;
constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t yellow = 0xFFFFFF55;
constexpr std::uint32_t blue = 0xFF0000AA;
constexpr std::uint32_t brown = 0xFFAA5500;

class WindowConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // No sound card: ALSA finds no configuration there, and beeps are silent waits.
    setenv("ALSA_CONFIG_PATH", "/nonexistent/vt-no-sound-card.conf", 1);
    // The log of the audio libraries goes to the build, not the user's home.
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

void push(const SDL_Event& event) {
  SDL_Event copy = event;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

// A keystroke as a keyboard gives it: a press, the text it types, a release.
void type(SDL_Keycode sym, const char* text = nullptr) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = sym;
  push(down);
  if (text != nullptr) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
    push(typed);
  }
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  push(up);
}

void push_close() {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
}

// The colour at the middle of cell (row, col) of a picture of the screen.
std::uint32_t cell_centre(const PixelImage& p, int row, int col) {
  return p.at((col - 1) * cell_width + cell_width / 2, (row - 1) * cell_height + cell_height / 2);
}

// Every colour of cell (row, col) of a picture of the screen.
std::set<std::uint32_t> cell_colors(const PixelImage& p, int row, int col) {
  std::set<std::uint32_t> colors;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      colors.insert(p.at((col - 1) * cell_width + x, (row - 1) * cell_height + y));
    }
  }
  return colors;
}

// The same place in the window's pixels, through the 4:3 fit.
std::uint32_t window_cell_centre(const PixelImage& window, int row, int col) {
  const PixelRect fit = fit_picture(window.width, window.height);
  const int px = (col - 1) * cell_width + cell_width / 2;
  const int py = (row - 1) * cell_height + cell_height / 2;
  const double x = (px + 0.5) * fit.width / picture_width;
  const double y = (py + 0.5) * fit.height / picture_height;
  return window.at(fit.x + static_cast<int>(x), fit.y + static_cast<int>(y));
}

// A window console on the dummy driver; the test stops when it cannot open.
std::unique_ptr<WindowConsole> open_window(WindowOptions options) {
  std::string reason;
  std::unique_ptr<WindowConsole> con = WindowConsole::open(std::move(options), reason);
  if (!con) ADD_FAILURE() << "the window did not open: " << reason;
  return con;
}

std::unique_ptr<WindowConsole> open_muted_window() {
  WindowOptions options;
  options.mute = true;
  return open_window(std::move(options));
}

// Steps of a player: when the picture shows a state, a keystroke.
struct Step {
  std::function<bool(const PixelImage&)> when;
  std::function<void()> act;
};

TEST_F(WindowConsoleTest, AWholeRunFromTheTitleToTheHandOverDrawsTheMenuInItsColors) {
  std::vector<Step> steps;
  std::size_t next = 0;
  std::string handed_over;
  WindowOptions options;
  options.mute = true;
  options.start_program = [&](const std::string& name) { handed_over = name; };
  WindowConsole* console = nullptr;
  std::vector<std::uint32_t> menu_colors;
  std::vector<std::set<std::uint32_t>> menu_cells;
  options.on_empty_poll = [&] {
    if (next < steps.size() && steps[next].when(console->picture())) steps[next++].act();
  };
  const std::unique_ptr<WindowConsole> opened = open_window(options);
  ASSERT_TRUE(opened);
  WindowConsole& con = *opened;
  console = &con;

  // The prompt under the title: blue on white from column 12 of row 23.
  steps.push_back({[](const PixelImage& p) { return cell_colors(p, 23, 12) == std::set{white}; },
                   [] { type(SDLK_x, "x"); }});
  // The menu risen whole (Q's white on red box on row 16) and the lit cursor
  // waiting after "SELECT ONE:".
  steps.push_back(
      {[](const PixelImage& p) {
         return cell_colors(p, 16, 13) == std::set{red, white} &&
                cell_centre(p, 19, 27) == light_green;
       },
       [&] {
         const PixelImage& p = con.picture();
         const PixelImage w = con.window_pixels();
         menu_cells = {cell_colors(p, 16, 13), cell_colors(p, 5, 12), cell_colors(p, 12, 17)};
         menu_colors = {cell_centre(p, 8, 12), window_cell_centre(w, 8, 12),
                        window_cell_centre(w, 19, 27), cell_centre(p, 19, 27), w.at(0, 0)};
         type(SDLK_q, "q");
       }});
  // The final score table (its title box on row 3) waiting with its
  // " HIT ANY KEY " box on row 22, both black on brown.
  steps.push_back({[](const PixelImage& p) {
                     return cell_colors(p, 3, 13) == std::set{brown} &&
                            cell_colors(p, 22, 13) == std::set{brown};
                   },
                   [] { type(SDLK_RETURN); }});
  run_program(con);

  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(handed_over, "RETURN");
  // The key boxes are white on red, the title light green and the items
  // light cyan on black; the lit cursor is a block in 10 on 0.
  EXPECT_EQ(menu_colors, (std::vector<std::uint32_t>{red, red, light_green, light_green, black}));
  EXPECT_EQ(menu_cells, (std::vector<std::set<std::uint32_t>>{
                            {red, white}, {black, light_green}, {black, light_cyan}}));
}

TEST_F(WindowConsoleTest, TheCursorBlinksInItsCellsForegroundAndIsLitAtOnceWhereItMoves) {
  const std::unique_ptr<WindowConsole> opened = open_muted_window();
  ASSERT_TRUE(opened);
  WindowConsole& con = *opened;
  con.set_text_mode();
  con.set_colors(14, 1);
  con.clear_screen();
  con.move_cursor(5, 5);
  con.show_cursor(true);
  static_cast<void>(con.read_key());
  EXPECT_EQ(cell_centre(con.picture(), 5, 5), yellow);
  const auto start = Clock::now();
  while (cell_centre(con.picture(), 5, 5) == yellow &&
         Clock::now() - start < std::chrono::seconds(2)) {
    static_cast<void>(con.read_key());
  }
  const auto dark_after = Clock::now() - start;
  EXPECT_EQ(cell_centre(con.picture(), 5, 5), blue);
  EXPECT_GT(dark_after, std::chrono::milliseconds(150));
  EXPECT_LT(dark_after, std::chrono::milliseconds(400));

  con.move_cursor(5, 6);
  static_cast<void>(con.read_key());
  EXPECT_EQ(cell_centre(con.picture(), 5, 6), yellow);
  EXPECT_EQ(cell_centre(con.picture(), 5, 5), blue);
  con.show_cursor(false);
  static_cast<void>(con.read_key());
  EXPECT_EQ(cell_centre(con.picture(), 5, 6), blue);
}

TEST_F(WindowConsoleTest, KeysWaitInOrderUpTo32AndEmptyingTheKeyboardDoesNotWait) {
  const std::unique_ptr<WindowConsole> opened = open_muted_window();
  ASSERT_TRUE(opened);
  WindowConsole& con = *opened;
  type(SDLK_UP);
  type(SDLK_a, "a");
  type(SDLK_RETURN);
  EXPECT_EQ(con.read_key(), extended_key(scan::up));
  EXPECT_EQ(con.read_key(), "a");
  EXPECT_EQ(con.read_key(), "\r");
  EXPECT_EQ(con.read_key(), "");

  for (int i = 0; i < 40; ++i) type(SDLK_b, "b");
  int read = 0;
  while (!con.read_key().empty()) ++read;
  EXPECT_EQ(read, 32);

  type(SDLK_c, "c");
  const auto start = Clock::now();
  con.flush_keys();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(10));
  EXPECT_EQ(con.read_key(), "");
}

TEST_F(WindowConsoleTest, WithoutSoundABeepAndAToneLastTheirLength) {
  const std::unique_ptr<WindowConsole> opened = open_muted_window();
  ASSERT_TRUE(opened);
  WindowConsole& con = *opened;
  auto start = Clock::now();
  con.beep();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(245));
  start = Clock::now();
  con.tone(440, 9);  // half a second
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(490));
  EXPECT_LT(took, std::chrono::milliseconds(700));
}

// The end unwinds out of the game to run_program, which returns its status.
TEST_F(WindowConsoleTest, TheCloseButtonEndsTheGameAtOnceWithStatus0EvenInAPause) {
  const auto start = Clock::now();
  {
    WindowOptions options;
    options.mute = true;
    std::string handed_over;
    options.start_program = [&](const std::string& name) { handed_over = name; };
    const std::unique_ptr<WindowConsole> opened = open_window(options);
    ASSERT_TRUE(opened);
    push_close();
    EXPECT_EQ(run_program(*opened), 0);  // the title's pause of two seconds comes first
    EXPECT_EQ(handed_over, "");
  }
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));

  const std::unique_ptr<WindowConsole> opened = open_muted_window();
  ASSERT_TRUE(opened);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    opened->tone(100, 40);
    ADD_FAILURE() << "the tone went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
}

TEST_F(WindowConsoleTest, ASignalEndsTheGameWith128PlusItsNumberWhileItRests) {
  // A caught signal stays noted for the rest of the process: one each.
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
          const std::unique_ptr<WindowConsole> opened = open_muted_window();
          ASSERT_TRUE(opened);
          std::thread([sig] { kill(getpid(), sig); }).detach();
          std::_Exit(run_program(*opened));  // in the title's pause
        },
        ::testing::ExitedWithCode(128 + sig), "")
        << sig;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << sig;
  }
}

TEST_F(WindowConsoleTest, AHandOverToAProgramThatIsNotThereEndsWithStatus0) {
  EXPECT_EXIT(
      {
        const std::unique_ptr<WindowConsole> opened = open_muted_window();
        std::_Exit(opened->hand_over("vexilar-tirven-test-no-such-program"));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowConsoleTest, WithoutADisplayItOpensNothingAndSaysWhy) {
  unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string reason;
  EXPECT_EQ(WindowConsole::open(WindowOptions{}, reason), nullptr);
  EXPECT_NE(reason.find("no display"), std::string::npos) << reason;
  if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
}

}  // namespace
