#pragma once
// A calendar date and time of day, to the second, on the local clock (no zone).
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace VantorFramework {

/// Local date and time to the second; ordered chronologically.
struct DateTime {
  int year = 1;  ///< 1..9999
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  /// Year 1, January 1, 00:00:00.
  static constexpr DateTime MinValue() { return {}; }
  /// The local clock now.
  static DateTime Now();
  /// The same time of day `days` later (earlier when negative).
  DateTime AddDays(int days) const;
  /// "YYYY-MM-DD HH:MM:SS".
  std::string ToString() const;
  /// Reads exactly what ToString writes; nothing for any other text or an impossible date.
  static std::optional<DateTime> Parse(std::string_view text);

  auto operator<=>(const DateTime&) const = default;
};

}  // namespace VantorFramework
