#pragma once
// A built frame and the SDL renderer it is drawn with. The frame is a list of passes (a camera
// into a render target or the screen, the canvases) over one vertex and index store; the
// device keeps each image uploaded once per version and draws a frame with SDL_RenderGeometry.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/render/draw_internal.h"

namespace platform::draw {

struct Pass {
  RenderTexture* target = nullptr;  // nullptr: the screen
  bool clear = false;
  uint32_t clearColor = 0xff000000u;  // 0xAARRGGBB
  uint32_t firstCommand = 0, commandCount = 0;
  bool operator==(const Pass&) const = default;
};

struct Frame {
  int width = 0, height = 0;
  std::vector<Pass> passes;
  std::vector<DrawList::Impl::Command> commands;  // each pass's, sorted
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  /// Same size, passes, textures (and their versions), geometry and colours.
  bool SameAs(const Frame& o) const;
  void Clear();
};

/// The textures of one SDL renderer.
class Device {
 public:
  explicit Device(SDL_Renderer* renderer);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  SDL_Renderer* renderer() const { return renderer_; }
  /// Draws the frame's passes into the renderer's current target and viewport (screen passes
  /// when `screen`, else the one pass at `pass`); only inside `regions` when given.
  void Draw(const Frame& frame, bool screen, size_t pass = 0, const std::vector<SDL_Rect>* regions = nullptr);
  /// Where `frame` differs from the last screen frame drawn here, as a few rectangles; false
  /// when it must be drawn whole (another shape of frame, most of it changed, or a renderer
  /// that does not keep its picture between presents: only SDL's software renderer does).
  bool ChangedRegions(const Frame& frame, std::vector<SDL_Rect>& regions) const;
  /// The frame serial last drawn here (0: none).
  uint64_t drawn = 0;

 private:
  struct Key {
    const Texture2D* texture;
    uint8_t fill;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<const void*>()(k.texture) * 31 + k.fill; }
  };
  // A texture whose every texel is opaque carries this device as its user data.
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* TextureFor(const Texture2D& t, uint8_t fill);
  // A copy stretched to its on-screen size, made once while it is drawn at that size (SDL's
  // software renderer would otherwise filter it again every frame).
  SDL_Texture* Stretched(SDL_Texture* source, const Texture2D& t, uint8_t fill, const SDL_Rect& src, int w, int h);
  void DrawPass(const Frame& frame, const Pass& pass, const SDL_Rect* region);
  void Sweep();

  struct StretchKey {
    SDL_Texture* source;
    uint64_t version;
    int sx, sy, sw, sh, w, h;
    bool operator==(const StretchKey&) const = default;
  };
  struct StretchHash {
    size_t operator()(const StretchKey& k) const {
      size_t h = std::hash<const void*>()(k.source) ^ std::hash<uint64_t>()(k.version);
      for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = h * 1000003u + static_cast<size_t>(v);
      return h;
    }
  };
  struct StretchEntry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };

  SDL_Renderer* renderer_;
  bool software_ = false;
  std::unordered_map<Key, Entry, KeyHash> textures_;
  std::unordered_map<StretchKey, StretchEntry, StretchHash> stretched_;
  uint64_t draws_ = 0;
  std::vector<int> batch_;
  Frame last_;  // the last screen frame drawn, for ChangedRegions
  bool hasLast_ = false;
};

/// Whether an image read from a file may drop its pixels once uploaded (the window sets it;
/// headless runs keep them for their read-backs).
void SetDropUploadedPixels(bool on);

/// SDL's software renderer onto a surface of the given size (ARGB8888, as the window's).
struct Offscreen {
  SDL_Surface* surface = nullptr;
  std::unique_ptr<Device> device;
  ~Offscreen();
  /// Resizes (dropping the textures) when the size changed; false when SDL refuses.
  bool Ensure(int width, int height);
  /// Frees the surface, the renderer and its textures.
  void Reset();
  /// The surface's pixels as RGBA into `out` (resized to fit).
  void ReadInto(Texture2D& out) const;
};

}  // namespace platform::draw
