#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/main_flow.hpp"
#include "console/program_name.hpp"
#include "terminal/terminal_console.hpp"
#include "window/window_module.hpp"

namespace {

#ifdef VT_HAVE_WINDOW
constexpr bool window_built = true;
#else
constexpr bool window_built = false;
#endif

bool display_present() { return window_built && window_display_available(); }

// The console of the edition chosen, or nothing and the reason.
std::unique_ptr<Console> open_console(Edition edition, bool mute, std::string& reason) {
  if (edition == Edition::window) {
#ifdef VT_HAVE_WINDOW
    WindowOptions options;
    options.mute = mute;
    return open_window_edition(std::move(options), window_module_print(), reason);
#else
    reason = "this build has no window edition (it was built without SDL2); play it in a terminal";
    return nullptr;
#endif
  }
  return TerminalConsole::open(mute, reason);
}

// Says what went wrong, under the program's name, and gives the status for it.
int complain(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program_name, reason.c_str());
  return 1;
}

// Prints text on stdout for --help or --version; a text that could not be
// written (a full disk, a closed pipe) is an error, said on stderr.
int print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return complain(std::string("cannot write the text: ") + std::strerror(errno));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::help:
      return print(usage_text(window_built));
    case CommandLine::Action::version:
      return print(version_text());
    case CommandLine::Action::wrong:
      std::fprintf(stderr, "%s\n", line.complaint.c_str());
      return 2;
    case CommandLine::Action::play:
      break;
  }
  const bool on_terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  const Edition edition = choose_edition(line.edition, on_terminal, display_present());
  if (edition == Edition::automatic) {
    return complain(window_built
                        ? "this game needs a terminal or a display for its window, and standard "
                          "input or output is not a terminal and there is no display"
                        : "this game needs a terminal, and standard input or output is not one");
  }
  std::string reason;
  std::unique_ptr<Console> con = open_console(edition, line.mute, reason);
  if (!con) return complain(reason);
  const int status = run_program(*con);
  // The terminal or the window is given back before the program ends.
  con.reset();
  return status;
}
