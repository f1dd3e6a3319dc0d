#include "terminal/terminal_console.hpp"
#include "app/main_flow.hpp"

int main() {
  TerminalConsole con;
  run_program(con);
}
