// Kept apart: the terminfo capability names are macros that would clash with
// every other name in a file.
#include "terminal/terminal_caps.hpp"

#include <term.h>

#include "console/message_text.hpp"
#include "terminal/direct_color.hpp"

namespace {

// Turns a terminfo entry into a TerminalCaps value and later fills in the parameters of its
// strings. setupterm makes the entry current, which the tigetstr and tigetnum lookups depend on.
// finished_caps then strips the padding and, for direct colour, rewrites the two colour strings
// before the entry is freed. An empty string stands for a missing capability throughout, and
// expanding one yields "" again.
constexpr int direct_colors = 0x1000000;

// A terminfo string as the database has it, "" where there is none.
std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  // Copied into a string here, since the entry is freed at the end of loading.
  return value;
}

}  // namespace

ColorTier color_tier(const TerminalCaps& caps) {
  // Both colour strings are needed: 256 colours without setab still count as none.
  if (caps.setaf.empty() || caps.setab.empty()) return ColorTier::none;
  // Tested from the largest down, so an in-between count falls to the tier below: 88 gives
  // sixteen.
  if (caps.colors >= direct_colors) return ColorTier::direct;
  if (caps.colors >= 256) return ColorTier::table256;
  if (caps.colors >= 16) return ColorTier::sixteen;
  if (caps.colors >= 8) return ColorTier::eight;
  return ColorTier::none;
}

std::string without_padding(std::string_view value) {
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '$' && at + 1 < value.size() && value[at + 1] == '<') {
      const std::size_t close = value.find('>', at);
      // An unclosed "$<" is kept as text. In "ab$<5>c", at jumps from 2 to 5, the loop steps to 6,
      // and "abc" results.
      if (close != std::string_view::npos) {
        at = close;
        continue;
      }
    }
    out += value[at];
  }
  return out;
}

TerminalCaps finished_caps(TerminalCaps raw) {
  for (std::string* cap :
       {&raw.cup,   &raw.hpa,   &raw.cuf1,  &raw.csr,   &raw.ind,   &raw.clear,
        &raw.sgr0,  &raw.op,    &raw.setaf, &raw.setab, &raw.bold,  &raw.rev,
        &raw.civis, &raw.cnorm, &raw.cvvis, &raw.ss,    &raw.smcup, &raw.rmcup,
        &raw.smkx,  &raw.rmkx,  &raw.bel,   &raw.cs,    &raw.cr,    &raw.flash}) {
    *cap = without_padding(*cap);
  }
  // Tested after the stripping, so a colour string that was only padding counts as missing.
  if (color_tier(raw) == ColorTier::direct) {
    raw.setaf = always_rgb(raw.setaf);
    raw.setab = always_rgb(raw.setab);
  }
  return raw;
}

bool light_background(std::string_view colorfgbg) {
  // The background is the last field: a colour number, or "default".
  const std::string_view background = colorfgbg.substr(colorfgbg.rfind(';') + 1);
  // Without a ';', rfind's npos plus 1 wraps to 0 and the whole value is compared.
  return background == "7" || background == "15";
}

bool load_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& reason) {
  int error = 0;
  // Given an error pointer, setupterm returns on failure instead of printing a message and
  // exiting.
  if (setupterm(term.c_str(), fd, &error) != 0) {
    reason =
        "unknown terminal type \"" + message_text(term) + "\"; set TERM to your terminal's type";
    return false;
  }
  TerminalCaps raw;
  raw.cup = string_capability("cup");
  raw.hpa = string_capability("hpa");
  raw.cuf1 = string_capability("cuf1");
  raw.csr = string_capability("csr");
  raw.ind = string_capability("ind");
  raw.clear = string_capability("clear");
  raw.sgr0 = string_capability("sgr0");
  raw.op = string_capability("op");
  raw.setaf = string_capability("setaf");
  raw.setab = string_capability("setab");
  raw.bold = string_capability("bold");
  raw.rev = string_capability("rev");
  raw.civis = string_capability("civis");
  raw.cnorm = string_capability("cnorm");
  raw.cvvis = string_capability("cvvis");
  raw.ss = string_capability("Ss");
  raw.smcup = string_capability("smcup");
  raw.rmcup = string_capability("rmcup");
  raw.smkx = string_capability("smkx");
  raw.rmkx = string_capability("rmkx");
  raw.bel = string_capability("bel");
  raw.cs = string_capability("Cs");
  raw.cr = string_capability("Cr");
  raw.flash = string_capability("flash");
  raw.colors = tigetnum("colors");
  // tigetnum reports an absent or non-numeric capability as a negative number.
  if (raw.colors < 0) raw.colors = 0;
  caps = finished_caps(raw);
  // The database's copy is not needed again: everything is in caps.
  del_curterm(cur_term);
  // By now caps has been overwritten, even though the call fails.
  if (caps.cup.empty()) {
    reason = "the terminal type \"" + message_text(term) + "\" cannot place the cursor";
    return false;
  }
  return true;
}

std::string with_numbers(const std::string& cap, int first, int second) {
  if (cap.empty()) return "";
  // tiparm's result lies in a buffer it reuses, so it is returned as a copy.
  const char* out = tiparm(cap.c_str(), first, second);
  return out != nullptr ? out : "";
}

std::string with_text(const std::string& cap, const std::string& text) {
  if (cap.empty()) return "";
  const char* out = tiparm(cap.c_str(), text.c_str());
  return out != nullptr ? out : "";
}
