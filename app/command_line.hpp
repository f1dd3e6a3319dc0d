#pragma once

#include <string>
#include <vector>

// What the player asked for on the command line.
enum class Edition { automatic, terminal, window };

struct CommandLine {
  enum class Action { play, help, version, wrong };
  Action action = Action::play;
  Edition edition = Edition::automatic;
  bool mute = false;
  // For a wrong command line: the one line that says what is wrong.
  std::string complaint;
};

// Reads the arguments after the program's name. The first --help or
// --version wins over everything after it; anything unknown is wrong.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage that --help prints; a build without a window says it has none.
std::string usage_text(bool window_built);
std::string version_text();

// Which edition runs: the one asked for, else the terminal when standard
// input and output are one, else the window when there is a display.
// Automatic with neither gives automatic: there is nothing to play on.
Edition choose_edition(Edition asked, bool on_terminal, bool display_present);
