#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/console_core.hpp"
#include "picture/renderer.hpp"
#include "window/window_module.hpp"

// The Console in a window: the console core, in the program, driving the
// window's front end (window_front.hpp), which shows the 40 x 25 screen as
// the PC's picture and takes the keys. Whatever the front end sees that ends
// the game (the close button: status 0; Ctrl-C, SIGTERM, SIGHUP, SIGQUIT and
// the other ending signals: 128 + the signal; the display gone: 1) ends it
// here, once the front end's call has returned, by the core's one way out
// to run_program.
class WindowConsole final : public ConsoleCore {
 public:
  // Opens the front end through open_front (the window module's entry), or
  // says in reason why it cannot; then opened() is false.
  WindowConsole(OpenWindowFrontEnd* open_front, WindowOptions options, std::string& reason);
  ~WindowConsole() override;
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  bool opened() const { return front_ != nullptr; }

  // For tests and tools, which link the window's front end in, not the
  // module: the console opened on it (nothing, with reason, when it cannot
  // open), the picture as last drawn (cursor included) and what the window
  // shows now, read back from its pixels (bars included).
  static std::unique_ptr<WindowConsole> open(WindowOptions options, std::string& reason);
  const PixelImage& picture() const;
  PixelImage window_pixels();

 private:
  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  void on_empty_poll() override;
  bool play_sound(double hz, double seconds) override;
  void give_back() override;
  int start_program(const std::string& name) override;

  // What the front end reports, taken into the core.
  class Reports final : public WindowCore {
   public:
    explicit Reports(WindowConsole& con) : con_(con) {}
    void key_arrived(const char* bytes, std::size_t size) noexcept override;
    SoundWay decide_sound_way(bool mute, bool speaker_built) noexcept override;
    void end_game(int status) noexcept override;

   private:
    WindowConsole& con_;
  };

  // Ends the game, once the front end said it must.
  void end_if_due();

  WindowOptions options_;
  Reports reports_{*this};
  WindowFrontEnd* front_ = nullptr;
  std::optional<int> end_status_;
};
