// Build-time tool: the application icon at each hicolor size, cut from the sprite the window
// uses as its icon (the first beat's badge) and scaled down with alpha-weighted filtering.
//   make_icons ASSETS OUT SIZE...   writes OUT/<S>x<S>/apps/org.loopcrew.loopcrew.png
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons ASSETS OUT SIZE...\n");
    return 2;
  }
  const fs::path assets = argv[1], out = argv[2];
  std::ifstream sheetFile(assets / "Sprites/icons.json");
  // With exceptions turned off, a missing, empty or malformed sheet comes back as a discarded
  // value, so one check covers all three.
  const auto sheet = nlohmann::json::parse(sheetFile, nullptr, false);
  if (sheet.is_discarded()) {
    std::fprintf(stderr, "make_icons: cannot read %s\n", (assets / "Sprites/icons.json").c_str());
    return 1;
  }
  // An x of -1 means the sprite was not found; the bounds check after the image loads relies on
  // it. If the name occurs twice, the last entry wins.
  int x = -1, y = 0, w = 0, h = 0;
  for (const auto& s : sheet.value("sprites", nlohmann::json::array()))
    if (s.value("name", "") == "beat_01") x = s.value("x", 0), y = s.value("y", 0), w = s.value("w", 0), h = s.value("h", 0);
  int iw = 0, ih = 0, channels = 0;
  const std::string image = (assets / "Sprites" / sheet.value("image", "icons.png")).string();
  // Asking for 4 channels forces RGBA whatever the file holds, so the code below can count 4 bytes
  // a pixel.
  unsigned char* pixels = stbi_load(image.c_str(), &iw, &ih, &channels, 4);
  if (!pixels || x < 0 || w <= 0 || h <= 0 || x + w > iw || y + h > ih) {
    std::fprintf(stderr, "make_icons: no sprite beat_01 in %s\n", image.c_str());
    return 1;
  }
  // Points at the sprite's top-left pixel inside the sheet, with no copy. With iw 100, x 10 and y
  // 2 the offset is 210 pixels, or 840 bytes.
  const unsigned char* first = pixels + (static_cast<size_t>(y) * iw + x) * 4;
  for (int i = 3; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    std::vector<unsigned char> icon(static_cast<size_t>(size) * size * 4);
    // The source stride is the whole sheet's row, iw * 4, so each step down stays in the sprite's
    // columns. The 3 names alpha as the weighting channel, which keeps the colour of transparent
    // pixels from bleeding into the edges.
    stbir_resize_uint8_srgb(first, w, h, iw * 4, icon.data(), size, size, size * 4, 4, 3, 0);
    const fs::path dir = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    const std::string file = (dir / "org.loopcrew.loopcrew.png").string();
    if (!stbi_write_png(file.c_str(), size, size, 4, icon.data(), size * 4)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  stbi_image_free(pixels);
  return 0;
}
