#pragma once
// The persistent key-value store: integers, floats and strings under string keys, with the
// caller's default for an absent key. Every write is committed at once.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PrefsStore {
 public:
  /// Opens (or creates) the store file. A file that is not a valid database is renamed aside
  /// with a timestamp and a fresh one is used, with one log line.
  explicit PrefsStore(const std::filesystem::path& file);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int GetInt(std::string_view key, int defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  /// Runs the database's integrity check; true when it passes.
  bool CheckIntegrity() const;
  const std::filesystem::path& file() const;

  /// The store of the running application ("prefs.sqlite" in the player's data folder),
  /// opened on first use.
  static PrefsStore& Default();
  /// Replaces the default store (tests, --data-dir); nullptr closes it.
  static void SetDefault(std::unique_ptr<PrefsStore> store);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
