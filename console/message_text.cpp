/*
 * The cut comes before the escaping, so the result can hold four characters for each kept byte
 * plus the dots: a newline becomes \x0a.
 */
#include "console/message_text.hpp"

std::string message_text(std::string_view text, std::size_t most) {
  constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  const std::string_view kept = text.substr(0, most);
  for (const char ch : kept) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += ch;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    }
  }
  if (kept.size() < text.size()) shown += "...";
  return shown;
}
