#include "terminal/terminal_console.hpp"

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "console/cp437.hpp"
#include "console/message_text.hpp"
#include "console/program_name.hpp"
#include "terminal/direct_color.hpp"

namespace {

using namespace std::chrono_literals;

// A read takes at most this many bytes, so that a flood cannot hold the
// program in it; what is left is read at the next poll.
constexpr std::size_t bytes_per_read = 256;
// Keys typed at the size request are read and dropped, this many reads at a time.
constexpr int reads_per_size_check = 64;
constexpr int default_escape_wait_ms = 25;
// The questions asked at start, and how long their answers are waited for:
// a terminal that answers does so at once.
constexpr const char* cursor_style_question = "\x1bP$q q\x1b\\";
constexpr const char* cursor_color_question = "\x1b]12;?\x07";
constexpr const char* device_attributes_question = "\x1b[c";
// Whether the whole screen is in reverse video (DECSCNM) now.
constexpr const char* reverse_screen_question = "\x1b[?5$p";
constexpr int reverse_screen_mode = 5;
constexpr int mode_reset = 2;
constexpr int answer_wait_ms = 40;
// The cursor's colour while the game runs: the PC's light grey, which shows
// on the game's black cells whatever the user's theme paints the cursor.
constexpr const char* game_cursor_color = "rgb:aa/aa/aa";
// The kernel's largest terminal: sizes beyond are not believed.
constexpr int largest_size = 65535;

// What a crashing program writes and sets to give the terminal back: the
// shell's tty modes, the writer's leaving bytes and the user's own stderr. A
// signal handler can reach nothing else, so it lives here, once.
struct CrashRestore {
  int fd = -1;
  termios modes{};
  bool have_modes = false;
  int user_stderr = -1;
  char bytes[512] = {};
  std::size_t length = 0;
};
CrashRestore crash_restore;

void on_crash_signal(int sig) {
  if (crash_restore.length > 0 &&
      write(crash_restore.fd, crash_restore.bytes, crash_restore.length) < 0) {
  }
  if (crash_restore.have_modes) tcsetattr(crash_restore.fd, TCSADRAIN, &crash_restore.modes);
  if (crash_restore.user_stderr >= 0) dup2(crash_restore.user_stderr, STDERR_FILENO);
  std::raise(sig);
}

// SIGTSTP alone, the set held back while the game holds the terminal.
sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  return set;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

// The characters drawn as ASCII stand-ins: all without a UTF-8 locale, and
// those not one column wide.
std::array<bool, 256> ascii_glyphs() {
  std::array<bool, 256> ascii{};
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  for (int code = 0; code < 256; ++code) {
    const auto wide = static_cast<wchar_t>(cp437_to_unicode(static_cast<std::uint8_t>(code)));
    ascii[static_cast<std::size_t>(code)] = !utf8 || wcwidth(wide) != 1;
  }
  return ascii;
}

// Whether the cursor colour a terminal reported ("rgb:RRRR/GGGG/BBBB") is
// too dark to show on a black cell.
bool dark_color(const std::string& report) {
  unsigned r = 0;
  unsigned g = 0;
  unsigned b = 0;
  if (std::sscanf(report.c_str(), "rgb:%x/%x/%x", &r, &g, &b) != 3) return false;
  const std::size_t digits = report.find('/') - 4;
  const unsigned full = digits >= 4 ? 0xFFFF : digits == 3 ? 0xFFF : digits == 2 ? 0xFF : 0xF;
  return r + g + b < full;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(bool mute, std::string& reason) {
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalConsole> con(new TerminalConsole(mute));
  // The signals are caught first, so that a Ctrl-C at once ends the game as
  // a later one does.
  con->stop_signals_.emplace(false);
  con->stop_signals_->watch_terminal();
  if (!con->load_description(reason)) return nullptr;
  con->save_shell_modes();
  con->set_input_modes();
  // The questions are the first bytes, before the log is set up.
  con->ask_terminal();
  con->start_sound();
  con->arm_crash_restore();
  con->take_terminal();
  return con;
}

TerminalConsole::TerminalConsole(bool mute) : library_log_(default_stderr_log_path()) {
  decide_sound(mute, speaker_built());
  const char* delay = std::getenv("ESCDELAY");
  escape_wait_ms_ = delay != nullptr && *delay != '\0' ? std::clamp(std::atoi(delay), 0, 10000)
                                                       : default_escape_wait_ms;
}

bool TerminalConsole::load_description(std::string& reason) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    reason = "this game needs a terminal, and standard input or output is not one";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    reason = "TERM is not set; set it to your terminal's type";
    return false;
  }
  input_fd_ = STDIN_FILENO;
  output_fd_ = STDOUT_FILENO;
  // A terminal that says it takes direct colour gets the entry of its
  // family that uses it, where the database has one.
  TerminalCaps caps;
  bool loaded = false;
  const char* colorterm = std::getenv("COLORTERM");
  for (const std::string& direct : direct_color_terms(term, colorterm ? colorterm : "")) {
    std::string ignored;
    if (load_terminal_caps(direct, output_fd_, caps, ignored)) {
      loaded = true;
      break;
    }
  }
  if (!loaded && !load_terminal_caps(term, output_fd_, caps, reason)) return false;
  writer_.emplace(std::move(caps), ascii_glyphs());
  int lines = 0;
  int columns = 0;
  if (read_size(lines, columns)) writer_->resize(lines, columns);
  return true;
}

