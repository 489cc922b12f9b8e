// Images, texts, canvas drawing with clipping, and the UI hit test.
#include <algorithm>
#include <cmath>

#include "platform/engine/render/draw_internal.h"
#include "platform/engine/ui/ui_internal.h"
#include "platform/ui.h"

namespace platform {

namespace {
const Texture2D* NoTexture() { return nullptr; }

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The clip of a mask: its screen bounds, y flipped.
draw::ClipRect ClipOf(const Transform& t) {
  // Rounds outward to whole pixels, so partly covered edge pixels stay visible. On a
  // 600-pixel-high screen, bounds from y 100.5 to 300.5 become rows 299 to 500.
  const Rect b = GetScreenRect(t).Bounds();
  draw::ClipRect c;
  c.x0 = static_cast<int>(std::floor(b.x));
  c.x1 = static_cast<int>(std::ceil(b.x + b.width));
  c.y0 = Screen::height() - static_cast<int>(std::ceil(b.y + b.height));
  c.y1 = Screen::height() - static_cast<int>(std::floor(b.y));
  return c;
}

// Rectangles that don't overlap give a left edge beyond the right one, or a top beyond the bottom;
// InClip() then accepts no point.
draw::ClipRect Intersect(draw::ClipRect a, draw::ClipRect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Walks a canvas subtree in drawing order with the clip of the masks above each object.
template <class F>
void WalkCanvas(GameObject& go, draw::ClipRect clip, F& fn) {
  // An inactive or dying object hides its whole subtree, for drawing and hit tests alike.
  if (!go.activeSelf() || go.IsDestroying()) return;
  // The clip is passed by value, so a mask affects its own object and its descendants but not its
  // siblings. Nested masks can only narrow it.
  if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) clip = Intersect(clip, ClipOf(go.transform()));
  // Parents come before children and children in index order, so later ones are drawn on top.
  fn(go, clip);
  auto& t = go.transform();
  for (int i = 0; i < t.childCount(); ++i)
    if (auto* c = t.GetChild(i)) WalkCanvas(c->gameObject(), clip, fn);
}

// Takes a point with y up and flips it to match the clip. The low edges are inside and the high
// edges outside, so a pixel on a shared border belongs to one rectangle only.
bool InClip(const draw::ClipRect& c, Vec2 screen) {
  const float ry = Screen::height() - screen.y;
  return screen.x >= c.x0 && screen.x < c.x1 && ry >= c.y0 && ry < c.y1;
}
}  // namespace

void Graphic::Deserialize(Fields& f) {
  f.Read("color", color);
  f.Read("raycastTarget", raycastTarget);
}

void Image::DrawUI(DrawList& dl, const Transform& t, SortKey key) {
  const LocalRect* r = FindLocalRect(t);
  if (!r || r->width <= 0 || r->height <= 0) return;
  const Color c = Mul(color, tint);
  if (c.a <= 0) return;
  float x0 = r->xMin, y0 = r->yMin, x1 = r->xMin + r->width, y1 = r->yMin + r->height;
  const Affine2D m = t.LocalToWorld();
  // Without a texture the rectangle is filled with the plain colour. Corners run bottom left, top
  // left, top right, bottom right, the order that the indices here and below rely on.
  if (!sprite || !sprite->texture) {
    std::vector<Vertex2D> v = {{m.Apply({x0, y0}), {0, 0}, c}, {m.Apply({x0, y1}), {0, 0}, c}, {m.Apply({x1, y1}), {0, 0}, c},
                               {m.Apply({x1, y0}), {0, 0}, c}};
    dl.DrawMesh(NoTexture(), v, {0, 1, 2, 0, 2, 3}, material.get(), key);
    return;
  }
  if (preserveAspect && sprite->h > 0) {
    const float aspect = float(sprite->w) / float(sprite->h);
    const float w = r->width, h = r->height;
    // Fits the sprite inside the rectangle and centres it. A 200 x 100 sprite in a 300 x 100
    // rectangle has aspect 2 against 3, so the width shrinks to 200 and x0 moves right by 50.
    if (w / h > aspect) {
      const float nw = h * aspect;
      x0 += (w - nw) * 0.5f;
      x1 = x0 + nw;
    } else {
      const float nh = w / aspect;
      y0 += (h - nh) * 0.5f;
      y1 = y0 + nh;
    }
  }
  const float tw = float(sprite->texture->width()), th = float(sprite->texture->height());
  // Texture v grows downward while layout y grows upward, so the sprite's top row vt goes with y1
  // and its bottom vb with y0.
  const float u0 = sprite->x / tw, u1 = (sprite->x + sprite->w) / tw, vt = sprite->y / th, vb = (sprite->y + sprite->h) / th;
  if (type == Type::Sliced && sprite->HasBorder()) {
    // Borders in layout units, one pixel each at 100 pixels per unit, shrunk together when
    // the rectangle is smaller than the two borders.
    const float k = 100.f / sprite->pixelsPerUnit;
    float bl = sprite->borderLeft * k, br = sprite->borderRight * k, bb = sprite->borderBottom * k, bt = sprite->borderTop * k;
    if (bl + br > x1 - x0) {
      // Left 30 and right 10 in a width of 20 give a factor of 0.5, so the borders become 15 and 5
      // and the middle column has no width.
      const float f = (x1 - x0) / (bl + br);
      bl *= f;
      br *= f;
    }
    if (bb + bt > y1 - y0) {
      const float f = (y1 - y0) / (bb + bt);
      bb *= f;
      bt *= f;
    }
    const float xs[4] = {x0, x0 + bl, x1 - br, x1}, ys[4] = {y0, y0 + bb, y1 - bt, y1};
    // Texture coordinates use the full borders even when the drawn ones were shrunk, so corners
    // are squeezed and not cropped.
    const float us[4] = {u0, (sprite->x + sprite->borderLeft) / tw, (sprite->x + sprite->w - sprite->borderRight) / tw, u1};
    const float vs[4] = {vb, (sprite->y + sprite->h - sprite->borderBottom) / th, (sprite->y + sprite->borderTop) / th, vt};
    std::vector<Vertex2D> v;
    v.reserve(16);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) v.push_back({m.Apply({xs[i], ys[j]}), {us[i], vs[j]}, c});
    std::vector<uint16_t> idx;
    idx.reserve(54);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // a is the cell's lower left vertex and b the one above it. The first cell yields 0, 4, 5
        // and 0, 5, 1; nine cells of six indices make the 54 reserved.
        const uint16_t a = static_cast<uint16_t>(j * 4 + i), b = static_cast<uint16_t>(a + 4);
        idx.insert(idx.end(), {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(a + 1)});
      }
    dl.DrawMesh(sprite->texture.get(), v, idx, material.get(), key);
    return;
  }
  std::vector<Vertex2D> v = {{m.Apply({x0, y0}), {u0, vb}, c}, {m.Apply({x0, y1}), {u0, vt}, c}, {m.Apply({x1, y1}), {u1, vt}, c},
                             {m.Apply({x1, y0}), {u1, vb}, c}};
  dl.DrawMesh(sprite->texture.get(), v, {0, 1, 2, 0, 2, 3}, material.get(), key);
}

