// Sprite-sheet atlases: the document is parsed in a folder holding one small image, so that a
// valid document reaches the sprite checks. Only LoadError may come out, and every sprite of a
// sheet that loaded lies inside its image.
#include <fstream>

#include "fuzz_support.h"
#include "platform/render2d.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lc_fuzz::QuietLog();
  Texture2D image(16, 8, Color::White());
  image.WritePNG(lc_fuzz::Scratch() / "sheet.png");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<SpriteSheet> sheet;
  try {
    sheet = ParseSpriteSheet(lc_fuzz::Text(data, size), lc_fuzz::Scratch() / "sheet.json", "Fuzz/sheet");
  } catch (const LoadError&) {
    return 0;
  }
  for (const auto& s : sheet->sprites) {
    const auto& t = *s->texture;
    if (s->x < 0 || s->y < 0 || s->w <= 0 || s->h <= 0 || s->w > t.width() - s->x || s->h > t.height() - s->y)
      lc_fuzz::Broken("a sprite outside its image");
  }
  return 0;
}
