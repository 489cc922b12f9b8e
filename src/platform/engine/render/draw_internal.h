#pragma once
// Internals shared by the renderer, the UI and input: the draw list's storage and scene walks.
#include <SDL.h>

#include <functional>
#include <tuple>
#include <vector>

#include "platform/render2d.h"

namespace platform {

class Canvas;

namespace draw {
/// A clip in target pixels, y down, half-open.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
  bool operator==(const ClipRect&) const = default;
};
}  // namespace draw

struct DrawList::Impl {
  struct Command {
    std::tuple<int, int, uint32_t, int, int, uint32_t> key;
    uint32_t firstIndex, indexCount;
    const Texture2D* texture;
    uint64_t textureVersion;
    uint8_t fill;  // the fill phase's strength, 0..255
    draw::ClipRect clip;
    float x0, y0, x1, y1;  // the bounds of its vertices
  };
  /// Target pixels (y down), colours straight; indices count from the first vertex of the list.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<Command> commands;
  /// World (or canvas) units to target pixels for what is added next.
  Affine2D view;
  draw::ClipRect clip;
  /// The sorting unit of what is added next: a sorting group or canvas (inGroup) or the
  /// renderer itself.
  bool inGroup = false;
  int groupLayer = 0, groupOrder = 0;
  uint32_t unit = 0;
  uint32_t seq = 0;

  /// Empties the commands of one pass; the vertices stay (a frame's passes share them).
  void StartPass() {
    commands.clear();
    seq = 0;
    unit = 0;
    inGroup = false;
    clip = {};
  }
  /// Adds target-space triangles; `idx` counts from v.
  void Add(const Texture2D* texture, const SDL_Vertex* v, size_t nv, const uint16_t* idx, size_t ni, const Material* m, SortKey key);
};

/// Calls fn for every active object, parents before children, in sibling order. Return false
/// from fn to skip the object's subtree.
void WalkActive(const std::function<bool(GameObject&)>& fn);
void WalkActiveFrom(GameObject& root, const std::function<bool(GameObject&)>& fn);

/// The UI's part of a frame (engine/ui).
void DrawCanvas(Canvas& canvas, DrawList::Impl& list, uint32_t unit);
/// Text drawing through SDL_ttf (engine/render/text.cpp).
TexturePtr RenderTextTexture(const std::string& text, int pixelSize, int wrapWidth, int align, bool bold);

}  // namespace platform
