/*
 * Formats the current local time with strftime, from the reentrant localtime_r.
 */
#include "console/time_of_day.hpp"

#include <ctime>

std::string local_time_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}
