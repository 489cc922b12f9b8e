// The settings database: the input becomes the store file (and, after a four-byte length, its
// write-ahead log). Opening it must never throw or crash; whatever the file was, the store
// that opens then takes a write, reads it back and passes its integrity check.
#include <cstring>
#include <fstream>

#include "fuzz_support.h"
#include "platform/prefs_store.h"

using namespace platform;

namespace {
void Write(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  // In memory when the system has a RAM folder: every write is synced, and a disk sync costs
  // a thousand runs.
  static const auto dir = std::filesystem::is_directory("/dev/shm")
                              ? std::filesystem::path("/dev/shm") / ("lc_fuzz_prefs_" + std::to_string(::getpid()))
                              : lc_fuzz::Scratch() / "prefs";
  std::filesystem::remove_all(dir);  // a damaged file is set aside, never deleted: start clean
  std::filesystem::create_directories(dir);
  const auto file = dir / "prefs.sqlite";
  uint32_t mainSize = static_cast<uint32_t>(size);
  if (size >= 4) {
    std::memcpy(&mainSize, data, 4);
    data += 4;
    size -= 4;
    if (mainSize > size) mainSize = static_cast<uint32_t>(size);
  }
  Write(file, data, mainSize);
  if (mainSize < size) Write(dir / "prefs.sqlite-wal", data + mainSize, size - mainSize);

  PrefsStore store(file);
  (void)store.GetInt("music", 1);
  (void)store.GetString("name", "");
  store.SetString("fuzz", "written");
  store.SetInt("count", 7);
  if (store.GetString("fuzz", "") != "written" || store.GetInt("count", 0) != 7)
    lc_fuzz::Broken("a write to the store does not read back");
  if (!store.CheckIntegrity()) lc_fuzz::Broken("the store that opened fails its integrity check");
  return 0;
}
