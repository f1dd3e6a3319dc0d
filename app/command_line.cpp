#include "app/command_line.hpp"

#include "console/program_name.hpp"

namespace {

CommandLine wrong(const std::string& complaint) {
  CommandLine line;
  line.action = CommandLine::Action::wrong;
  line.complaint =
      std::string(program_name) + ": " + complaint + "; see '" + program_name + " --help'";
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (argument == "--mute") {
      line.mute = true;
    } else if (argument == "--window" || argument == "--terminal") {
      const Edition edition = argument == "--window" ? Edition::window : Edition::terminal;
      if (line.edition != Edition::automatic && line.edition != edition) {
        return wrong("--window and --terminal cannot both be given");
      }
      line.edition = edition;
    } else if (!argument.empty() && argument[0] == '-') {
      return wrong("unknown option '" + argument + "'");
    } else {
      return wrong("unexpected argument '" + argument + "'");
    }
  }
  return line;
}

std::string usage_text(bool window_built) {
  std::string text = std::string("Usage: ") + program_name +
                     " [--terminal | --window] [--mute]\n"
                     "A letter-code guessing game for a 40 x 25 colour text screen.\n"
                     "\n"
                     "  --terminal  play in this terminal (at least 40 x 24)\n";
  text += window_built
              ? "  --window    play in a window of its own, with the PC's font and colours\n"
              : "  --window    (not in this build: it was made without SDL2)\n";
  text +=
      "  --mute      no sound at all: no speaker, no bell\n"
      "  --help      show this help and end\n"
      "  --version   show the version and end\n";
  if (window_built) {
    text +=
        "\n"
        "Without --terminal or --window the game plays in the terminal it is started\n"
        "from, or in a window when it is started without one.\n";
  }
  return text;
}

std::string version_text() { return std::string(program_name) + " " + VT_VERSION + "\n"; }

Edition choose_edition(Edition asked, bool on_terminal, bool display_present) {
  if (asked != Edition::automatic) return asked;
  if (on_terminal) return Edition::terminal;
  if (display_present) return Edition::window;
  return Edition::automatic;
}
