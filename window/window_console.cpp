#include "window/window_console.hpp"

#include <array>
#include <utility>

namespace {

// Room for the front end's reason why the window cannot open: a sentence
// or two, with what a library said cut short.
constexpr std::size_t reason_room = 1024;

}  // namespace

WindowConsole::WindowConsole(OpenWindowFrontEnd* open_front, WindowOptions options,
                             std::string& reason)
    : options_(std::move(options)) {
  std::array<char, reason_room> why{};
  front_ = open_front(options_.mute, &reports_, why.data(), why.size());
  if (front_ == nullptr) reason = why.data();
}

WindowConsole::~WindowConsole() {
  if (front_ != nullptr) front_->destroy();
}

void WindowConsole::end_if_due() {
  if (!end_status_) return;
  // The window goes first, as the terminal is given back before the end.
  front_->give_back();
  end_run(*end_status_);
}

bool WindowConsole::ready_to_draw(bool may_wait) {
  const bool ready = front_->ready_to_draw(may_wait);
  end_if_due();
  return ready;
}

void WindowConsole::show(const FrameUpdate& update) {
  front_->show(update);
  end_if_due();
}

bool WindowConsole::take_input() {
  const bool more = front_->take_input();
  end_if_due();
  return more;
}

bool WindowConsole::wait_for_input(int milliseconds) {
  const bool came = front_->wait_for_input(milliseconds);
  end_if_due();
  return came;
}

void WindowConsole::rest(int milliseconds) {
  front_->rest(milliseconds);
  end_if_due();
}

void WindowConsole::on_empty_poll() {
  if (!options_.on_empty_poll) return;
  options_.on_empty_poll();
  take_input();
}

bool WindowConsole::play_sound(double hz, double seconds) {
  const bool played = front_->play_sound(hz, seconds);
  end_if_due();
  return played;
}

void WindowConsole::give_back() { front_->give_back(); }

int WindowConsole::start_program(const std::string& name) {
  if (options_.start_program) {
    options_.start_program(name);
    return 0;
  }
  return ConsoleCore::start_program(name);
}

void WindowConsole::Reports::key_arrived(const char* bytes, std::size_t size) noexcept {
  con_.queue_key(Key(bytes, size));
}

SoundWay WindowConsole::Reports::decide_sound_way(bool mute, bool speaker_built) noexcept {
  con_.decide_sound(mute, speaker_built);
  return con_.sound_way();
}

void WindowConsole::Reports::end_game(int status) noexcept {
  // The first reason to end is the one the game ends with.
  if (!con_.end_status_) con_.end_status_ = status;
}
