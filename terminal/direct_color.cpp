/*
 * Supplies the three parts of direct colour: RGB values for the PC's colours, terminal type names
 * to try, and a rewrite of a colour-setting string. The functions share no state and work only on
 * their arguments.
 */
#include "terminal/direct_color.hpp"

#include <array>

namespace {

// Index bits 1, 2 and 4 are blue, green and red, and 8 is bright; 6 is brown, 0xAA5500, with its
// green halved.
constexpr std::array<std::uint32_t, 16> pc_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool ends_with(std::string_view text, std::string_view end) {
  // The size test comes first because the subtraction would wrap for a shorter text and make
  // substr throw.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::uint32_t pc_rgb(int pc) { return pc_palette[static_cast<std::size_t>(pc & 15)]; }

std::vector<std::string> direct_color_terms(std::string_view term, std::string_view colorterm) {
  if (colorterm != "truecolor" && colorterm != "24bit") return {};
  if (term.empty() || term.find("-direct") != std::string_view::npos) return {};
  // The family: the name without its colour count ("-256color", "-color").
  std::string_view family = term;
  for (const std::string_view count : {"-256color", "-88color", "-16color", "-color"}) {
    if (ends_with(family, count)) {
      family.remove_suffix(count.size());
      break;
    }
  }
  std::vector<std::string> terms = {std::string(family) + "-direct"};
  // "xterm-kitty" and its kin: a terminal of its own that says it is xterm-like.
  constexpr std::string_view xterm_like = "xterm-";
  // "xterm-kitty" gives "xterm-kitty-direct", then "kitty-direct"; a bare "xterm-" adds nothing
  // here.
  if (family.substr(0, xterm_like.size()) == xterm_like && family.size() > xterm_like.size()) {
    terms.push_back(std::string(family.substr(xterm_like.size())) + "-direct");
  }
  return terms;
}

std::string always_rgb(std::string_view set_color) {
  std::string out;
  // "%p1%{N}%<" is the test "the value is below N".
  constexpr std::string_view value = "%p1%{";
  constexpr std::string_view below = "}%<";
  std::size_t at = 0;
  while (at < set_color.size()) {
    const std::size_t found = set_color.find(value, at);
    if (found == std::string_view::npos) break;
    const std::size_t digits = found + value.size();
    std::size_t end = digits;
    while (end < set_color.size() && set_color[end] >= '0' && set_color[end] <= '9') ++end;
    out += set_color.substr(at, digits - at);
    if (end > digits && set_color.substr(end, below.size()) == below) {
      // "%p1%{8}%<" becomes "%p1%{0}%<", false for any colour from 0 up. One digit replaces one or
      // more, so the string never grows, which use_color_strings relies on.
      out += '0';
    } else {
      out += set_color.substr(digits, end - digits);
    }
    at = end;
  }
  out += set_color.substr(at);
  return out;
}