void TerminalConsole::start_sound() {
  // Muted, or where no audio library is there to print, nothing needs the
  // log: it is not even opened.
  if (sound_way() != SoundWay::speaker) return;
  // From here to the end the game's own messages are done with; the audio
  // libraries may print at any moment while the device opens and closes.
  library_log_.start();
  crash_restore.user_stderr = library_log_.user_stderr();
}

Speaker* TerminalConsole::speaker() {
  if (sound_way() != SoundWay::speaker) return nullptr;
  if (!speaker_) {
    speaker_.emplace();
    sound_trouble_ = speaker_->trouble();
    // Said in the log now, and on the terminal once the game gives it back.
    if (!sound_trouble_.empty()) std::fprintf(stderr, "%s\n", sound_trouble_.c_str());
  }
  return &*speaker_;
}

void TerminalConsole::save_shell_modes() {
  have_shell_modes_ = tcgetattr(input_fd_, &shell_modes_) == 0;
  crash_restore.fd = output_fd_;
  crash_restore.modes = shell_modes_;
  crash_restore.have_modes = have_shell_modes_;
}

void TerminalConsole::set_input_modes() {
  if (!have_shell_modes_) return;
  termios modes = shell_modes_;
  // No echo and no line editing; Ctrl-C and Ctrl-Z stay signals.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Ctrl-S and Ctrl-Q are keys like any other (they beep), not flow control,
  // which would freeze the screen with no sign why; Enter is 13 and Ctrl-J
  // 10, as on a PC.
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(input_fd_, TCSADRAIN, &modes);
}

void TerminalConsole::ask_terminal() {
  const TerminalCaps& caps = writer_->caps();
  // DECSCUSR 0 is the user's own shape on some terminals but a blinking
  // block on others (xterm): a terminal with shapes is asked which it shows,
  // before its alternate screen (kitty keeps one for each screen).
  const bool ask_style = !caps.ss.empty();
  // A terminal with xterm's alternate screen takes xterm's colour question;
  // the Linux console would print it.
  const bool ask_color = caps.cs.empty() && caps.smcup.find("[?1049h") != std::string::npos;
  if (!caps.cs.empty()) writer_->set_cursor_color(with_text(caps.cs, game_cursor_color), caps.cr);
  // A terminal that may not answer the colour question, on a light theme,
  // is asked whether its screen is reversed now: where its cursor stays in
  // the theme's dark text colour, reversing the screen for the game is what
  // lights it on black, and exactly undone at the end.
  const char* colorfgbg = std::getenv("COLORFGBG");
  const bool ask_reverse = ask_color && writer_->can_reverse_screen() && colorfgbg != nullptr &&
                           light_background(colorfgbg);
  if (!ask_style && !ask_color) return;
  std::string questions = ask_style ? cursor_style_question : "";
  if (ask_color) questions += cursor_color_question;
  if (ask_reverse) questions += reverse_screen_question;
  questions += device_attributes_question;
  write_all(output_fd_, questions);
  const auto start = Clock::now();
  bool answered = false;
  for (int left = answer_wait_ms; left > 0 && !answered;
       left = answer_wait_ms - elapsed_ms(start)) {
    pollfd fd = {input_fd_, POLLIN, 0};
    if (::poll(&fd, 1, left) <= 0 || (fd.revents & POLLIN) == 0) break;
    // Keys typed this early are kept; the answers are never one of them.
    if (!read_arrived()) break;
    answered = decoder_.take_device_attributes();
  }
  while (decoder_.has_key()) queue_key(decoder_.take_key());
  if (const std::optional<std::string> report = decoder_.take_setting_report()) {
    // A terminal that does not know the question says so: DECSCUSR 0 stays.
    if (const std::optional<int> style = cursor_style_in(*report)) {
      writer_->set_own_cursor_style(*style);
    }
  }
  const std::optional<ModeReport> reversed = decoder_.take_mode_report();
  if (const std::optional<std::string> color = decoder_.take_color_report()) {
    if (dark_color(*color)) {
      writer_->set_cursor_color(std::string("\x1b]12;") + game_cursor_color + "\x07",
                                "\x1b]12;" + *color + "\x07");
    }
  } else if (reversed && reversed->mode == reverse_screen_mode && reversed->setting == mode_reset) {
    // Its cursor's colour could not be asked, so it is left as it is.
    writer_->reverse_screen();
  }
}

