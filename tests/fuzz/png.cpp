// Image decoding (PNG and whatever else the decoder takes). Only LoadError may come out; a
// decoded image has a size that its pixels fill.
#include "fuzz_support.h"
#include "platform/render2d.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  try {
    auto t = Texture2D::Decode(std::vector<uint8_t>(data, data + size), "fuzz.png");
    if (t->width() <= 0 || t->height() <= 0) lc_fuzz::Broken("a decoded image without pixels");
  } catch (const LoadError&) {
  }
  return 0;
}
