#include "console/terminal_console.hpp"
#include "game/main_flow.hpp"

int main() {
  TerminalConsole con;
  run_program(con);
}
