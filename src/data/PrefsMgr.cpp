/*
 * Holds the table that maps preference keys to their stored key text and default, and the
 * non-template half of the typed access built on it. A get or set finds the key's entry, expands
 * its text with the arguments into the stored key, then goes to the platform store. The sound and
 * music setters also notify a callback.
 */
#include "data/PrefsMgr.h"

#include <charconv>

namespace VantorFramework {

const std::map<PrefKey, PrefEntry>& PrefConfig::KeyPrefs() {
  // The type of each default fixes how the key may be read: Gold holds the int 0, so GetValue<int>
  // works while GetValue<float> ends in WrongType.
  static const std::map<PrefKey, PrefEntry> table{
      {CurrencyType::Gold, {"gold", 0}},
      {PrefKeyDeclare::FirstPlay, {"FirstPlay", true}},
      {PrefKeyDeclare::DailyRefresh, {"DailyRefresh", DateTime::MinValue()}},
      {PrefKeyDeclare::Sound, {"Sound", true}},
      {PrefKeyDeclare::Music, {"Music", true}},
      {PrefKeyDeclare::Vibrate, {"Vibrate", true}},
      {PrefKeyDeclare::FirstEnterGameplay, {"FirstEnterGameplay", true}},
  };
  return table;
}

std::string PrefConfig::KeyName(const PrefKey& key) {
  if (const auto* k = std::get_if<PrefKeyDeclare>(&key)) {
    static constexpr const char* names[] = {"FirstPlay", "DailyRefresh", "Sound",
                                            "Music",     "Vibrate",      "FirstEnterGameplay"};
    // The names array follows the enumeration's order, so a new member needs its name at the same
    // place and a higher bound below; a number without a name prints as PrefKeyDeclare(9).
    const auto i = static_cast<int32_t>(*k);
    return i >= 0 && i < 6 ? std::string("PrefKeyDeclare.") + names[i] : "PrefKeyDeclare(" + std::to_string(i) + ")";
  }
  const auto i = static_cast<int32_t>(std::get<CurrencyType>(key));
  return i == 0 ? std::string("CurrencyType.Gold") : "CurrencyType(" + std::to_string(i) + ")";
}

const PrefEntry& PrefsMgr::Entry(const PrefKey& key) {
  const auto& table = PrefConfig::KeyPrefs();
  const auto it = table.find(key);
  if (it == table.end())
    throw std::out_of_range("preference " + PrefConfig::KeyName(key) + " has no entry in the key table");
  return it->second;
}

std::string PrefsMgr::StoredKey(const PrefKey& key, const std::vector<std::string>& paras) {
  const std::string& format = Entry(key).key;
  try {
    return FormatKey(format, paras);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument("preference " + PrefConfig::KeyName(key) + ": " + e.what());
  }
}

std::string PrefsMgr::FormatKey(std::string_view format, const std::vector<std::string>& paras) {
  auto bad = [&](const std::string& why) {
    return std::invalid_argument("key format \"" + std::string(format) + "\": " + why);
  };
  std::string out;
  // With the argument "7", "a{0}" becomes "a7", while "{{0}}" becomes "{0}" because doubled braces
  // are consumed as pairs before a placeholder is looked for.
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const bool doubled = i + 1 < format.size() && format[i + 1] == c;
    if (c == '}') {
      if (!doubled) throw bad("a lone '}'");
      out += '}';
      ++i;
    } else if (c != '{') {
      out += c;
    } else if (doubled) {
      out += '{';
      ++i;
    } else {
      const size_t close = format.find('}', i);
      if (close == std::string_view::npos) throw bad("an unclosed '{'");
      const std::string_view digits = format.substr(i + 1, close - i - 1);
      size_t index = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      // The number must fill the braces to the end: an empty pair, a sign, trailing characters or
      // a value too large for size_t is refused.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw bad("'{" + std::string(digits) + "}' is not a placeholder {N}");
      if (index >= paras.size())
        throw bad("placeholder {" + std::to_string(index) + "} but " + std::to_string(paras.size()) + " argument(s)");
      out += paras[index];
      i = close;
    }
  }
  return out;
}

std::string PrefsMgr::DefaultText(const PrefValue& value) {
  struct Visitor {
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const {
      char buf[32];
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
      return std::string(buf, ec == std::errc() ? end : buf);
    }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const DateTime& v) const { return v.ToString(); }
  };
  return std::visit(Visitor{}, value);
}

// DefaultOf calls this when the asked type differs from the default's, even if the store already
// holds a value, because the default is evaluated before the lookup.
void PrefsMgr::WrongType(const PrefKey& key, const char* asked) {
  throw std::logic_error("preference " + PrefConfig::KeyName(key) + " is not of type " + asked);
}

void PrefsMgr::IsSoundOn(bool value) {
  SetValue<bool>(PrefKeyDeclare::Sound, value);
  // Stored first, so a callback that reads IsSoundOn() sees the new value; calling an empty
  // std::function would throw, hence the test.
  if (onSoundChanged) onSoundChanged(value);
}

void PrefsMgr::IsMusicOn(bool value) {
  SetValue<bool>(PrefKeyDeclare::Music, value);
  if (onMusicChanged) onMusicChanged(value);
}

void PrefsMgr::IsVibrateOn(bool value) { SetValue<bool>(PrefKeyDeclare::Vibrate, value); }

}  // namespace VantorFramework
