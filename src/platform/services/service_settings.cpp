/*
 * Keeps a table of known setting keys, each with a default, a check and a meaning, and a set of
 * string values that starts from those defaults. Load reads a file and hands its text to Parse,
 * which passes each key and value to Set; Set looks the key up in the table and stores the value
 * only if that key's check accepts it. Problems come back as text, so one bad line costs only
 * itself, while Get and GetNumber throw when asked for something they cannot give. A shared
 * settings object lives in a ServiceSlot, whose maker loads the default file.
 */
#include "platform/service_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/ads_sdk.h"
#include "platform/app.h"
#include "platform/engine/service_slot.h"
#include "platform/log.h"

namespace platform {
namespace {

// How a key's value is checked; `expected` says it in a report.
struct Kind {
  // A plain function pointer, so a checker written as a lambda must capture nothing.
  bool (*check)(std::string_view);
  // Set puts this straight after "expected ", so it is worded as a noun phrase.
  const char* expected;
};

// The length must be exactly `n`; a longer value with a good start is refused, not cut.
bool AllOf(std::string_view v, size_t n, bool (*ok)(char)) {
  if (v.size() != n) return false;
  for (char c : v)
    if (!ok(c)) return false;
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }
bool IsLowerAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z'); }
// std::isalnum is undefined for negative values, which a plain char can hold for bytes above 127,
// hence the cast.
bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }
bool IsPrefixChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

// prefix (11 of a-z and '-'), 16 digits, the separator, 10 digits: 38 characters.
bool FirstNetworkForm(std::string_view v, char separator) {
  // The size test must come first: it keeps the fixed offsets inside the view, where substr would
  // throw and v[27] would read past the end. The prefix is at 0-10, the first digits at 11-26, the
  // separator at 27 and the last digits at 28-37.
  return v.size() == 38 && AllOf(v.substr(0, 11), 11, IsPrefixChar) && AllOf(v.substr(11, 16), 16, IsDigit) &&
         v[27] == separator && AllOf(v.substr(28), 10, IsDigit);
}

// Accepts a value only if the whole of it is a number: "1e3" passes, while "5s", "+1", " 1" and an
// empty value give nullopt. Parsing does not depend on the locale, so the decimal mark is a point.
std::optional<double> Number(std::string_view v) {
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // from_chars stops at the first character it cannot use, so the end is compared to catch
  // trailing text. It also reads "inf" and "nan" without error, which is why the finite test is
  // needed.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}
// Like Number but for whole numbers: "1.5" fails because parsing stops at the point, and a value
// too large for long long fails through the error code.
std::optional<long long> Integer(std::string_view v) {
  long long i = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), i);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return i;
}

const Kind kUnit2{[](std::string_view v) { return AllOf(v, 16, IsLowerHex); }, "16 lower-case hexadecimal digits"};
const Kind kUnit1{[](std::string_view v) { return FirstNetworkForm(v, '/'); },
                  "38 characters: an 11-character prefix of a-z and '-', 16 digits, '/', 10 digits"};
const Kind kUnit1OrEmpty{[](std::string_view v) { return v.empty() || FirstNetworkForm(v, '/'); },
                         "empty, or 38 characters: an 11-character prefix of a-z and '-', 16 digits, '/', 10 digits"};
const Kind kApp1{[](std::string_view v) { return FirstNetworkForm(v, '~'); },
                 "38 characters: an 11-character prefix of a-z and '-', 16 digits, '~', 10 digits"};
const Kind kSdkKey{[](std::string_view v) { return AllOf(v, 86, IsKeyChar); }, "86 letters, digits, '-' or '_'"};
const Kind kToken{[](std::string_view v) { return AllOf(v, 12, IsLowerAlnum); }, "12 lower-case letters and digits"};
const Kind kDevice{[](std::string_view v) { return AllOf(v, 32, IsUpperHex); }, "32 upper-case hexadecimal digits"};
// Only the scheme is checked, and in lower case; the rest of the URL is taken as it is.
const Kind kUrl{[](std::string_view v) { return v.empty() || v.starts_with("http://") || v.starts_with("https://"); },
                "empty, or a URL starting with http:// or https://"};
// Both ends are allowed, so "0" and "86400" pass while "-1" and "86401" are refused.
const Kind kSeconds{[](std::string_view v) { auto d = Number(v); return d && *d >= 0 && *d <= 86400; },
                    "a number of seconds from 0 to 86400"};
