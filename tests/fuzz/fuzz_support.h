#pragma once
// Shared set-up of the fuzz targets: a quiet log and a private scratch folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/log.h"

namespace lc_fuzz {

/// Silences the log once; readers log their errors and the fuzzer would drown in them.
inline void QuietLog() {
  static const bool once = [] {
    platform::Log::SetQuiet(true);
    return true;
  }();
  (void)once;
}

/// A folder of this process's own under the system's temporary folder, made on first use.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("lc_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// A broken promise of a reader: libFuzzer records the input as a crash.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "reader broke its promise: %s\n", what);
  std::abort();
}

}  // namespace lc_fuzz
