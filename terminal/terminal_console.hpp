#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "console/console_core.hpp"
#include "console/stderr_log.hpp"
#include "console/stop_signals.hpp"
#include "sound/speaker.hpp"
#include "terminal/frame_writer.hpp"
#include "terminal/key_decoder.hpp"

// The Console on a real terminal, through its terminfo description only: the
// frame writer turns each frame into bytes, which leave in one write; keys
// are read as bytes into the key decoder. The 40 x 25 screen is drawn
// centred; only cells that changed since the last frame are written, and
// nothing at all while the program waits for a key. A terminal too small for
// the screen pauses the program behind a request to enlarge it.
//
// The ending signals (StopSignals) give the terminal back and end the game
// with status 128 + the signal; Ctrl-Z gives it back, stops, and takes it
// again on fg. While the game holds the terminal, stderr goes to a log
// (default_stderr_log_path()), so that what the audio libraries print never
// lands on the screen.
class TerminalConsole final : public ConsoleCore {
 public:
  // Takes the terminal, or says in reason why it cannot (not a terminal, an
  // unknown TERM) and returns nothing. Muted, the game makes no sound at
  // all: the audio device is never opened and the terminal bell never rung,
  // while beeps and tones take their time.
  static std::unique_ptr<TerminalConsole> open(bool mute, std::string& reason);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

 private:
  using Clock = std::chrono::steady_clock;

  explicit TerminalConsole(bool mute);

  // Reads the terminal's description; false, with reason, when it is unusable.
  bool load_description(std::string& reason);
  // From here on stderr goes to the log, where the audio libraries write.
  void start_sound();
  // The speaker, made when the first sound is due, so that its module and
  // the audio libraries load only then; null when muted.
  Speaker* speaker();
  // Keeps the modes the terminal has now, to be given back exactly.
  void save_shell_modes();
  // Keys as a PC has them: no echo, no line editing, no flow control, Enter
  // 13 and Ctrl-J 10; Ctrl-C and Ctrl-Z still signals.
  void set_input_modes();
  // Asks the terminal, before its alternate screen, for the user's cursor
  // style (DECRQSS) and, where terminfo cannot set it, its cursor colour; a
  // terminal that answers does so at once, and the wait ends with its
  // answer to a device attributes request that follows the questions.
  void ask_terminal();
  // Takes the terminal: its modes, the writer's entering bytes, every cell.
  void take_terminal();
  // What a crash writes to give the terminal back, and the handlers that do it.
  void arm_crash_restore();

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  bool play_sound(double hz, double seconds) override;
  bool ring_bell() override;
  void give_back() override;

  // Sends what the writer wrote, in one piece.
  void flush();
  // Reads what has arrived into the decoder; false when nothing was there.
  bool read_arrived();
  // Whether input (or its end) is there to read, without waiting.
  bool input_arrived() const;
  // The terminal's size now; false when it cannot be had.
  bool read_size(int& lines, int& columns) const;
  // Looks at what the signals and the terminal reported: ends the game on an
  // ending signal, takes a new size, and where a wait was woken by the
  // signals, stops on Ctrl-Z.
  void check_events(bool woken);
  // Gives the terminal back, stops until fg, and takes it again; nothing
  // when a SIGCONT came after the Ctrl-Z.
  void stop_for_shell();
  // Shows the request until the terminal is large enough, then redraws.
  void wait_while_too_small();
  // The terminal went away: give back what can be, and end.
  [[noreturn]] void terminal_gone();
  void restore_terminal();

  // Declared before the speaker, which may print into it until it is gone.
  StderrLog library_log_;
  // Caught once the terminal is taken; let go when it is given back.
  std::optional<StopSignals> stop_signals_;
  // Empty until the first sound, when muted, and where no speaker can sound
  // (the bell stands in).
  std::optional<Speaker> speaker_;
  // Why the speaker module could not be loaded, said once the terminal is back.
  std::string sound_trouble_;
  KeyDecoder decoder_;
  std::optional<FrameWriter> writer_;
  // The one buffer every byte for the terminal goes through.
  std::string out_;

  bool active_ = false;
  int input_fd_ = 0;
  int output_fd_ = 1;
  // The modes the shell had, given back exactly.
  termios shell_modes_{};
  bool have_shell_modes_ = false;
  // Readable while a Ctrl-Z waits (SIGTSTP is held back the whole game).
  int stop_fd_ = -1;
  // Readable when the signals' pipe or stop_fd_ is: what the waits watch.
  int events_fd_ = -1;
  int escape_wait_ms_ = 25;
  bool input_left_ = false;   // the last read filled its buffer
  bool input_ready_ = false;  // the last wait found input to read
  bool input_empty_ = false;  // the last wait ran out with nothing to read
};
