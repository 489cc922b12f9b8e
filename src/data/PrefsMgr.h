#pragma once
// Typed access to the player's settings over the platform's persistent key-value store.
//
// int and float use the store's integer and float slots; bool the integer slot (1 true, 0
// false; only 1 reads true); any other type the string slot with the value's text (a DateTime
// as "YYYY-MM-DD HH:MM:SS"). Callers name keys by enumeration member, never by text.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/DateTime.h"
#include "data/PrefConfig.h"
#include "platform/prefs_store.h"

namespace VantorFramework {

/// Conversion of a string-slot value type to and from its stored text.
template <class T>
struct PrefText;
template <>
struct PrefText<std::string> {
  static std::string To(const std::string& v) { return v; }
  static std::optional<std::string> From(std::string_view t) { return std::string(t); }
};
template <>
struct PrefText<DateTime> {
  static std::string To(const DateTime& v) { return v.ToString(); }
  static std::optional<DateTime> From(std::string_view t) { return DateTime::Parse(t); }
};

/// The player's settings: static typed get, set and add by preference key. Main thread only.
class PrefsMgr {
 public:
  PrefsMgr() = delete;

  /// Called with the new value after IsSoundOn(bool) has stored it. The audio manager sets it
  /// to apply the switch while the game's root component exists; unset, storing is all.
  static inline std::function<void(bool)> onSoundChanged;
  /// As onSoundChanged, for IsMusicOn(bool).
  static inline std::function<void(bool)> onMusicChanged;

  /// The stored value, or the key table's default when the store has none. A stored text
  /// that does not read back as T throws std::runtime_error.
  template <class T, class... P>
  static T GetValue(const PrefKey& key, const P&... paras) {
    const PrefEntry& entry = Entry(key);
    const std::string stored = StoredKey(key, {ParaText(paras)...});
    auto& store = platform::PrefsStore::Default();
    if constexpr (std::is_same_v<T, bool>) {
      return store.GetInt(stored, DefaultOf<bool>(key, entry) ? 1 : 0) == 1;
    } else if constexpr (std::is_same_v<T, int>) {
      return store.GetInt(stored, DefaultOf<int>(key, entry));
    } else if constexpr (std::is_same_v<T, float>) {
      return store.GetFloat(stored, DefaultOf<float>(key, entry));
    } else {
      const std::string text = store.GetString(stored, DefaultText(entry.defaultValue));
      if (auto value = PrefText<T>::From(text)) return *value;
      throw std::runtime_error("preference " + PrefConfig::KeyName(key) + ": the stored text '" + text + "' under \"" +
                               stored + "\" does not read back as its type");
    }
  }

  /// Stores `value` under the key; committed at once.
  template <class T, class... P>
  static void SetValue(const PrefKey& key, const T& value, const P&... paras) {
    Entry(key);
    const std::string stored = StoredKey(key, {ParaText(paras)...});
    auto& store = platform::PrefsStore::Default();
    if constexpr (std::is_same_v<T, bool>) {
      store.SetInt(stored, value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, int>) {
      store.SetInt(stored, value);
    } else if constexpr (std::is_same_v<T, float>) {
      store.SetFloat(stored, value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      store.SetString(stored, std::string_view(value));
    } else {
      store.SetString(stored, PrefText<T>::To(value));
    }
  }

  /// int and float: stores the current value (or the default) plus `value`; an int sum beyond
  /// the 32-bit range stops at its limit. Other types: nothing.
  template <class T, class... P>
  static void AddValue(const PrefKey& key, const T& value, const P&... paras) {
    if constexpr (std::is_same_v<T, int>) {
      const int64_t sum = static_cast<int64_t>(GetValue<int>(key, paras...)) + value;
      const int64_t clamped =
          std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      SetValue<int>(key, static_cast<int>(clamped), paras...);
    } else if constexpr (std::is_same_v<T, float>) {
      SetValue<float>(key, GetValue<float>(key, paras...) + value, paras...);
    }
  }

  /// The sound switch ("Sound", default on).
  static bool IsSoundOn() { return GetValue<bool>(PrefKeyDeclare::Sound); }
  /// Stores the sound switch, then tells onSoundChanged.
  static void IsSoundOn(bool value);
  /// The music switch ("Music", default on).
  static bool IsMusicOn() { return GetValue<bool>(PrefKeyDeclare::Music); }
  /// Stores the music switch, then tells onMusicChanged.
  static void IsMusicOn(bool value);
  /// The vibration switch ("Vibrate", default on); stored only.
  static bool IsVibrateOn() { return GetValue<bool>(PrefKeyDeclare::Vibrate); }
  static void IsVibrateOn(bool value);

  /// The key text of `key` with its placeholders replaced by `paras`; throws
  /// std::invalid_argument for a malformed format or a missing argument.
  static std::string StoredKey(const PrefKey& key, const std::vector<std::string>& paras);
  /// A composite format: "{N}" is paras[N], "{{" and "}}" are single braces; arguments that
  /// no placeholder names are ignored. Throws std::invalid_argument naming what is wrong.
  static std::string FormatKey(std::string_view format, const std::vector<std::string>& paras);

 private:
  static const PrefEntry& Entry(const PrefKey& key);
  static std::string DefaultText(const PrefValue& value);
  [[noreturn]] static void WrongType(const PrefKey& key, const char* asked);

  template <class T>
  static T DefaultOf(const PrefKey& key, const PrefEntry& entry) {
    if (const T* v = std::get_if<T>(&entry.defaultValue)) return *v;
    WrongType(key, std::is_same_v<T, bool> ? "bool" : std::is_same_v<T, int> ? "int" : "float");
  }

  static std::string ParaText(std::string_view v) { return std::string(v); }
  template <class N>
  requires std::is_arithmetic_v<N>
  static std::string ParaText(N v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? end : buf);
  }
};

}  // namespace VantorFramework
