/*
 * Draws recorded frames through an SDL renderer, sending rectangles as texture copies and other
 * triangles in batches. Draw takes the frame's passes in order, and DrawPass walks a pass's
 * commands, gets an SDL texture for their picture and fill from a cache, and picks copy or batch
 * for the triangles. On the software renderer Draw also keeps the screen frame, so ChangedRegions
 * has to be asked before the Draw of a new frame, which replaces the kept one. Both texture caches
 * are stamped with the draw counter, and the sweep that ends a Draw frees stale entries by it.
 * Offscreen couples a surface with a software renderer and its device, and ReadInto turns the
 * surface back into RGBA bytes.
 */
#include "platform/engine/render/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace platform::draw {

namespace {
// Shared by all devices; TextureFor reads it after each upload.
bool dropUploaded = false;

// A texture not drawn in this many drawn frames is given back (it is uploaded again if seen).
constexpr uint64_t kKeepDraws = 600;

// RGBA bytes to ARGB8888 words, the format the window's surface and SDL's blitters prefer.
// A transparent texel takes the colour of an opaque neighbour, so filtering at a sprite's edge
// blends towards its own colour rather than black. The fill phase (0..255) desaturates and
// darkens: it has no fixed-function form, so the muted look is a texture of its own.
void Convert(const uint8_t* src, int w, int h, uint8_t fill, uint32_t* out) {
  // dark is a factor out of 256: fill 0 gives 256, which changes nothing, and fill 255 gives 256 -
  // 115 = 141, about 0.55 of the brightness.
  const uint32_t k = fill, dark = 256 - (115 * k + 127) / 255;  // 0.45 darker at full strength
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = src + (static_cast<size_t>(y) * w + x) * 4;
      uint32_t r = p[0], g = p[1], b = p[2];
      const uint32_t a = p[3];
      // Neighbours are read from src, not from out, so a borrowed colour does not spread further
      // than one texel. The first non-transparent one of left, right, up and down wins; with none,
      // the texel keeps its own colour. Alpha stays 0 either way.
      if (a == 0) {
        static constexpr int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (int i = 0; i < 4; ++i) {
          const int nx = x + dx[i], ny = y + dy[i];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* q = src + (static_cast<size_t>(ny) * w + nx) * 4;
          if (q[3] > 0) {
            r = q[0], g = q[1], b = q[2];
            break;
          }
        }
      }
      if (k > 0) {
        // The weights add up to 256, so white stays 255. Pure red at fill 255: lum = 77 * 255 >> 8
        // = 76, the mix is all lum, and 76 * 141 >> 8 leaves a grey of 41.
        const uint32_t lum = (77 * r + 150 * g + 29 * b) >> 8;
        r = (((r * (255 - k) + lum * k) / 255) * dark) >> 8;
        g = (((g * (255 - k) + lum * k) / 255) * dark) >> 8;
        b = (((b * (255 - k) + lum * k) / 255) * dark) >> 8;
      }
      out[static_cast<size_t>(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}
// The four corners of two triangles that share two of them.
bool QuadCorners(const Frame& f, const int* tri, const SDL_Vertex* v[4]) {
  // Corners are told apart by index, not by position: 0,1,2,0,2,3 yields 0,1,2,3, while a fifth
  // distinct index or fewer than four fails. They come out in order of first use, so callers must
  // sort them by coordinates.
  int corner[4], n = 0;
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    for (int j = 0; j < n; ++j) seen = seen || corner[j] == tri[i];
    if (!seen) {
      if (n == 4) return false;
      corner[n++] = tri[i];
    }
  }
  if (n != 4) return false;
  for (int i = 0; i < 4; ++i) v[i] = &f.vertices[static_cast<size_t>(corner[i])];
  return true;
}

// The texels between texture coordinates u0..u1, v0..v1 (0..1). A copy takes whole texels: a
// quad whose texture edges fall between texels stays triangles.
bool SourceRect(float u0, float u1, float v0, float v1, const Texture2D& t, SDL_Rect& out) {
  // For a texture 64 wide, u 0.25..0.75 becomes texels 16..48, a source 32 wide. Callers pass each
  // pair in ascending order.
  const float su0 = u0 * t.width(), su1 = u1 * t.width(), sv0 = v0 * t.height(), sv1 = v1 * t.height();
  auto whole = [](float x) { return std::abs(x - std::round(x)) < 1e-3f; };
  if (!whole(su0) || !whole(su1) || !whole(sv0) || !whole(sv1) || su0 < 0 || sv0 < 0 || su1 > t.width() + 0.5f ||
      sv1 > t.height() + 0.5f)
    return false;
  out = {static_cast<int>(std::lround(su0)), static_cast<int>(std::lround(sv0)), static_cast<int>(std::lround(su1 - su0)),
         static_cast<int>(std::lround(sv1 - sv0))};
  // Equal coordinates give a size of zero, which has no texels to copy.
  return out.w > 0 && out.h > 0;
}

// Two triangles that make an upright rectangle of one colour, its texture along the axes:
// drawn as a copy of a source rectangle (mirrored where the texture runs backwards). SDL's
// software renderer takes such quads for copies itself but loses their orientation; doing it
// here draws them alike on every renderer, with the texture's filtering.
struct RectQuad {
  SDL_FRect dst;
  SDL_Rect src;
  SDL_RendererFlip flip;
  SDL_Color color;
};

bool AsRectQuad(const Frame& f, const int* tri, const Texture2D& t, RectQuad& out) {
  const SDL_Vertex* v[4];
  if (!QuadCorners(f, tri, v)) return false;
  float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
  for (auto* p : v) {
    x0 = std::min(x0, p->position.x), x1 = std::max(x1, p->position.x);
    y0 = std::min(y0, p->position.y), y1 = std::max(y1, p->position.y);
  }
  // Besides dropping flat quads, this makes left and right, and top and bottom, exclude each other
  // in the tests below.
  if (x1 <= x0 || y1 <= y0) return false;
  const SDL_Vertex *topLeft = nullptr, *bottomRight = nullptr;
  int mask = 0;
  for (auto* p : v) {
    // The comparison is exact: a corner a fraction of a pixel off the bounds makes the quad count
    // as not upright.
    const bool left = p->position.x == x0, right = p->position.x == x1, top = p->position.y == y0, bottom = p->position.y == y1;
    if (!(left || right) || !(top || bottom)) return false;  // not upright
    if (std::memcmp(&p->color, &v[0]->color, sizeof(SDL_Color)) != 0) return false;
    // One bit per corner: top-left 1, top-right 2, bottom-left 4, bottom-right 8, which add up to
    // 15.
    mask |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
    if (left && top) topLeft = p;
    if (right && bottom) bottomRight = p;
  }
  if (mask != 15) return false;  // all four corners, not a corner twice
  // The texture runs along the axes: corners on one side share that side's coordinate.
  for (auto* p : v) {
    // Each corner is compared with whichever of topLeft and bottomRight lies on its side. Both
    // pointers are set by now, since the mask holds all four corners.
    if ((p->position.x == x0 ? topLeft : bottomRight)->tex_coord.x != p->tex_coord.x) return false;
    if ((p->position.y == y0 ? topLeft : bottomRight)->tex_coord.y != p->tex_coord.y) return false;
  }
  const float u0 = topLeft->tex_coord.x, u1 = bottomRight->tex_coord.x, v0 = topLeft->tex_coord.y, v1 = bottomRight->tex_coord.y;
  // SourceRect needs ascending coordinates, so the direction is taken out here and kept in the
  // flip: u0 = 1 with u1 = 0 reads the same texels mirrored horizontally.
  if (!SourceRect(std::min(u0, u1), std::max(u0, u1), std::min(v0, v1), std::max(v0, v1), t, out.src)) return false;
  out.dst = {x0, y0, x1 - x0, y1 - y0};
  out.flip = static_cast<SDL_RendererFlip>((u0 > u1 ? SDL_FLIP_HORIZONTAL : 0) | (v0 > v1 ? SDL_FLIP_VERTICAL : 0));
  out.color = v[0]->color;
  return true;
}
// Two triangles that make a turned rectangle of one colour whose texture runs along its
// sides: on SDL's software renderer a rotated copy, which costs far less than its triangles.
struct TurnedQuad {
  SDL_FRect dst;  // before turning, centred where the quad is
  SDL_Rect src;
  double degrees;
  SDL_RendererFlip flip;
  SDL_Color color;
};

bool AsTurnedQuad(const Frame& f, const int* tri, const Texture2D& t, TurnedQuad& out) {
  const SDL_Vertex* v[4];
  if (!QuadCorners(f, tri, v)) return false;
  float u0 = v[0]->tex_coord.x, u1 = u0, v0 = v[0]->tex_coord.y, v1 = v0;
  for (auto* p : v) {
    if (std::memcmp(&p->color, &v[0]->color, sizeof(SDL_Color)) != 0) return false;
    u0 = std::min(u0, p->tex_coord.x), u1 = std::max(u1, p->tex_coord.x);
    v0 = std::min(v0, p->tex_coord.y), v1 = std::max(v1, p->tex_coord.y);
  }
  // The corners by their place in the texture: top-left, top-right, bottom-left, bottom-right.
  const SDL_Vertex* at[4] = {};
  for (auto* p : v) {
    const bool left = p->tex_coord.x == u0, right = p->tex_coord.x == u1, top = p->tex_coord.y == v0, bottom = p->tex_coord.y == v1;
    // Each corner must sit on a corner of the texture range, and that range must have an extent in
    // both directions, or the places below would be ambiguous.
    if (!(left || right) || !(top || bottom) || u1 <= u0 || v1 <= v0) return false;
    const int k = (left ? 0 : 1) + (top ? 0 : 2);
    // Four vertices without a repeat fill all four slots, so the code after the loop can use each
    // of them.
    if (at[k]) return false;
    at[k] = p;
  }
  const float ex = at[1]->position.x - at[0]->position.x, ey = at[1]->position.y - at[0]->position.y;  // texture x on screen
  const float fx = at[2]->position.x - at[0]->position.x, fy = at[2]->position.y - at[0]->position.y;  // texture y on screen
  const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
  // Also keeps the squareness test below meaningful, as its limit scales with w * h.
  if (w < 1 || h < 1) return false;
  // A rectangle: square corners, and the fourth corner where the other three put it.
  if (std::abs(ex * fx + ey * fy) > 1e-3f * w * h) return false;
  // The test above bounds the cosine of the corner angle by 0.001, about 0.06 degrees off square.
  // This one leaves a twentieth of a pixel per axis for rounding in the positions.
  if (std::abs(at[0]->position.x + ex + fx - at[3]->position.x) > 0.05f ||
      std::abs(at[0]->position.y + ey + fy - at[3]->position.y) > 0.05f)
    return false;
  if (!SourceRect(u0, u1, v0, v1, t, out.src)) return false;
  // Half of both edges from the top-left corner is the centre. SDL turns a copy about the middle
  // of dst when given no centre, so the unturned rectangle must be centred there.
  const float cx = at[0]->position.x + (ex + fx) * 0.5f, cy = at[0]->position.y + (ey + fy) * 0.5f;
  out.dst = {cx - w * 0.5f, cy - h * 0.5f, w, h};
  // The constant is 180 / pi. With y down a positive angle is clockwise, as SDL takes it: an edge
  // of (0, 10) gives 90 degrees. For the flip, edges (10, 0) and (0, -5) give 10 * -5 = -50, so
  // the copy is mirrored vertically.
  out.degrees = std::atan2(ey, ex) * 57.29577951308232;
  // Texture y turned the other way round from texture x (y down): a mirror image.
  out.flip = ex * fy - ey * fx < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  out.color = v[0]->color;
  return true;
}
}  // namespace

// Takes effect at later uploads; pixels of textures that are already uploaded stay until those are
// uploaded again.
void SetDropUploadedPixels(bool on) { dropUploaded = on; }

// Goes from cheap to costly: sizes and passes, then the commands, then the raw bytes. The texture
// version is compared too, so a picture whose content changed under the same pointer makes the
// frames differ.
bool Frame::SameAs(const Frame& o) const {
  if (width != o.width || height != o.height || passes != o.passes || commands.size() != o.commands.size() ||
      vertices.size() != o.vertices.size() || indices.size() != o.indices.size())
    return false;
  for (size_t i = 0; i < commands.size(); ++i) {
    const auto &a = commands[i], &b = o.commands[i];
    if (a.firstIndex != b.firstIndex || a.indexCount != b.indexCount || a.texture != b.texture ||
        a.textureVersion != b.textureVersion || a.fill != b.fill || !(a.clip == b.clip))
      return false;
  }
  // An empty vector's data() may be null, which memcmp must not be given even for no bytes.
  const auto sameBytes = [](const auto& a, const auto& b) {
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  // The element counts were found equal above, so reading as many bytes from the other frame stays
  // within its vectors.
  return sameBytes(vertices, o.vertices) && sameBytes(indices, o.indices);
}

// Width and height stay as they are, and the vectors keep their capacity for the next recording.
void Frame::Clear() {
  passes.clear();
  commands.clear();
  vertices.clear();
  indices.clear();
}

// The renderer is not destroyed by this class; Release does that for the devices of Offscreen. If
// SDL cannot describe the renderer it counts as not software, which turns off the region redraws
// and the scaled and turned copies.
Device::Device(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Must run while the renderer still exists, because SDL_DestroyRenderer frees the renderer's
// textures itself and these pointers would then dangle.
Device::~Device() {
  for (auto& [k, e] : stretched_) SDL_DestroyTexture(e.texture);
  for (auto& [k, e] : textures_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

SDL_Texture* Device::Stretched(SDL_Texture* source, const Texture2D& t, uint8_t fill, const SDL_Rect& src, int w, int h) {
  // The fill is below 256, so it has the low byte to itself: version 3 with fill 5 gives 773. The
  // version is needed because TextureFor can upload new pixels into the same SDL texture, and a
  // scaled copy of the old ones must not match.
  const StretchKey key{source, t.version() * 256 + fill, src.x, src.y, src.w, src.h, w, h};
  auto& e = stretched_[key];
  e.lastUsed = draws_;
  if (e.texture) return e.texture;
  e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!e.texture) {
    // The lookup above has already inserted an entry; removing it keeps null textures out of the
    // map. The caller then lets SDL scale the source directly.
    stretched_.erase(key);
    return nullptr;
  }
  // This runs in the middle of a pass, so the target, viewport and clip in force are read first
  // and put back after the copy. Otherwise the rest of the pass could be drawn to the wrong place
  // or without its clip.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_Rect viewport, clip;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_);
  SDL_SetRenderTarget(renderer_, e.texture);
  // Without blending the texels arrive with their alpha unchanged; blending would mix them with
  // whatever the new target holds. The source's colour and alpha mods must be at 255 here, which
  // DrawPass sees to after its copies.
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, source, &src, nullptr);
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(renderer_, previous);
  SDL_RenderSetViewport(renderer_, &viewport);
  SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  // Passes on the mark for an opaque picture, so that DrawPass can also copy the scaled version
  // without blending.
  SDL_SetTextureUserData(e.texture, SDL_GetTextureUserData(source));
  return e.texture;
}

SDL_Texture* Device::TextureFor(const Texture2D& t, uint8_t fill) {
  if (t.width() <= 0 || t.height() <= 0) return nullptr;
  // One entry per picture and fill, so a picture shown muted and plain in the same frame does not
  // upload over itself.
  Entry& e = textures_[{&t, fill}];
  e.lastUsed = draws_;
  if (e.texture && e.version == t.version() && e.w == t.width() && e.h == t.height()) return e.texture;
  // Only a new size needs a new SDL texture; a new version alone is uploaded into the existing
  // one.
  if (e.texture && (e.w != t.width() || e.h != t.height())) {
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
  }
  if (!e.texture) {
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
    if (!e.texture) {
      Log::Error(std::string("render: cannot make a ") + std::to_string(t.width()) + "x" + std::to_string(t.height()) +
                 " texture: " + SDL_GetError());
      // Leaves no entry without a texture, so the next draw tries again. The reference e is
      // invalid from here on.
      textures_.erase({&t, fill});
      return nullptr;
    }
    e.w = t.width();
    e.h = t.height();
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  }
  SDL_SetTextureScaleMode(e.texture, t.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  std::vector<uint32_t> words(static_cast<size_t>(t.width()) * t.height());
  Convert(t.data().data(), t.width(), t.height(), fill, words.data());
  SDL_UpdateTexture(e.texture, nullptr, words.data(), t.width() * 4);
  // Alpha is the top byte, so a word of at least 0xff000000 has alpha 255.
  const bool opaque = std::all_of(words.begin(), words.end(), [](uint32_t w) { return w >= 0xff000000u; });
  // The user data serves as a flag: this device's address means opaque, null means blending is
  // needed.
  SDL_SetTextureUserData(e.texture, opaque ? this : nullptr);
  e.version = t.version();
  // Has to follow Convert, which reads these pixels.
  if (dropUploaded) t.DropPixels();
  return e.texture;
}

void Device::Sweep() {
  for (auto it = stretched_.begin(); it != stretched_.end();) {
    // An entry survives one draw without use: last used at draw 41, it is kept at the end of 42
    // and freed at the end of 43. No stamp is ahead of draws_, so the unsigned difference cannot
    // wrap.
    if (draws_ - it->second.lastUsed > 1) {
      SDL_DestroyTexture(it->second.texture);
      it = stretched_.erase(it);
    } else {
      ++it;
    }
  }
  // A scaled copy is fetched right after its source, so its stamp is never newer. By the time a
  // source is old enough to go, its scaled copies have been freed by the loop above.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (draws_ - it->second.lastUsed > kKeepDraws) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {
// Vertices are compared through the indices, so a command still matches when earlier commands
// shifted its place in the buffers.
bool SameDrawing(const Frame& a, const DrawList::Impl::Command& ca, const Frame& b, const DrawList::Impl::Command& cb) {
  if (ca.texture != cb.texture || ca.textureVersion != cb.textureVersion || ca.fill != cb.fill || !(ca.clip == cb.clip) ||
      ca.indexCount != cb.indexCount)
    return false;
  for (uint32_t i = 0; i < ca.indexCount; ++i) {
    const SDL_Vertex& va = a.vertices[static_cast<size_t>(a.indices[ca.firstIndex + i])];
    const SDL_Vertex& vb = b.vertices[static_cast<size_t>(b.indices[cb.firstIndex + i])];
    if (std::memcmp(&va, &vb, sizeof va) != 0) return false;
  }
  return true;
}

// A command's pixels: its bounds grown by a pixel for filtering, inside its clip.
SDL_Rect Footprint(const DrawList::Impl::Command& c, int w, int h) {
  // Bounds 10.4..20.2 become 9..22, 13 pixels wide if the clip and the target allow it. The upper
  // ends are exclusive.
  const int x0 = std::max({static_cast<int>(std::floor(c.x0)) - 1, c.clip.x0, 0});
  const int y0 = std::max({static_cast<int>(std::floor(c.y0)) - 1, c.clip.y0, 0});
  const int x1 = std::min({static_cast<int>(std::ceil(c.x1)) + 1, c.clip.x1, w});
  const int y1 = std::min({static_cast<int>(std::ceil(c.y1)) + 1, c.clip.y1, h});
  // Bounds that lie outside the clip would give a negative size; zero marks them as empty.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Sharing an edge is enough: x 0 with width 10 touches x 10.
bool Touch(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  SDL_UnionRect(&a, &b, &r);
  return r;
}
}  // namespace

// False asks for a full redraw. True with an empty list means that nothing changed. Commands are
// paired by position, so an added or removed one ends in a full redraw.
bool Device::ChangedRegions(const Frame& now, std::vector<SDL_Rect>& out) const {
  out.clear();
  const Frame& before = last_;
  if (!software_ || !hasLast_ || now.width != before.width || now.height != before.height ||
      now.passes.size() != before.passes.size() || now.commands.size() != before.commands.size())
    return false;
  for (size_t p = 0; p < now.passes.size(); ++p)
    if (!(now.passes[p] == before.passes[p])) return false;
  std::vector<SDL_Rect> rects;
  for (size_t i = 0; i < now.commands.size(); ++i) {
    const auto &a = before.commands[i], &b = now.commands[i];
    if (SameDrawing(before, a, now, b)) continue;
    // The old place has to be redrawn to remove what was there, the new one to show what is there
    // now.
    for (const SDL_Rect& r : {Footprint(a, now.width, now.height), Footprint(b, now.width, now.height)})
      if (r.w > 0 && r.h > 0) rects.push_back(r);
  }
  // Rectangles that touch become one, until none do.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (Touch(rects[i], rects[j])) {
          // The grown rectangle may now touch one that was passed over, so the scan starts again.
          // Each merge removes a rectangle, so the loop ends.
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
  size_t area = 0;
  for (auto& r : rects) area += static_cast<size_t>(r.w) * r.h;
  // Rectangles left after merging do not overlap, so their areas add up without counting a pixel
  // twice. The limit is three quarters: in 100 by 100 pixels, 7500 still go as regions and 7501 do
  // not.
  if (area * 4 > static_cast<size_t>(now.width) * now.height * 3) return false;  // most of it: draw it whole
  out = std::move(rects);
  return true;
}

// The render target is not switched here: the renderer must already point at the one this pass
// belongs to. The pass's target only supplies the size.
void Device::DrawPass(const Frame& frame, const Pass& pass, const SDL_Rect* region) {
  const int w = pass.target ? pass.target->width() : frame.width, h = pass.target ? pass.target->height() : frame.height;
  const SDL_Rect whole{0, 0, w, h};
  const SDL_Rect area = region ? *region : whole;
  // Set before the clear, so that the fill stays inside the region too; null means no clip.
  SDL_RenderSetClipRect(renderer_, region);
  if (pass.clear) {
    // The clear colour replaces what is there, alpha included, instead of being blended over it.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    const uint32_t c = pass.clearColor;
    SDL_SetRenderDrawColor(renderer_, (c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24);
    SDL_RenderFillRect(renderer_, nullptr);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Triangles of one texture, look and clip in a row go as one call; rectangle quads between
  // them as copies, in their place.
  SDL_Texture* batchTexture = nullptr;
  // Reads batchTexture by reference, so it must run before that changes. It must also run before
  // each copy and clip change, or the waiting triangles would be drawn over later quads or under
  // the wrong clip.
  auto flush = [&] {
    if (!batch_.empty())
      SDL_RenderGeometry(renderer_, batchTexture, frame.vertices.data(), static_cast<int>(frame.vertices.size()), batch_.data(),
                         static_cast<int>(batch_.size()));
    batch_.clear();
  };
  const DrawList::Impl::Command* state = nullptr;
  const auto* first = frame.commands.data() + pass.firstCommand;
  for (const auto* c = first; c != first + pass.commandCount; ++c) {
    const SDL_Rect foot = Footprint(*c, w, h);
    // Tested before TextureFor, so a command outside the region costs no upload.
    if (region && !SDL_HasIntersection(&foot, region)) continue;
    SDL_Texture* tex = c->texture ? TextureFor(*c->texture, c->fill) : nullptr;
    // Without its texture the command is left out rather than drawn as plain coloured triangles.
    if (c->texture && !tex) continue;
    // The fill needs no test of its own, since each fill has its own SDL texture.
    if (!state || tex != batchTexture || !(c->clip == state->clip)) {
      flush();
      if (!state || !(c->clip == state->clip)) {
        const int x0 = std::clamp(c->clip.x0, 0, w), y0 = std::clamp(c->clip.y0, 0, h);
        const int x1 = std::clamp(c->clip.x1, 0, w), y1 = std::clamp(c->clip.y1, 0, h);
        const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        SDL_Rect in;
        // No overlap with the area gives an empty clip. A command whose clip equals a default
        // ClipRect takes the region alone, or no clip at all.
        if (!SDL_IntersectRect(&r, &area, &in)) in = {0, 0, 0, 0};
        SDL_RenderSetClipRect(renderer_, c->clip == ClipRect{} ? region : &in);
      }
      state = c;
      batchTexture = tex;
    }
    if (c->clip.x1 <= c->clip.x0 || c->clip.y1 <= c->clip.y0) continue;
    const int* idx = frame.indices.data() + c->firstIndex;
    // Steps by six after a quad and by three after a lone triangle, so a quad that follows an odd
    // triangle is still found: nine indices can be a triangle and then a quad. Fewer than three
    // left over are ignored.
    for (uint32_t t = 0; t + 3 <= c->indexCount;) {
      RectQuad q;
      if (tex && t + 6 <= c->indexCount && AsRectQuad(frame, idx + t, *c->texture, q)) {
        flush();
        SDL_Texture* from = tex;
        const SDL_Rect* src = &q.src;
        SDL_FRect dst = q.dst;
        if (software_ && !c->texture->pointFilter) {
          // Whole pixels, and the filtering done once for the size drawn.
          const float x0 = std::round(q.dst.x), y0 = std::round(q.dst.y);
          // The edges are rounded, not the size, so neighbours that share an edge still meet: 10.4
          // with width 5.3 covers 10..16, and a quad starting at 15.7 starts at 16.
          const int w = static_cast<int>(std::round(q.dst.x + q.dst.w) - x0), h = static_cast<int>(std::round(q.dst.y + q.dst.h) - y0);
          dst = {x0, y0, float(w), float(h)};
          // A quad drawn at its source size needs no scaled copy. With one, src is null because
          // the whole texture is the picture; if none can be made, tex and its source rectangle
          // stay in use.
          if (w > 0 && h > 0 && (w != q.src.w || h != q.src.h))
            if (SDL_Texture* st = Stretched(tex, *c->texture, c->fill, q.src, w, h)) from = st, src = nullptr;
        }
        SDL_SetTextureColorMod(from, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(from, q.color.a);
        // An opaque picture drawn opaque covers what is under it: a plain copy, no blending.
        const bool cover = q.color.a == 255 && SDL_GetTextureUserData(from) == this;
        // The blend mode belongs to the cached texture, not to this call, so it is put back right
        // after the copy.
        if (cover) SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_RenderCopyExF(renderer_, from, src, &dst, 0, nullptr, q.flip);
        if (cover) SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND);
        // A tint left on the source would be baked into the next scaled copy made from it.
        SDL_SetTextureColorMod(from, 255, 255, 255);
        SDL_SetTextureAlphaMod(from, 255);
        t += 6;
      } else if (TurnedQuad tq; software_ && tex && t + 6 <= c->indexCount && AsTurnedQuad(frame, idx + t, *c->texture, tq)) {
        flush();
        SDL_SetTextureColorMod(tex, tq.color.r, tq.color.g, tq.color.b);
        SDL_SetTextureAlphaMod(tex, tq.color.a);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
        SDL_RenderCopyExF(renderer_, tex, &tq.src, &tq.dst, tq.degrees, nullptr, tq.flip);
        // The same texture also serves batched triangles and upright copies, which expect the
        // picture's own filter.
        SDL_SetTextureScaleMode(tex, c->texture->pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        t += 6;
      } else {
        // Takes only the first triangle, so the next one can still begin a quad. The indices refer
        // to the frame's whole vertex array, which flush passes along.
        batch_.insert(batch_.end(), idx + t, idx + t + 3);
        t += 3;
      }
    }
  }
  flush();
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Device::Draw(const Frame& frame, bool screen, size_t pass, const std::vector<SDL_Rect>* regions) {
  // Counted up before drawing, so textures used now carry this draw's number when Sweep compares.
  ++draws_;
  if (screen) {
    if (regions) {
      // Each region gets the screen passes in their order, so what overlaps inside it is layered
      // as in a full redraw. An empty list draws nothing, while a null one draws everything.
      for (const SDL_Rect& r : *regions)
        for (auto& p : frame.passes)
          if (!p.target) DrawPass(frame, p, &r);
    } else {
      for (auto& p : frame.passes)
        if (!p.target) DrawPass(frame, p, nullptr);
    }
    if (software_) {
      // The whole frame is kept even after a partial redraw, because the pixels outside the
      // regions already match it.
      last_ = frame;
      hasLast_ = true;
    }
  } else if (pass < frame.passes.size()) {
    // Draws just the numbered pass; a number out of range draws nothing, though it still counts as
    // a draw for the caches.
    DrawPass(frame, frame.passes[pass], nullptr);
  }
  Sweep();
}

namespace {
void Release(std::unique_ptr<Device>& device) {
  if (!device) return;
  // Fetched before the device goes, as the device has to free its textures first and the renderer
  // can only follow.
  SDL_Renderer* r = device->renderer();
  device.reset();
  SDL_DestroyRenderer(r);
}
}  // namespace

Offscreen::~Offscreen() { Reset(); }

void Offscreen::Reset() {
  // The software renderer draws into the surface, so it has to go before the surface is freed.
  Release(device);
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
}

bool Offscreen::Ensure(int width, int height) {
  // A size of zero or less becomes one pixel, so there is a surface to draw on.
  width = std::max(1, width);
  height = std::max(1, height);
  // Keeping the surface also keeps its pixels and the device's cached textures.
  if (surface && surface->w == width && surface->h == height) return true;
  Release(device);
  if (surface) SDL_FreeSurface(surface);
  surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    Log::Error(std::string("render: cannot make an offscreen surface: ") + SDL_GetError());
    return false;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    Log::Error(std::string("render: cannot start SDL's software renderer: ") + SDL_GetError());
    // If the surface stayed, the next call with this size would return true without a device.
    SDL_FreeSurface(surface);
    surface = nullptr;
    return false;
  }
  device = std::make_unique<Device>(r);
  return true;
}

void Offscreen::ReadInto(Texture2D& out) const {
  if (!surface) return;
  if (device) SDL_RenderFlush(device->renderer());  // SDL queues drawing until told
  if (out.width() != surface->w || out.height() != surface->h) out.Reinitialize(surface->w, surface->h);
  auto& bytes = out.data();
  for (int y = 0; y < surface->h; ++y) {
    // Rows are stepped by pitch, which may be larger than four bytes times the width.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    uint8_t* d = bytes.data() + static_cast<size_t>(y) * surface->w * 4;
    for (int x = 0; x < surface->w; ++x, d += 4) {
      // Undoes the packing of Convert: 0x80ff2010 becomes the bytes 255, 32, 16, 128.
      const uint32_t p = row[x];
      d[0] = (p >> 16) & 255;
      d[1] = (p >> 8) & 255;
      d[2] = p & 255;
      d[3] = p >> 24;
    }
  }
}

}  // namespace platform::draw
