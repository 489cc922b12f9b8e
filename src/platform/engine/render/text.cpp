// Text pictures through SDL_ttf with DejaVu Sans (shipped in the assets' fonts/), cached by
// content and size.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/render/draw_internal.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

namespace {
// The backend's font.
std::string FontFile(bool bold) {
  if (Engine* e = Engine::CurrentOrNull()) return e->backend().FontPath(bold).string();
  return FindFont(Resources::Root(), bold).string();
}

// Pictures are keyed by text, pixel size, wrap width, alignment and boldness, fonts only by size
// and boldness. RenderTextTexture looks up only `pictures`; `previous` just holds references that
// keep older textures alive.
struct TextCache {
  bool initialised = false;
  bool failed = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  std::map<std::tuple<std::string, int, int, int, bool>, TexturePtr> pictures;
  // The generation before the last purge: a picture drawn this frame outlives the purge.
  std::map<std::tuple<std::string, int, int, int, bool>, TexturePtr> previous;
  ~TextCache() {
    // Fonts must be closed while SDL_ttf is still running, so this loop comes before TTF_Quit.
    for (auto& [k, f] : fonts) TTF_CloseFont(f);
    if (initialised) TTF_Quit();
  }
};
TextCache& cache() {
  static TextCache c;
  return c;
}

TTF_Font* FontFor(int size, bool bold) {
  auto& c = cache();
  // A failure is remembered: later calls return null at once, so the error is logged once and not
  // for each piece of text.
  if (c.failed) return nullptr;
  if (!c.initialised) {
    if (TTF_Init() != 0) {
      Log::Error(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
      c.failed = true;
      return nullptr;
    }
    c.initialised = true;
  }
  auto key = std::make_pair(size, bold);
  if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second;
  const std::string path = FontFile(bold);
  TTF_Font* font = TTF_OpenFont(path.c_str(), size);
  // A missing bold face falls back to the regular one. The result is stored under the bold key, so
  // the fallback runs once per size.
  if (!font && bold) font = TTF_OpenFont(FontFile(false).c_str(), size);
  if (!font) {
    Log::Error("text: cannot open font " + path + ": " + TTF_GetError());
    c.failed = true;
    return nullptr;
  }
  c.fonts[key] = font;
  return font;
}
}  // namespace

TexturePtr RenderTextTexture(const std::string& text, int pixelSize, int wrapWidth, int align, bool bold) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  auto& c = cache();
  auto key = std::make_tuple(text, pixelSize, wrapWidth, align, bold);
  if (auto it = c.pictures.find(key); it != c.pictures.end()) return it->second;
  TTF_Font* font = FontFor(pixelSize, bold);
  if (!font) return nullptr;
  // The alignment is state of the shared font, so it is set again before each rendering.
  TTF_SetFontWrappedAlign(font, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
  // A negative wrap width becomes 0, which makes SDL_ttf break lines only at newlines.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(0, wrapWidth)));
  if (!s) return nullptr;
  // RGBA32 means the byte order R, G, B, A on either endianness, which is the layout copied into
  // the texture below.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return nullptr;
  auto tex = std::make_shared<Texture2D>(rgba->w, rgba->h);
  auto* dst = tex->data().data();
  // Rows are copied one by one because the surface's pitch may be larger than w * 4, while the
  // texture's rows are packed.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * rgba->w * 4, static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  // The purge runs when a new picture finds more than 1024 stored: with 1025 present, they move to
  // `previous`, the generation held there is released, and `pictures` restarts with this one
  // entry. A texture a caller still holds survives through its shared pointer.
  if (c.pictures.size() > 1024) c.previous = std::move(c.pictures), c.pictures.clear();
  c.pictures[key] = tex;
  return tex;
}

}  // namespace platform
