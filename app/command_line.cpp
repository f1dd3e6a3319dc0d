/*
 * Turns the player's arguments into a CommandLine, builds the help and version texts, and settles
 * which edition runs. Parsing lets getopt_long walk a copy of the arguments and stops at the first
 * help, version or mistake; a mistake comes back as a finished complaint for the caller to print.
 * The caller then hands the edition asked for to choose_edition, with what it found out about the
 * terminal and the display. getopt keeps its place in global variables, so two threads must not
 * parse at once.
 */
#include "app/command_line.hpp"

#include <getopt.h>

#include "console/message_text.hpp"
#include "console/program_name.hpp"

namespace {

// Starts from a fresh CommandLine, so a --mute or an edition read before the mistake is dropped.
CommandLine wrong(const std::string& complaint) {
  CommandLine line;
  line.action = CommandLine::Action::wrong;
  line.complaint =
      std::string(program_name) + ": " + complaint + "; see '" + program_name + " --help'";
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  // The option reader takes a C argument vector; it does not change the
  // strings, only their order, and "+" keeps even that as given.
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  // getopt skips element 0, so the name fills it; optind can then index words directly.
  words.emplace_back(program_name);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, whose short strings may sit inside the string objects, so words
  // must not be resized from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // Codes from 256 up cannot collide with an option letter.
  enum : int { mute = 256, window, terminal, version };
  const option options[] = {
      {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, version},
      {"mute", no_argument, nullptr, mute},         {"window", no_argument, nullptr, window},
      {"terminal", no_argument, nullptr, terminal}, {nullptr, 0, nullptr, 0},
  };
  CommandLine line;
  // The reader starts afresh (0, not 1) and leaves the complaints to us.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int found = getopt_long(argc, argv.data(), "+h", options, nullptr);
    // Reading also ends at the first word that is no option: in "5 --help" the help is never
    // reached and 5 is the complaint.
    if (found == -1) break;
    switch (found) {
      case 'h':
        line.action = CommandLine::Action::help;
        return line;
      case version:
        line.action = CommandLine::Action::version;
        return line;
      case mute:
        line.mute = true;
        break;
      case window:
      case terminal: {
        const Edition edition = found == window ? Edition::window : Edition::terminal;
        // Repeating the same edition is accepted; only a differing second one is refused.
        if (line.edition != Edition::automatic && line.edition != edition) {
          return wrong("--window and --terminal cannot both be given");
        }
        line.edition = edition;
        break;
      }
      // For example, "--mute=3" leaves 256 in optopt, so the whole word is taken and the message
      // names --mute; "-x" leaves its letter and is named "-x".
      default: {
        // A short option is named by its letter; a long one (whose code is
        // past every letter, or none) by the word the reader stepped past.
        const std::string given = optopt > 0 && optopt < mute
                                      ? std::string("-") + static_cast<char>(optopt)
                                      : words[static_cast<std::size_t>(optind - 1)];
        if (given.find('=') != std::string::npos) {
          return wrong("the option '" + message_text(given.substr(0, given.find('='))) +
                       "' takes no value");
        }
        return wrong("unknown option '" + message_text(given) + "'");
      }
    }
  }
  if (optind < argc) {
    return wrong("unexpected argument '" + message_text(words[static_cast<std::size_t>(optind)]) +
                 "'");
  }
  return line;
}

std::string usage_text(bool window_built) {
  std::string text = std::string("Usage: ") + program_name +
                     " [--terminal | --window] [--mute]\n"
                     "A letter-code guessing game for a 40 x 25 colour text screen.\n"
                     "\n"
                     "  --terminal  play in this terminal (at least 40 x 24)\n";
  // --window parses in either build, so its line stays and gives the reason it cannot be used.
  text += window_built
              ? "  --window    play in a window of its own, with the PC's font and colours\n"
              : "  --window    (not in this build: it was made without SDL2)\n";
  text +=
      "  --mute      no sound at all: no speaker, no bell\n"
      "  -h, --help  show this help and end\n"
      "  --version   show the version and end\n";
  if (window_built) {
    text +=
        "\n"
        "Without --terminal or --window the game plays in the terminal it is started\n"
        "from, or in a window when it is started without one.\n";
  }
  return text;
}

// Ends in a newline because the caller writes it with fputs, which adds none.
std::string version_text() {
  return std::string(program_name) + " " + VT_VERSION +
         "\n"
         "Copyright (C) 2026 the VEXILAR TIRVEN developers.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// An edition asked for is returned untested; opening it is where it can fail. With both a terminal
// and a display, the terminal wins.
Edition choose_edition(Edition asked, bool on_terminal, bool display_present) {
  if (asked != Edition::automatic) return asked;
  if (on_terminal) return Edition::terminal;
  if (display_present) return Edition::window;
  return Edition::automatic;
}
