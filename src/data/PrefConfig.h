#pragma once
// The preference keys, and the table that gives each its stored key text and default.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "data/DateTime.h"

namespace VantorFramework {

/// The player's settings and first-time flags.
enum class PrefKeyDeclare : int32_t { FirstPlay, DailyRefresh, Sound, Music, Vibrate, FirstEnterGameplay };

/// Currencies kept in the store.
enum class CurrencyType : int32_t { Gold };

/// A preference key: one member of one key enumeration. Members of different enumerations are
/// different keys even when their numbers are equal.
using PrefKey = std::variant<PrefKeyDeclare, CurrencyType>;

/// A default value of the key table.
using PrefValue = std::variant<int, float, bool, std::string, DateTime>;

/// The stored key text (a composite format: "{0}" takes the first argument, "{{" is a brace)
/// and the value read when the store has nothing under it.
struct PrefEntry {
  std::string key;
  PrefValue defaultValue;
};

/// The preference key table.
class PrefConfig {
 public:
  PrefConfig() = delete;
  /// Built once on first use; the key texts are part of the stored data and never change.
  static const std::map<PrefKey, PrefEntry>& KeyPrefs();
  /// "PrefKeyDeclare.Sound", for messages.
  static std::string KeyName(const PrefKey& key);
};

}  // namespace VantorFramework
