#include "console/pc_keys.hpp"

#include <array>

Key function_key(int n) {
  if (n <= 10) return extended_key(static_cast<char>(scan::f1 + n - 1));
  return extended_key(n == 11 ? scan::f11 : scan::f12);
}

char alt_scan_code(char32_t ch) {
  // The PC numbers its keys row by row: Q to P, A to L, Z to M, then Alt+1
  // to Alt+0 are 120 to 129.
  static constexpr std::array<char, 26> letters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};
  if (ch >= 'a' && ch <= 'z') return letters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return letters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<char>(120 + (ch - '1'));
  if (ch == '0') return static_cast<char>(129);
  return 0;
}

int control_character(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<int>(ch - 'a') + 1;
  if (ch >= 'A' && ch <= 'Z') return static_cast<int>(ch - 'A') + 1;
  switch (ch) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    case '6':
      return 30;
    case '-':
    case '_':
      return 31;
    default:
      return -1;
  }
}
