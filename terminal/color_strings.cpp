// Kept apart: the terminal library's capability names are macros that would
// clash with every other name in a file.
#include <cstring>
#include <string>

#include "terminal/direct_color.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

// Writes text over the capability's own string, which the terminal library
// reads whenever it sets a colour; text is never longer than what it
// replaces.
bool overwrite(const char* name, const std::string& text) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return false;
  if (text.empty() || text.size() > std::strlen(value)) return false;
  std::memcpy(value, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool use_color_strings(const std::string& setaf, const std::string& setab) {
  if (setaf.empty() || setab.empty() || cur_term == nullptr) return false;
  char* fg = tigetstr("setaf");
  char* bg = tigetstr("setab");
  if (fg == nullptr || bg == nullptr || fg == reinterpret_cast<char*>(-1) ||
      bg == reinterpret_cast<char*>(-1) || setaf.size() > std::strlen(fg) ||
      setab.size() > std::strlen(bg)) {
    return false;
  }
  return overwrite("setaf", setaf) && overwrite("setab", setab);
}