void Image::Deserialize(Fields& f) {
  Graphic::Deserialize(f);
  // If no sprite comes back, the current one stays.
  if (auto s = LoadSpriteField(f, "sprite")) sprite = s;
  f.Read("preserveAspect", preserveAspect);
  std::string kind;
  f.Read("type", kind);
  // An empty type means Simple; any unknown name is an error, so a typo in the data doesn't pass
  // unnoticed.
  if (kind == "Sliced") type = Type::Sliced;
  else if (kind.empty() || kind == "Simple") type = Type::Simple;
  else throw LoadError(f.Where() + ": image type \"" + kind + "\" is not Simple or Sliced");
  std::string mat;
  f.Read("material", mat);
  if (!mat.empty()) {
    material = Resources::Load<Material>(mat);
    if (!material) throw LoadError(f.Where() + ": material \"" + mat + "\" not found");
  }
}

void Text::DrawUI(DrawList& dl, const Transform& t, SortKey key) {
  const LocalRect* r = FindLocalRect(t);
  if (!r || text.empty()) return;
  const Color c = Mul(color, tint);
  if (c.a <= 0) return;
  const Vec3 scale = t.lossyScale();
  // A scale close to zero is treated as 1, because the texture size is divided by it below.
  const float sx = std::abs(scale.x) > 1e-6f ? std::abs(scale.x) : 1.f, sy = std::abs(scale.y) > 1e-6f ? std::abs(scale.y) : 1.f;
  // Text is rendered at its size on screen and divided by the scale again when placed. Font size
  // 20 at scale 1.5 gives 30-pixel glyphs, which are then not stretched.
  const int px = std::max(1, static_cast<int>(std::lround(fontSize * sy)));
  // The alignment value is row * 3 + column, rows from the top: MiddleRight is 5, so column 2 and
  // row 1.
  const int col = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  auto tex = RenderTextTexture(text, px, std::max(1, static_cast<int>(r->width * sx)), col, bold);
  if (!tex) return;
  const float w = tex->width() / sx, h = tex->height() / sy;
  const float x0 = col == 0 ? r->xMin : col == 1 ? r->xMin + (r->width - w) * 0.5f : r->xMin + r->width - w;
  const float y0 = row == 0 ? r->yMin + r->height - h : row == 1 ? r->yMin + (r->height - h) * 0.5f : r->yMin;
  // Whole-pixel placement keeps glyphs sharp.
  const Affine2D m = t.LocalToWorld();
  Vec2 o = m.Apply({x0, y0});
  const Vec2 snapped{std::round(o.x), std::round(o.y)};
  // The same shift is added to all four corners, so the quad moves without changing its size.
  const Vec2 d = snapped - o;
  std::vector<Vertex2D> v = {{m.Apply({x0, y0}) + d, {0, 1}, c}, {m.Apply({x0, y0 + h}) + d, {0, 0}, c},
                             {m.Apply({x0 + w, y0 + h}) + d, {1, 0}, c}, {m.Apply({x0 + w, y0}) + d, {1, 1}, c}};
  // The draw list gets a bare pointer, so this reference keeps the texture alive after the
  // function returns.
  keepAlive_ = tex;
  dl.DrawMesh(tex.get(), v, {0, 1, 2, 0, 2, 3}, nullptr, key);
}

