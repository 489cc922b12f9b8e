#pragma once
// Helpers of the data tests: a temporary folder, captured log lines, the fixture root.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/log.h"

namespace data_test {

/// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lc_data_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, std::string_view text) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

/// Collects every log line while alive, and keeps standard error quiet.
class LogCapture {
 public:
  LogCapture() {
    platform::Log::SetQuiet(true);
    platform::Log::SetListener([this](bool, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() {
    platform::Log::SetListener(nullptr);
    platform::Log::SetQuiet(false);
  }
  std::vector<std::string> lines;
};

inline std::filesystem::path Fixture(const std::string& name) { return std::filesystem::path(LC_TEST_DATA) / name; }

}  // namespace data_test
