#pragma once
// Internals shared by the renderer, the UI and input: the draw list's storage and scene walks.
#include <functional>
#include <tuple>
#include <vector>

#include "platform/engine/render/raster.h"
#include "platform/render2d.h"

namespace platform {

class Canvas;

struct DrawList::Impl {
  struct Command {
    std::tuple<int, int, uint32_t, int, int, uint32_t> key;
    uint32_t firstVertex, firstIndex, indexCount;
    const Texture2D* texture;
    float fillPhase;
    raster::ClipRect clip;
  };
  std::vector<raster::Vertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<Command> commands;
  /// World (or canvas) units to raster pixels for what is added next.
  Affine2D view;
  raster::ClipRect clip;
  /// The sorting unit of what is added next: a sorting group or canvas (inGroup) or the
  /// renderer itself.
  bool inGroup = false;
  int groupLayer = 0, groupOrder = 0;
  uint32_t unit = 0;
  uint32_t seq = 0;

  void Reset() {
    vertices.clear();
    indices.clear();
    commands.clear();
    seq = 0;
    unit = 0;
    inGroup = false;
    clip = {};
  }
  /// Adds raster-space triangles.
  void Add(const Texture2D* texture, const raster::Vertex* v, size_t nv, const uint16_t* idx, size_t ni, const Material* m, SortKey key);
  /// Sorts and rasterises everything into the target, then empties the list.
  void Flush(Texture2D& target);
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
