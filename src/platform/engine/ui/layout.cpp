// Canvases and rectangle layout.
//
// A UI object's place is both its RectLayout and its Transform::localPosition. Layout writes
// the local position from the layout; when code has moved the object since (a finger drag,
// a move tween) and has not touched its layout or parent, the layout takes the move in as a
// new anchored position instead.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/engine/render/draw_internal.h"
#include "platform/engine/ui/ui_internal.h"
#include "platform/ui.h"

namespace platform {

namespace {
// Holds what the last layout wrote for one object, so LayoutNode can tell a move made by other
// code from its own. The flag valid is set only after LayoutNode has solved a rectangle.
struct RectState {
  LocalRect rect;
  Vec2 lastLocal;
  Vec2 lastAnchored;
  ObjectId parent;
  bool valid = false;
};
std::unordered_map<uint64_t, RectState>& states() {
  static std::unordered_map<uint64_t, RectState> s;
  return s;
}
// The index fills the high 32 bits and the generation the low 32; LayoutNow unpacks keys the same
// way, so change both together. Index 5, generation 2 gives 0x0000000500000002.
uint64_t KeyOf(const Transform& t) {
  auto id = t.gameObject().id();
  return (uint64_t(id.index) << 32) | id.generation;
}
ObjectId ParentId(const Transform& t) { return t.parent() ? t.parent()->gameObject().id() : ObjectId{}; }

void LayoutChildren(Transform& t, const LocalRect& own);

void LayoutNode(Transform& t, const LocalRect& parentRect) {
  GameObject& go = t.gameObject();
  if (!go.activeSelf() || go.IsDestroying()) return;
  // This reference is held across the recursion below. An unordered_map keeps references valid
  // when it grows, but not when the entry is erased, so nothing may erase during the walk.
  auto& st = states()[KeyOf(t)];
  // An object without a rectangle gives its children a zero-size parent at its own origin, so all
  // their anchors fall on that point.
  if (!t.isRect) {
    st.rect = {};
    LayoutChildren(t, st.rect);
    return;
  }
  auto* group = go.GetComponent<LayoutGroup>();
  // Fitting changes sizeDelta, which SolveRect reads, so it has to come first.
  if (group && group->enabled() && group->fitContent) FitContent(*group, t, parentRect);

  const ObjectId parent = ParentId(t);
  const Vec2 local = t.localPosition.xy();
  // On a first layout or under a new parent the stored position means nothing, so the layout
  // decides the place.
  const bool known = st.valid && st.parent == parent;
  // Same anchored position but another local position means code moved the object. If the layout
  // puts the pivot at x 100 and the object stands at 130, anchoredPosition.x grows by 30 and the
  // solve below lands on 130.
  if (known && t.rect.anchoredPosition == st.lastAnchored && !(local == st.lastLocal)) {
    const RectSolution before = SolveRect(t.rect, parentRect);
    t.rect.anchoredPosition = t.rect.anchoredPosition + (local - before.pivotInParent);
  }
  const RectSolution sol = SolveRect(t.rect, parentRect);
  t.localPosition.x = sol.pivotInParent.x;
  t.localPosition.y = sol.pivotInParent.y;
  st.rect = sol.rect;
  st.lastLocal = sol.pivotInParent;
  st.lastAnchored = t.rect.anchoredPosition;
  st.parent = parent;
  st.valid = true;

  // Apply reads this object's rectangle through FindLocalRect and writes the children's layouts,
  // so it belongs after st.rect is stored and before the children are solved.
  if (group && group->enabled()) group->Apply(t);
  LayoutChildren(t, st.rect);
  // Clamp needs the content's rectangle and position from this pass, so it follows the children.
  // The content is laid out again only if Clamp shifted it, with this rectangle as its parent's.
  if (auto* scroll = go.GetComponent<ScrollRect>(); scroll && scroll->enabled()) {
    if (auto* content = GetObject(scroll->content)) {
      const Vec2 before = content->transform().rect.anchoredPosition;
      scroll->Clamp();
      if (!(before == content->transform().rect.anchoredPosition)) LayoutNode(content->transform(), st.rect);
    }
  }
}

void LayoutChildren(Transform& t, const LocalRect& own) {
  for (int i = 0; i < t.childCount(); ++i)
    if (auto* c = t.GetChild(i)) LayoutNode(*c, own);
}
}  // namespace

// The pointer refers into the layout table and is good until the entry is erased. An inactive
// object keeps the rectangle of its last layout.
const LocalRect* FindLocalRect(const Transform& t) {
  auto it = states().find(KeyOf(t));
  return it == states().end() ? nullptr : &it->second.rect;
}

// Size is the anchor spread plus sizeDelta, and the rectangle is measured from the pivot. With a
// parent from -100 to 100, anchors 0 and 1, sizeDelta -20 and pivot 0.5, the width is 180, xMin is
// -90 and the pivot sits at 0.
RectSolution SolveRect(const RectLayout& l, const LocalRect& p) {
  const Vec2 aMin{p.xMin + l.anchorMin.x * p.width, p.yMin + l.anchorMin.y * p.height};
  const Vec2 aMax{p.xMin + l.anchorMax.x * p.width, p.yMin + l.anchorMax.y * p.height};
  const Vec2 size{aMax.x - aMin.x + l.sizeDelta.x, aMax.y - aMin.y + l.sizeDelta.y};
  RectSolution s;
  s.rect = {-l.pivot.x * size.x, -l.pivot.y * size.y, size.x, size.y};
  s.pivotInParent = {aMin.x + (aMax.x - aMin.x) * l.pivot.x + l.anchoredPosition.x,
                     aMin.y + (aMax.y - aMin.y) * l.pivot.y + l.anchoredPosition.y};
  return s;
}

bool ScreenRect::Contains(Vec2 p) const {
  // Inside a convex quad: on the same side of all four edges.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec2 a = corners[i], b = corners[(i + 1) % 4];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    // A point on an edge's line favours neither side, so the border counts as inside.
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  // In a quad shrunk to a point every cross product is 0 and the loop rejects nothing; the bounds
  // test makes it contain no point.
  const Rect b = Bounds();
  return b.width > 0 && b.height > 0 && p.x >= b.x && p.x <= b.x + b.width && p.y >= b.y && p.y <= b.y + b.height;
}

Rect ScreenRect::Bounds() const {
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (auto& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

ScreenRect GetScreenRect(const Transform& t) {
  ScreenRect r;
  const LocalRect* lr = FindLocalRect(t);
  // An object never laid out becomes a quad of no area at its position, which Contains rejects.
  if (!lr) {
    const Vec2 p = t.position().xy();
    for (auto& c : r.corners) c = p;
    return r;
  }
  const Affine2D m = t.LocalToWorld();
  // The corners go round the rectangle in order, because Contains takes each neighbouring pair as
  // an edge.
  r.corners[0] = m.Apply({lr->xMin, lr->yMin});
  r.corners[1] = m.Apply({lr->xMin, lr->yMin + lr->height});
  r.corners[2] = m.Apply({lr->xMin + lr->width, lr->yMin + lr->height});
  r.corners[3] = m.Apply({lr->xMin + lr->width, lr->yMin});
  return r;
}

Vec2 GetRectSize(const Transform& t) {
  const LocalRect* lr = FindLocalRect(t);
  // Without a layout sizeDelta stands in, which equals the size only when the two anchors
  // coincide.
  return lr ? Vec2{lr->width, lr->height} : t.rect.sizeDelta;
}

// ---- Canvas -------------------------------------------------------------------------------

float Canvas::scaleFactor() const {
  const float sw = Screen::width() / std::max(1.f, referenceResolution.x);
  const float sh = Screen::height() / std::max(1.f, referenceResolution.y);
  // A negative match takes the smaller scale, so the whole reference area fits on the screen.
  if (matchWidthOrHeight < 0) return std::min(sw, sh);
  // Blend in log space, so matching halfway between two scales is their geometric mean.
  const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // Scales 2 and 0.5 at m 0.5 give 1, where a plain average would give 1.25.
  return std::pow(2.f, std::log2(sw) * (1 - m) + std::log2(sh) * m);
}

Vec2 Canvas::size() const {
  const float s = scaleFactor();
  return {Screen::width() / s, Screen::height() / s};
}

void Canvas::Deserialize(Fields& f) {
  std::string mode;
  f.Read("renderMode", mode);
  if (mode == "ScreenSpaceCamera") renderMode = RenderMode::ScreenSpaceCamera;
  else if (mode.empty() || mode == "ScreenSpaceOverlay") renderMode = RenderMode::ScreenSpaceOverlay;
  else throw LoadError(f.Where() + ": renderMode \"" + mode + "\" is not ScreenSpaceOverlay or ScreenSpaceCamera");
  f.ReadObject("worldCamera", [this](GameObject* go) { worldCamera = go ? go->GetComponent<Camera>() : nullptr; });
  f.Read("sortingLayer", sortingLayer);
  f.Read("sortingOrder", sortingOrder);
  f.Read("referenceResolution", referenceResolution);
  f.Read("matchWidthOrHeight", matchWidthOrHeight);
}

// A disabled canvas does not end the walk, so an enabled one nested under it is listed in its own
// right.
std::vector<Canvas*> Canvas::allCanvases() {
  std::vector<Canvas*> out;
  WalkActive([&](GameObject& go) {
    for (auto& c : go.components())
      if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->enabled()) {
        out.push_back(cv);
        return false;  // a nested canvas belongs to its outer one
      }
    return true;
  });
  return out;
}

void Canvas::LayoutNow() {
  for (auto* cv : allCanvases()) {
    Transform& t = cv->transform();
    const float s = cv->scaleFactor();
    const Vec2 size = cv->size();
    const Vec3 centre{Screen::width() * 0.5f, Screen::height() * 0.5f, t.position().z};
    // Without a parent the local position is the world position, so it can be written directly.
    if (t.parent()) t.SetPosition(centre);
    else t.localPosition = centre;
    // One canvas unit covers s pixels: a 1080 pixel wide screen at scale 2 is 540 units wide, and
    // the scale brings it back to 1080.
    t.localScale = {s, s, 1};
    t.localEulerAngles = {};
    auto& st = states()[KeyOf(t)];
    st.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    st.parent = ParentId(t);
    st.lastLocal = t.localPosition.xy();
    st.lastAnchored = t.rect.anchoredPosition;
    t.rect.sizeDelta = size;
    LayoutChildren(t, st.rect);
  }
  // Forget objects that are gone, so a reused slot starts fresh.
  if (auto* w = World::CurrentOrNull(); w && states().size() > 4096) {
    // Destroyed objects leave entries behind, and the scan for them runs only above 4096 entries.
    // It comes after the walks because LayoutNode holds references into the table.
    std::erase_if(states(), [w](const auto& kv) {
      return w->Get(ObjectId{uint32_t(kv.first >> 32), uint32_t(kv.first & 0xffffffffu)}) == nullptr;
    });
  }
}

void ResetLayoutState() { states().clear(); }

}  // namespace platform
