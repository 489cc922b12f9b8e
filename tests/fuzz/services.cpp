// The services settings file (ad stand-ins, identifiers, remote-config address). Parsing never
// throws, and every key keeps a value that
// it accepts.
#include "fuzz_support.h"
#include "platform/service_settings.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  std::vector<std::string> problems;
  const auto settings = ServiceSettings::Parse(lc_fuzz::Text(data, size), "services.ini", problems);
  for (const auto& key : ServiceSettings::Keys()) {
    // Whatever the file held, each key holds a value that the key accepts.
    auto copy = settings;
    if (!copy.Set(key.key, settings.Get(key.key)).empty()) lc_fuzz::Broken("a key holds a value it refuses");
  }
  return 0;
}