const Kind kFraction{[](std::string_view v) { auto d = Number(v); return d && *d >= 0 && *d <= 1; }, "a number from 0 to 1"};
const Kind kUsd{[](std::string_view v) { auto d = Number(v); return d && *d >= 0; }, "a number of US dollars >= 0"};
// Goes through Integer, so "1e4" is refused here although kUsd would take it.
const Kind kMicros{[](std::string_view v) { auto i = Integer(v); return i && *i >= 0; }, "a whole number of micros >= 0"};
const Kind kInteger{[](std::string_view v) { return Integer(v).has_value(); }, "a whole number"};
const Kind kErrorName{[](std::string_view v) { return ads::ErrorCodeFromName(v).has_value(); },
                      "an error code name: NoFill, AdLoadFailed, NetworkError, NetworkTimeout, NoNetwork, Unspecified"};
const Kind kConsentStatus{[](std::string_view v) {
                            return v == "unknown" || v == "not_required" || v == "required" || v == "obtained";
                          },
                          "unknown, not_required, required or obtained"};
// Accepts any value, including an empty one, so Set never refuses a key of this kind.
const Kind kText{[](std::string_view) { return true; }, "text"};

struct KeyDef {
  ServiceSettings::KeyInfo info;
  const Kind* kind;
};

// Builds the table in one pass. The defaults written here are not run through their kind's check
// anywhere, so a new default has to be matched to its kind by hand.
std::vector<KeyDef> BuildKeys() {
  std::vector<KeyDef> keys;
  auto add = [&](std::string key, std::string def, const Kind& kind, std::string meaning, bool secret = false) {
    // Stores the address of `kind`, so callers must pass one of the namespace-level constants; a
    // temporary would leave the table with a dangling pointer.
    keys.push_back({{std::move(key), std::move(def), std::move(meaning), secret}, &kind});
  };
  // Pads to 16 digits to suit kUnit2: 0xa01 becomes "0000000000000a01". The Android ids run from
  // a01 to a04 and the iOS ids from b01 to b04, so no two defaults are alike.
  auto hex16 = [](int i) {
    std::ostringstream out;
    out.width(16);
    out.fill('0');
    out << std::hex << i;
    return out.str();
  };
  const char* second[] = {"banner", "interstitial", "rewarded", "app_open"};
  for (int i = 0; i < 4; ++i) {
    add(std::string("applovin.") + second[i] + ".unit.android", hex16(0xa01 + i), kUnit2,
        std::string("second network ") + second[i] + " ad-unit id, Android (read on every platform)");
    add(std::string("applovin.") + second[i] + ".unit.ios", hex16(0xb01 + i), kUnit2,
        std::string("second network ") + second[i] + " ad-unit id, iOS (kept, not read)");
  }
  // The order sets the default ids: collapsible ends in 1 and banner in 2. Nine fixed digits plus
  // one from i + 1 make the ten that kUnit1 wants, so this scheme holds for at most nine entries.
  const char* first[] = {"collapsible", "banner", "interstitial", "rewarded"};
  for (int i = 0; i < 4; ++i) {
    add(std::string("admob.") + first[i] + ".unit.android", "loopcrewad-0000000000000000/000000000" + std::to_string(i + 1),
        kUnit1, std::string("first network ") + first[i] + " ad-unit id, Android (read on every platform)");
    add(std::string("admob.") + first[i] + ".unit.ios", "loopcrewad-0000000000000000/100000000" + std::to_string(i + 1),
        kUnit1, std::string("first network ") + first[i] + " ad-unit id, iOS (kept, not read)");
  }
  add("admob.app_open.unit.android", "", kUnit1OrEmpty, "first network app-open ad-unit id, Android; empty: none (loads fail)");
  add("admob.app_open.unit.ios", "", kUnit1OrEmpty, "first network app-open ad-unit id, iOS (kept, not read)");
  add("admob.app_id.android", "loopcrewap-0000000000000000~0000000001", kApp1, "first network application id, Android");
  add("admob.app_id.ios", "loopcrewap-0000000000000000~1000000001", kApp1, "first network application id, iOS");
  // The fixed text is 23 characters and the filler 63, which gives the 86 that kSdkKey demands.
  // The final `true` marks the key secret, so Set leaves a refused value out of its message.
  add("applovin.sdk_key", "lc_placeholder_sdk_key_" + std::string(63, 'x'), kSdkKey,
      "second network SDK key; never written to the log", true);
  add("attribution.app_token", "placeholder0", kToken, "attribution app token; never written to the log", true);
  add("consent.test_device_id", std::string(32, '0'), kDevice, "hashed id of the consent test device");
  add("remote_config.url", "", kUrl, "where the remote configuration (a JSON object) is fetched; empty: keep the defaults");

  add("services.seed", "1", kInteger, "seed of the stand-ins' fill draws, so a session repeats");
  add("applovin.init_latency", "0.3", kSeconds, "seconds the second network takes to initialise");
  add("applovin.ad_seconds", "5", kSeconds, "length of a second-network full-screen placeholder");
  // Matched by index with `second`, so both arrays must keep the same order and length.
  const char* secondRevenue[] = {"0.0005", "0.01", "0.02", "0.005"};
  for (int i = 0; i < 4; ++i) {
    const std::string f = std::string("applovin.") + second[i];
    add(f + ".latency", "1", kSeconds, "seconds before a load answers (0: at once)");
    add(f + ".fill", "1", kFraction, "chance that a load fills (0: never, 1: always)");
    add(f + ".error", "NoFill", kErrorName, "error code of a load that does not fill");
    add(f + ".revenue", secondRevenue[i], kUsd, "revenue of one paid impression, US dollars");
  }
  add("admob.init_latency", "0.3", kSeconds, "seconds the first network takes to initialise");
  add("admob.ad_seconds", "5", kSeconds, "length of a first-network full-screen placeholder");
  const char* firstAll[] = {"banner", "collapsible", "interstitial", "rewarded", "app_open"};
  // Matched by index with `firstAll`, whose order differs from `first` above. These are micros, so
  // interstitial's 10000 is 0.01 dollars, the same as the second network's "0.01".
  const char* firstRevenue[] = {"500", "800", "10000", "20000", "5000"};
  for (int i = 0; i < 5; ++i) {
    const std::string f = std::string("admob.") + firstAll[i];
    add(f + ".latency", "1", kSeconds, "seconds before a load answers (0: at once)");
    add(f + ".fill", "1", kFraction, "chance that a load fills (0: never, 1: always)");
    add(f + ".error_code", "3", kInteger, "error code of a load that does not fill");
    add(f + ".revenue_micros", firstRevenue[i], kMicros, "revenue of one paid impression, micros of USD");
  }
  add("consent.status", "not_required", kConsentStatus, "consent status the consent stand-in reports");
  add("consent.update_error", "", kText, "empty: updates succeed; else the error message updates fail with");
  add("consent.form_error", "", kText, "empty: the form loads; else the error message loads fail with");
  return keys;
}

