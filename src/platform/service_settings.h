#pragma once
// The settings of the outside services: identifiers, keys and tokens, and how the desktop
// stand-ins behave. They live in a key=value file in the player's data folder
// (services.ini); README.md lists every key with its meaning and default.
//
// A line is `key = value`; blank lines and lines starting with '#' are skipped. An unknown key
// or a bad value is reported with its file and line and the line is ignored, so the key keeps
// its default. Values of secret keys (the SDK key, the attribution token) never appear in a
// report or in the log, nor does an unknown key (it may hold a secret typed into it); a bad
// value is quoted at most 80 characters long, control bytes escaped.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Every service setting, each holding its default until a file or Set changes it.
class ServiceSettings {
 public:
  /// One documented key.
  struct KeyInfo {
    std::string key;
    std::string defaultValue;
    std::string meaning;
    bool secret = false;
  };

  /// All keys at their defaults.
  ServiceSettings();

  /// Reads key=value text. Each problem is appended to `problems` as "SOURCE:LINE: what".
  static ServiceSettings Parse(std::string_view text, std::string_view source, std::vector<std::string>& problems);
  /// The largest file Load reads: 1 MiB.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  /// Reads a file (none there, or larger than kMaxFileBytes: the defaults), writing each
  /// problem to the log.
  static ServiceSettings Load(const std::filesystem::path& file);

  /// The value of a known key; throws std::out_of_range naming an unknown one.
  const std::string& Get(std::string_view key) const;
  /// A numeric key's value.
  double GetNumber(std::string_view key) const;
  /// Checks and stores a value as a file line would; returns the problem, empty when accepted.
  std::string Set(std::string_view key, std::string_view value);

  /// Every key in documentation order.
  static const std::vector<KeyInfo>& Keys();

  /// The settings of the running engine: the file in the player's data folder, read on first
  /// use (and again after ResetCurrent); they end with the engine.
  static const ServiceSettings& Current();
  /// Replaces the running settings (tests, the command line).
  static void SetCurrent(ServiceSettings settings);
  /// Forgets the running settings; the next Current() reads the file again.
  static void ResetCurrent();
  /// services.ini in Application::persistentDataPath().
  static std::filesystem::path DefaultFile();

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace platform
