/*
 * Reads the local clock, shifts dates by whole days and converts date-times to and from a fixed
 * 19-character text. ToString and Parse are a pair sharing one layout, and the helpers give Parse
 * its digit and month-length checks. The fields are plain numbers without a zone, so a day shift
 * is pure calendar arithmetic.
 */
#include "data/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace VantorFramework {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The caller must have checked the length, since nothing here guards the index; signs and spaces
// fail like letters.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& out) {
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

DateTime DateTime::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

DateTime DateTime::AddDays(int days) const {
  using namespace std::chrono;
  // Counting in whole days lets the library carry over months and years: 2024-02-28 plus 2 gives
  // 2024-03-01.
  const sys_days moved =
      sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
      std::chrono::days(days);
  const year_month_day ymd(moved);
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          hour,
          minute,
          second};
}

std::string DateTime::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  DateTime t;
  if (!ReadDigits(text, 0, 4, t.year) || !ReadDigits(text, 5, 2, t.month) || !ReadDigits(text, 8, 2, t.day) ||
      !ReadDigits(text, 11, 2, t.hour) || !ReadDigits(text, 14, 2, t.minute) || !ReadDigits(text, 17, 2, t.second))
    return std::nullopt;
  // The month is tested before DaysInMonth indexes its array with it; 2023-02-29 has the right
  // shape but fails here, as that month has 28 days.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

}  // namespace VantorFramework
