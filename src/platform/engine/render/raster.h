#pragma once
// The software rasteriser: textured, vertex-coloured triangles blended over an RGBA image.
// Raster space is pixels with y down; pixel centres sit at +0.5. Edges use 1/16-pixel fixed
// point with a tie rule, so the two triangles of a quad never blend their diagonal twice.
#include <cstdint>
#include <memory>

#include "platform/render2d.h"

namespace platform::raster {

struct Vertex {
  float x, y;        // raster pixels
  float u, v;        // 0..1 from the texture's top-left
  float r, g, b, a;  // colour multiplier
};

struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;  // half-open, raster pixels
};

/// What single-coloured textured triangles put out, kept for the next frames: a UI or a
/// character that stands still is sampled once, then only blended. A triangle is recorded the
/// second frame in a row it is drawn the same, so moving ones cost only a look-up. One cache
/// serves one thread.
class SpanCache {
 public:
  SpanCache();
  ~SpanCache();
  SpanCache(const SpanCache&) = delete;
  SpanCache& operator=(const SpanCache&) = delete;
  /// Forgets what was not drawn since the last call.
  void EndFrame();
  struct Impl;
  std::unique_ptr<Impl> impl;
};

struct State {
  const Texture2D* texture = nullptr;
  float fillPhase = 0;
  ClipRect clip;
  SpanCache* cache = nullptr;
};

/// Draws `indexCount / 3` triangles.
void DrawTriangles(Texture2D& target, const Vertex* vertices, const uint16_t* indices, size_t indexCount, const State& state);
/// Fills a rectangle of the target with a colour, no blending.
void Clear(Texture2D& target, Color c, ClipRect area = {});

}  // namespace platform::raster