void Text::Deserialize(Fields& f) {
  Graphic::Deserialize(f);
  f.Read("text", text);
  f.Read("fontSize", fontSize);
  f.Read("bold", bold);
  std::string align;
  f.Read("alignment", align);
  if (!align.empty()) {
    // The position in this table is cast straight to the enum, so both must keep the same order.
    static const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    auto it = std::find(std::begin(names), std::end(names), align);
    if (it == std::end(names)) throw LoadError(f.Where() + ": alignment \"" + align + "\" is not one of UpperLeft ... LowerRight");
    alignment = static_cast<TextAlignment>(it - std::begin(names));
  }
}

// Nothing to read: the clip comes from the object's own rectangle.
void RectMask2D::Deserialize(Fields&) {}

// Camera canvases with a camera set come first, so all others are drawn over them, including
// camera canvases that have none. The sort is stable, so canvases equal in layer and order keep
// their existing sequence. Hit tests use this order too.
std::vector<Canvas*> CanvasesInDrawOrder() {
  auto all = Canvas::allCanvases();
  std::stable_sort(all.begin(), all.end(), [](Canvas* a, Canvas* b) {
    auto rank = [](Canvas* c) { return c->renderMode == Canvas::RenderMode::ScreenSpaceCamera && c->worldCamera ? 0 : 1; };
    return std::make_tuple(rank(a), a->sortingLayer, a->sortingOrder) < std::make_tuple(rank(b), b->sortingLayer, b->sortingOrder);
  });
  return all;
}

void DrawCanvas(Canvas& canvas, DrawList::Impl& list, uint32_t unit) {
  list.inGroup = true;
  // Every graphic is drawn with the same key, so the canvas's layer and order place the group as a
  // whole and the walk decides the order inside it.
  list.groupLayer = canvas.sortingLayer;
  list.groupOrder = canvas.sortingOrder;
  list.unit = unit;
  // Flips y to rows counted from the top, as ClipOf() does, so that clips and vertices agree.
  list.view = {1, 0, 0, -1, 0, float(Screen::height())};
  DrawList dl(list);
  auto fn = [&](GameObject& go, draw::ClipRect clip) {
    list.clip = clip;
    for (auto& c : go.components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) g->DrawUI(dl, go.transform(), {0, 0});
  };
  WalkCanvas(canvas.gameObject(), draw::ClipRect{}, fn);
  // Clears the last object's clip, so it doesn't cut off what is drawn into the list next.
  list.clip = {};
}

// Walks the canvases just as drawing does, with the same clips, and then reverses the result so
// that the topmost object comes first.
std::vector<GameObject*> EventSystem::RaycastAllUI(Vec2 p) {
  std::vector<GameObject*> hits;
  for (auto* cv : CanvasesInDrawOrder()) {
    auto fn = [&](GameObject& go, draw::ClipRect clip) {
      for (auto& c : go.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) {
          if (InClip(clip, p) && GetScreenRect(go.transform()).Contains(p)) hits.push_back(&go);
          // The first enabled raycast target settles the matter for its object, hit or not, so no
          // object is listed twice. Colour isn't looked at: a fully transparent image is not drawn
          // but can still be hit.
          break;
        }
    };
    WalkCanvas(cv->gameObject(), draw::ClipRect{}, fn);
  }
  std::reverse(hits.begin(), hits.end());
  return hits;
}

// The topmost hit, or null when the point touches no raycast target.
GameObject* EventSystem::RaycastUI(Vec2 p) {
  auto hits = RaycastAllUI(p);
  return hits.empty() ? nullptr : hits.front();
}

}  // namespace platform