// Built on first use and never changed afterwards, so the pointers Find returns into it stay
// valid.
const std::vector<KeyDef>& Defs() {
  static const std::vector<KeyDef> defs = BuildKeys();
  return defs;
}

const KeyDef* Find(std::string_view key) {
  for (const auto& d : Defs())
    if (d.info.key == key) return &d;
  return nullptr;
}

// Returns a view into the caller's text, not a copy. It also removes the '\r' that a Windows line
// ending leaves before '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}


// The known key within two edits of `key` (a typing slip), or empty.
std::string Nearest(std::string_view key) {
  // Bounds the work, as the distance is computed against every key in the table.
  if (key.size() > 64) return {};
  std::string best;
  // One more than the largest distance accepted. The comparison below is strict, so among equally
  // near keys the first in the table wins.
  size_t bestDistance = 3;
  std::vector<size_t> row, prev;
  for (const auto& d : Defs()) {
    const std::string& k = d.info.key;
    prev.resize(k.size() + 1);
    row.resize(k.size() + 1);
    // Row zero of the edit-distance table: turning an empty text into the first j characters of
    // `k` takes j insertions.
    for (size_t j = 0; j <= k.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= key.size(); ++i) {
      row[0] = i;
      for (size_t j = 1; j <= k.size(); ++j)
        row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (key[i - 1] == k[j - 1] ? 0 : 1)});
      // After the swap `prev` holds the row just finished, so when the loop ends the full distance
      // is in prev[k.size()]. For "admob.baner.fill" against "admob.banner.fill" that is 1, one
      // missing letter.
      std::swap(row, prev);
    }
    if (prev[k.size()] < bestDistance) {
      bestDistance = prev[k.size()];
      best = k;
    }
  }
  return best;
}

