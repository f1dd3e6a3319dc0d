// The program's side of the window: the console core over a front end that
// says, in one of its calls, that the game must end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_flow.hpp"
#include "window/window_console.hpp"

namespace {

// A front end that reports the end of the game, with status, in the call
// named ends_in, and counts how often it is given back and freed.
struct EndingFront final : WindowFrontEnd {
  std::string ends_in;
  int status = 0;
  WindowCore* core = nullptr;
  int given_back = 0;
  int destroyed = 0;

  void reached(const char* call) {
    if (ends_in == call) core->end_game(status);
  }
  void destroy() noexcept override { ++destroyed; }
  bool ready_to_draw(bool /*may_wait*/) noexcept override {
    reached("ready_to_draw");
    return true;
  }
  void show(const FrameUpdate& /*update*/) noexcept override { reached("show"); }
  bool take_input() noexcept override {
    reached("take_input");
    return false;
  }
  bool wait_for_input(int /*milliseconds*/) noexcept override {
    reached("wait_for_input");
    return false;
  }
  void rest(int /*milliseconds*/) noexcept override { reached("rest"); }
  bool play_sound(double /*hz*/, double /*seconds*/) noexcept override {
    reached("play_sound");
    return true;
  }
  void give_back() noexcept override { ++given_back; }
};

// The module's entry takes no data of the caller's: the front end it opens
// is handed over here.
EndingFront* front_to_open = nullptr;

WindowFrontEnd* open_ending_front(bool /*mute*/, WindowCore* core, char* /*reason*/,
                                  std::size_t /*reason_size*/) noexcept {
  front_to_open->core = core;
  return front_to_open;
}

TEST(WindowEditionTest, AnEndSeenInAnyCallClosesTheWindowAndUnwindsWithItsStatus) {
  struct Case {
    const char* ends_in;
    std::function<void(Console&)> act;
  };
  const Case cases[] = {
      {"ready_to_draw", [](Console& con) { con.read_key(); }},
      {"show", [](Console& con) { con.read_key(); }},
      {"take_input", [](Console& con) { con.flush_keys(); }},
      {"wait_for_input", [](Console& con) { con.wait_for_key(); }},
      {"rest", [](Console& con) { con.pause(10); }},
      {"play_sound", [](Console& con) { con.tone(440, 2); }},
  };
  int status = 128;
  for (const Case& c : cases) {
    EndingFront front;
    front.ends_in = c.ends_in;
    front.status = ++status;
    front_to_open = &front;
    {
      std::string reason;
      WindowConsole con(open_ending_front, WindowOptions{}, reason);
      ASSERT_TRUE(con.opened());
      try {
        c.act(con);
        ADD_FAILURE() << c.ends_in << ": the game went on";
      } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, status) << c.ends_in;
        EXPECT_EQ(front.given_back, 1) << c.ends_in << ": the window was not closed first";
      }
      EXPECT_EQ(front.destroyed, 0) << c.ends_in;
    }
    EXPECT_EQ(front.destroyed, 1) << c.ends_in;
  }
}

TEST(WindowEditionTest, TheGameEndsFromTheMainFlowWithTheFirstStatusReported) {
  EndingFront front;
  front.ends_in = "rest";  // the title's pause
  front.status = 143;
  front_to_open = &front;
  std::string reason;
  WindowConsole con(open_ending_front, WindowOptions{}, reason);
  ASSERT_TRUE(con.opened());
  front.core->end_game(130);
  EXPECT_EQ(run_program(con), 130);
}

}  // namespace
