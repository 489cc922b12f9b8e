// Image decoding (PNG and whatever else the decoder takes). Only LoadError may come out; a
// decoded image has a size that its pixels fill.
#include <stb/stb_image.h>

#include "fuzz_support.h"
#include "platform/render2d.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  // An honest large image decodes for a minute under the sanitizer; size is not what is tried
  // here (the decoder refuses what is too large before decoding).
  int w = 0, h = 0, n = 0;
  if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n) && int64_t{w} * h > (1 << 22) && w <= 8192 &&
      h <= 8192)
    return 0;
  try {
    auto t = Texture2D::Decode(std::vector<uint8_t>(data, data + size), "fuzz.png");
    if (t->width() <= 0 || t->height() <= 0) lc_fuzz::Broken("a decoded image without pixels");
  } catch (const LoadError&) {
  }
  return 0;
}