// An unknown key is never echoed: a line such as "sdk_key: VALUE = 1" carries a secret in its
// key. Only a known key name before the first space or colon is named.
std::string UnknownKey(std::string_view key) {
  const std::string_view head = key.substr(0, key.find_first_of(" \t:"));
  // With no space, tab or colon in the key, `head` is the whole key and this branch is skipped.
  // "admob.banner.fill: 1" takes it, because the text before the colon is a known key.
  if (head.size() < key.size() && Find(head))
    return "unknown key: '" + std::string(head) + "' followed by more text (the rest not shown); write '" + std::string(head) +
           " = value'";
  std::string out = "unknown key (not shown, " + std::to_string(key.size()) + " characters)";
  if (const std::string near = Nearest(key); !near.empty()) out += "; did you mean '" + near + "'?";
  return out;
}

}  // namespace

// Gives every known key a value, so Get can fail only for a name that is not in the table.
ServiceSettings::ServiceSettings() {
  for (const auto& d : Defs()) values_[d.info.key] = d.info.defaultValue;
}

const std::vector<ServiceSettings::KeyInfo>& ServiceSettings::Keys() {
  static const std::vector<KeyInfo> keys = [] {
    std::vector<KeyInfo> out;
    for (const auto& d : Defs()) out.push_back(d.info);
    return out;
  }();
  return keys;
}

// Returns an empty string on success and the report otherwise. A refused value leaves the earlier
// one in place, and an unknown key is never added to values_. Nothing is trimmed here: " 5" fails
// kSeconds, whereas Parse trims before calling.
std::string ServiceSettings::Set(std::string_view key, std::string_view value) {
  const KeyDef* def = Find(key);
  if (!def) return UnknownKey(key);
  if (!def->kind->check(value)) {
    if (def->info.secret) return "bad value for '" + std::string(key) + "' (not shown): expected " + def->kind->expected;
    return "bad value '" + Log::Excerpt(value) + "' for '" + std::string(key) + "': expected " + def->kind->expected;
  }
  values_[def->info.key] = std::string(value);
  return {};
}

// Later lines win over earlier ones for the same key, unless the later value is refused.
// `problems` is appended to, not cleared, and `source` only labels the messages.
ServiceSettings ServiceSettings::Parse(std::string_view text, std::string_view source, std::vector<std::string>& problems) {
  ServiceSettings settings;
  int lineNo = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so the number matches the one an editor
    // shows.
    ++lineNo;
    line = Trim(line);
    // '#' starts a comment only at the beginning of a line; after a value it belongs to the value,
    // so "services.seed = 1 # x" is refused.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = std::string(source) + ":" + std::to_string(lineNo) + ": ";
    // Splits at the first '=' only, so a value may contain more of them: "consent.form_error =
    // a=b" stores "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems.push_back(where + "expected key = value");
      continue;
    }
    const std::string problem = settings.Set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (!problem.empty()) problems.push_back(where + problem + "; line ignored");
  }
  return settings;
}

ServiceSettings ServiceSettings::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened, such as one that does not exist, gives the defaults without a
  // log line.
  if (!in) return ServiceSettings();
  // Read one byte past the cap, so a larger file (or a link to an endless device) is refused
  // whole rather than half applied.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read sets the stream's fail bit, which is the normal case here, so the count of bytes
  // read is used instead of the stream state.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    Log::Error("service settings: " + file.string() + ": more than " + std::to_string(kMaxFileBytes >> 10) +
               " KiB, too large for a settings file; ignored, every key keeps its default");
    return ServiceSettings();
  }
  std::vector<std::string> problems;
  ServiceSettings settings = Parse(text, file.string(), problems);
  for (const auto& p : problems) Log::Error("service settings: " + p);
  return settings;
}

// The reference points into this object's map, so a later Set of the same key changes what it
// shows.
const std::string& ServiceSettings::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::out_of_range("service settings: no key '" + std::string(key) + "'");
  return it->second;
}

// Parses the stored text on each call. It works for any key whose value happens to be numeric and
// throws std::invalid_argument for one such as "NoFill".
double ServiceSettings::GetNumber(std::string_view key) const {
  const std::string& v = Get(key);
  if (auto d = Number(v)) return *d;
  throw std::invalid_argument("service settings: '" + std::string(key) + "' is not a number");
}

const ServiceSettings& ServiceSettings::Current() {
  return ServiceSlot<ServiceSettings>::GetOrMake([] { return std::make_unique<ServiceSettings>(Load(DefaultFile())); });
}

void ServiceSettings::SetCurrent(ServiceSettings settings) {
  ServiceSlot<ServiceSettings>::Set(std::make_unique<ServiceSettings>(std::move(settings)));
}

void ServiceSettings::ResetCurrent() { ServiceSlot<ServiceSettings>::Set(nullptr); }

std::filesystem::path ServiceSettings::DefaultFile() { return Application::persistentDataPath() / "services.ini"; }

}  // namespace platform