void TerminalConsole::arm_crash_restore() {
  const std::string restore = writer_->leave();
  crash_restore.length = std::min(restore.size(), sizeof crash_restore.bytes);
  std::memcpy(crash_restore.bytes, restore.data(), crash_restore.length);
  for (const int sig : crash_signals) {
    set_signal_handler(sig, on_crash_signal, SA_RESETHAND | SA_NODEFER);
  }
  // Ctrl-Z is held back for the whole game and seen on a descriptor, so
  // that the stop happens only where the terminal has been given back (see
  // stop_for_shell). The speaker's threads, started later, inherit the mask.
  const sigset_t stop = stop_set();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  stop_fd_ = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  // The waits watch the signals' pipe and the Ctrl-Z through one descriptor.
  events_fd_ = epoll_create1(EPOLL_CLOEXEC);
  for (const int fd : {stop_signals_->wake_fd(), stop_fd_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (fd >= 0 && events_fd_ >= 0) epoll_ctl(events_fd_, EPOLL_CTL_ADD, fd, &event);
  }
}

void TerminalConsole::take_terminal() {
  writer_->enter(out_);
  flush();
  active_ = true;
  redraw_all_cells();
}

TerminalConsole::~TerminalConsole() {
  // The speaker goes first, so that what closing the device prints is logged.
  speaker_.reset();
  restore_terminal();
  if (stop_fd_ >= 0) close(stop_fd_);
  if (events_fd_ >= 0) close(events_fd_);
}

void TerminalConsole::give_back() { restore_terminal(); }

void TerminalConsole::restore_terminal() {
  if (!active_) return;
  active_ = false;
  crash_restore.length = 0;
  crash_restore.user_stderr = -1;
  out_.clear();
  write_all(output_fd_, writer_->leave());
  if (have_shell_modes_) tcsetattr(input_fd_, TCSADRAIN, &shell_modes_);
  for (const int sig : crash_signals) set_signal_handler(sig, SIG_DFL);
  if (stop_signals_) stop_signals_->release();
  library_log_.stop();
  if (!sound_trouble_.empty()) {
    std::fprintf(stderr, "%s: no sound, the terminal bell stood in: %s\n", program_name,
                 sound_trouble_.c_str());
    sound_trouble_.clear();
  }
  // A Ctrl-Z that came meanwhile stops the program now, with the terminal
  // the shell's; so does every later one, and a program started in place of
  // this one gets the signal as it should.
  const sigset_t stop = stop_set();
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

void TerminalConsole::flush() {
  write_all(output_fd_, out_);
  out_.clear();
}

bool TerminalConsole::read_size(int& lines, int& columns) const {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  lines = std::min<int>(size.ws_row, largest_size);
  columns = std::min<int>(size.ws_col, largest_size);
  return true;
}

void TerminalConsole::terminal_gone() {
  restore_terminal();
  const int sig = StopSignals::pending();
  // Nothing can be read any more: no screen of the game can go on.
  end_run(sig != 0 ? 128 + sig : 1);
}

void TerminalConsole::check_events(bool woken) {
  if (const int sig = StopSignals::pending(); sig != 0) {
    restore_terminal();
    end_run(128 + sig);
  }
  if (!active_) return;
  // A Ctrl-Z wakes the waits, which look for it then; drawing goes on meanwhile.
  pollfd stop = {stop_fd_, POLLIN, 0};
  if (woken && stop_fd_ >= 0 && ::poll(&stop, 1, 0) > 0 && (stop.revents & POLLIN) != 0) {
    stop_for_shell();
  }
  const bool resumed = StopSignals::take_resumed();
  const bool resized = StopSignals::take_resized();
  if (resumed) {
    // Stopped by a signal the game cannot catch (SIGSTOP): the shell may
    // have changed the modes and the screen meanwhile.
    set_input_modes();
    writer_->forget();
    writer_->enter(out_);
    redraw_all_cells();
  }
  if (resized || resumed) {
    int lines = 0;
    int columns = 0;
    if (read_size(lines, columns)) {
      writer_->resize(lines, columns);
      redraw_all_cells();
    }
  }
}

void TerminalConsole::stop_for_shell() {
  // The terminal goes back as at the end, the stop itself is the kernel's:
  // SIGTSTP, still pending, is let in with its default action. Where a
  // SIGCONT came after it, the kernel has already dropped it, and the
  // program goes on at once.
  out_.clear();
  write_all(output_fd_, writer_->leave());
  if (have_shell_modes_) tcsetattr(input_fd_, TCSADRAIN, &shell_modes_);
  const sigset_t stop = stop_set();
  set_signal_handler(SIGTSTP, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Anything still noted is gone with the stop.
  signalfd_siginfo info{};
  while (read(stop_fd_, &info, sizeof info) > 0) {
  }
  // Back: the modes the shell has now are the ones to give back.
  save_shell_modes();
  set_input_modes();
  writer_->forget();
  writer_->enter(out_);
  StopSignals::take_resumed();
  int lines = 0;
  int columns = 0;
  if (read_size(lines, columns)) writer_->resize(lines, columns);
  redraw_all_cells();
}

void TerminalConsole::wait_while_too_small() {
  writer_->size_request(out_);
  flush();
  int shown_lines = writer_->state().lines;
  int shown_columns = writer_->state().columns;
  while (!writer_->fits()) {
    // Keys typed at the request are not meant for a screen that cannot be seen.
    input_left_ = false;
    wait_for_input(-1);
    for (int n = 0; n < reads_per_size_check && input_arrived() && read_arrived(); ++n) {
    }
    input_ready_ = false;
    while (decoder_.has_key()) decoder_.take_key();
    check_events(false);
    const TerminalState& now = writer_->state();
    if (!writer_->fits() && (now.lines != shown_lines || now.columns != shown_columns)) {
      shown_lines = now.lines;
      shown_columns = now.columns;
      writer_->size_request(out_);
      flush();
    }
  }
  redraw_all_cells();
}

bool TerminalConsole::ready_to_draw(bool may_wait) {
  check_events(false);
  if (!active_) return false;
  if (!writer_->fits()) {
    if (!may_wait) return false;
    wait_while_too_small();
  }
  return true;
}

void TerminalConsole::show(const FrameUpdate& update) {
  writer_->frame(update, out_);
  flush();
}

bool TerminalConsole::read_arrived() {
  std::array<char, bytes_per_read> bytes{};
  const ssize_t n = read(input_fd_, bytes.data(), bytes.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // Readable with nothing to read, or an error: the terminal is gone.
  if (n <= 0) terminal_gone();
  for (ssize_t i = 0; i < n; ++i)
    decoder_.feed_byte(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]));
  input_left_ = static_cast<std::size_t>(n) == bytes.size();
  return true;
}

bool TerminalConsole::wait_for_input(int milliseconds) {
  if (input_left_) return true;
  std::array<pollfd, 2> fds = {pollfd{input_fd_, POLLIN, 0}, pollfd{events_fd_, POLLIN, 0}};
  const int ready = ::poll(fds.data(), fds.size(), milliseconds);
  if (ready <= 0) {
    // A wait that ran out found the input empty as it ended: the look that
    // follows it need not ask again.
    input_empty_ = ready == 0;
    check_events(false);
    return ready < 0;
  }
  const bool woken = (fds[1].revents & POLLIN) != 0;
  if (woken) stop_signals_->drain();
  check_events(woken);
  input_empty_ = false;
  input_ready_ = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
    terminal_gone();
  }
  return true;
}

void TerminalConsole::rest(int milliseconds) {
  const auto start = Clock::now();
  pollfd events = {events_fd_, POLLIN, 0};
  bool woken = false;
  for (int left = milliseconds; left > 0; left = milliseconds - elapsed_ms(start)) {
    check_events(woken);
    woken = ::poll(&events, 1, left) > 0;
    if (woken) stop_signals_->drain();
  }
  check_events(woken);
}

bool TerminalConsole::input_arrived() const {
  pollfd fd = {input_fd_, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool TerminalConsole::take_input() {
  check_events(false);
  // Nothing is read where nothing has arrived: the wait said so, or a look does.
  // A read that filled its buffer may have taken the last byte there was:
  // only a look tells, since a read with nothing there would wait.
  const bool ready = std::exchange(input_ready_, false);
  const bool empty = std::exchange(input_empty_, false);
  if (!ready && (empty || !input_arrived())) {
    input_left_ = false;
    decoder_.finish();
    while (decoder_.has_key()) queue_key(decoder_.take_key());
    return false;
  }
  read_arrived();
  // The rest of a sequence may be a moment behind its start: it is waited
  // for on the input itself, and when it does not come, the part that came
  // is one key.
  while (!input_left_ && decoder_.inside_sequence()) {
    pollfd fd = {input_fd_, POLLIN, 0};
    if (::poll(&fd, 1, escape_wait_ms_) <= 0 || !read_arrived()) break;
  }
  if (!input_left_) decoder_.finish();
  while (decoder_.has_key()) queue_key(decoder_.take_key());
  return input_left_;
}

bool TerminalConsole::play_sound(double hz, double seconds) {
  Speaker* speaker = this->speaker();
  return speaker != nullptr && speaker->play(hz, seconds);
}

bool TerminalConsole::ring_bell() {
  // The bell goes out through the one buffer, like every other byte.
  writer_->bell(out_);
  flush();
  return true;
}
