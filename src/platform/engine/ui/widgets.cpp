// Buttons, layout groups and scroll areas.
#include <algorithm>
#include <cmath>

#include "platform/engine/ui/ui_internal.h"
#include "platform/ui.h"

namespace platform {

// ---- Button -------------------------------------------------------------------------------

namespace {
// Disabled wins over pressed, and the pressed colour shows only while the pointer is inside. The
// tint of each Graphic on the button's own object is overwritten; children keep theirs.
void ApplyLook(Button& b, bool pressed, bool inside) {
  Color tint = Color::White();
  if (!b.interactable) tint = b.disabledColor;
  else if (pressed && inside) tint = b.pressedColor;
  for (auto& c : b.gameObject().components())
    if (auto* g = dynamic_cast<Graphic*>(c.get())) g->tint = tint;
}
}  // namespace

bool Button::Handles(PointerEventType type) const {
  switch (type) {
    case PointerEventType::PointerDown:
    case PointerEventType::PointerUp:
    case PointerEventType::PointerClick:
    case PointerEventType::PointerEnter:
    case PointerEventType::PointerExit:
      return true;
    default:
      return false;
  }
}

void Button::OnPointerEvent(PointerEventType type, PointerEventData&) {
  switch (type) {
    case PointerEventType::PointerDown:
      // A press on a button that is not interactable is not recorded. Down also counts as inside,
      // so the look does not depend on an earlier enter event.
      pressed_ = interactable;
      inside_ = true;
      break;
    case PointerEventType::PointerUp:
      pressed_ = false;
      break;
    case PointerEventType::PointerEnter:
      inside_ = true;
      break;
    case PointerEventType::PointerExit:
      inside_ = false;
      break;
    case PointerEventType::PointerClick:
      // The handler runs before ApplyLook below, so a change it makes to interactable shows at
      // once.
      if (interactable && isActiveAndEnabled()) onClick.Invoke();
      break;
    default:
      break;
  }
  ApplyLook(*this, pressed_, inside_);
}

// Picks up changes to interactable or the colours that code makes between pointer events.
void Button::OnUpdate() { ApplyLook(*this, pressed_, inside_); }

void Button::OnDeactivate() {
  // The release may not reach an inactive button, so the press is dropped here and does not show
  // when it is activated again.
  pressed_ = inside_ = false;
  ApplyLook(*this, false, false);
}

void Button::Deserialize(Fields& f) {
  f.Read("interactable", interactable);
  f.Read("pressedColor", pressedColor);
  f.Read("disabledColor", disabledColor);
}

// ---- Layout groups ------------------------------------------------------------------------

namespace {
struct Placement {
  Transform* child;
  Vec2 topLeft;  // from the group's upper-left corner, y down
  Vec2 size;
};

// Works out places without changing any child, so FitContent can measure with it through extent
// and Apply can write the result. Children that are inactive or have no rectangle are skipped and
// take up no space.
std::vector<Placement> Place(LayoutGroup& g, Transform& t, float ownWidth, Vec2* extent) {
  std::vector<Placement> out;
  float x = g.paddingLeft, y = g.paddingTop, rowHeight = 0, maxX = 0, maxY = 0;
  int cols = g.columns;
  if (g.kind == LayoutGroup::Kind::Grid && cols <= 0) {
    const float cell = std::max(1.f, g.cellSize.x + g.spacing.x);
    // The last column needs no spacing after it, so one spacing is added back. Width 320, paddings
    // of 10, cells of 90 and spacing 10 give 310 / 100, so 3 columns; a narrow group still gets
    // one.
    cols = std::max(1, static_cast<int>(std::floor((ownWidth - g.paddingLeft - g.paddingRight + g.spacing.x) / cell)));
  }
  int index = 0;
  for (int i = 0; i < t.childCount(); ++i) {
    Transform* c = t.GetChild(i);
    if (!c || !c->gameObject().activeSelf() || !c->isRect) continue;
    // A cell size of 0 or less on an axis keeps the child's own sizeDelta there.
    Vec2 size{g.cellSize.x > 0 ? g.cellSize.x : c->rect.sizeDelta.x, g.cellSize.y > 0 ? g.cellSize.y : c->rect.sizeDelta.y};
    Vec2 at;
    switch (g.kind) {
      case LayoutGroup::Kind::Horizontal:
        at = {x, y};
        x += size.x + g.spacing.x;
        break;
      case LayoutGroup::Kind::Vertical:
        at = {x, y};
        y += size.y + g.spacing.y;
        break;
      case LayoutGroup::Kind::Grid: {
        // The index counts placed children only, so a skipped child leaves no hole. With 3
        // columns, index 4 is column 1 of row 1.
        const int col = index % cols, row = index / cols;
        if (col == 0 && row > 0) {
          // The next row starts below the tallest child of the row just finished.
          y += rowHeight + g.spacing.y;
          rowHeight = 0;
        }
        at = {g.paddingLeft + col * (size.x + g.spacing.x), y};
        rowHeight = std::max(rowHeight, size.y);
        break;
      }
    }
    maxX = std::max(maxX, at.x + size.x);
    maxY = std::max(maxY, at.y + size.y);
    out.push_back({c, at, size});
    ++index;
  }
  // The maxima come from child edges, so they already hold the left and top padding and no
  // trailing spacing.
  if (extent) *extent = {maxX + g.paddingRight, maxY + g.paddingBottom};
  return out;
}
}  // namespace

void LayoutGroup::Apply(Transform& t) {
  const LocalRect* own = FindLocalRect(t);
  if (!own) return;
  for (auto& p : Place(*this, t, own->width, nullptr)) {
    RectLayout& r = p.child->rect;
    // With both anchors on the parent's upper-left corner, sizeDelta is the full size and
    // anchoredPosition is measured from that corner.
    r.anchorMin = r.anchorMax = {0, 1};
    r.sizeDelta = p.size;
    // Turns a y-down corner into a y-up pivot position. A corner at (10, 20) with size 100 by 40
    // and pivot 0.5 gives (60, -40).
    r.anchoredPosition = {p.topLeft.x + r.pivot.x * p.size.x, -(p.topLeft.y + (1 - r.pivot.y) * p.size.y)};
  }
}

void FitContent(LayoutGroup& g, Transform& t, const LocalRect& parent) {
  // The anchors already supply this part of the size, so only the rest goes into sizeDelta. An
  // extent of 300 with a spread of 200 stores 100, and SolveRect gets back to 300.
  const float spreadX = (t.rect.anchorMax.x - t.rect.anchorMin.x) * parent.width;
  const float spreadY = (t.rect.anchorMax.y - t.rect.anchorMin.y) * parent.height;
  Vec2 extent;
  // The group's own rectangle is not solved yet, so its width is worked out here as SolveRect
  // would.
  Place(g, t, spreadX + t.rect.sizeDelta.x, &extent);
  // Vertical and grid groups fit their height only; a grid's width has to stay, since its column
  // count may follow from it.
  if (g.kind == LayoutGroup::Kind::Horizontal) t.rect.sizeDelta.x = extent.x - spreadX;
  else t.rect.sizeDelta.y = extent.y - spreadY;
}

void LayoutGroup::Deserialize(Fields& f) {
  std::string k;
  f.Read("kind", k);
  if (k == "Horizontal" || k.empty()) kind = Kind::Horizontal;
  else if (k == "Vertical") kind = Kind::Vertical;
  else if (k == "Grid") kind = Kind::Grid;
  else throw LoadError(f.Where() + ": kind \"" + k + "\" is not Horizontal, Vertical or Grid");
  std::vector<float> padding;
  f.Read("padding", padding);  // left, right, top, bottom
  if (!padding.empty()) {
    if (padding.size() != 4) throw LoadError(f.Where() + ": \"padding\" is [left, right, top, bottom]");
    paddingLeft = padding[0];
    paddingRight = padding[1];
    paddingTop = padding[2];
    paddingBottom = padding[3];
  }
  f.Read("spacing", spacing);
  f.Read("cellSize", cellSize);
  f.Read("columns", columns);
  f.Read("fitContent", fitContent);
}

// ---- Scroll area --------------------------------------------------------------------------

namespace {
struct ScrollGeometry {
  Transform* content = nullptr;
  LocalRect view;
  Vec2 cMin, cMax;  // content corners in the view's units
};
// Returns false, leaving g untouched, when there is no content or either object has no layout yet.
// The corners are local position plus rectangle, which takes the content to be an unscaled,
// unrotated direct child of the view.
bool Geometry(ScrollRect& s, ScrollGeometry& g) {
  auto* go = GetObject(s.content);
  const LocalRect* view = FindLocalRect(s.transform());
  if (!go || !view) return false;
  const LocalRect* cr = FindLocalRect(go->transform());
  if (!cr) return false;
  g.content = &go->transform();
  g.view = *view;
  const Vec2 at = g.content->localPosition.xy();
  g.cMin = {at.x + cr->xMin, at.y + cr->yMin};
  g.cMax = {g.cMin.x + cr->width, g.cMin.y + cr->height};
  return true;
}
}  // namespace

void ScrollRect::Clamp() {
  ScrollGeometry g;
  if (!Geometry(*this, g)) return;
  const float vMinX = g.view.xMin, vMaxX = g.view.xMin + g.view.width;
  const float vMinY = g.view.yMin, vMaxY = g.view.yMin + g.view.height;
  Vec2 shift{};
  if (horizontal) {
    // Larger content may not leave a gap at either side: a view from 0 to 100 and content from 20
    // to 220 give a shift of -20. Content that fits is held at the left edge.
    if (g.cMax.x - g.cMin.x > vMaxX - vMinX) {
      if (g.cMin.x > vMinX) shift.x = vMinX - g.cMin.x;
      else if (g.cMax.x < vMaxX) shift.x = vMaxX - g.cMax.x;
    } else {
      shift.x = vMinX - g.cMin.x;
    }
  }
  if (vertical) {
    if (g.cMax.y - g.cMin.y > vMaxY - vMinY) {
      if (g.cMax.y < vMaxY) shift.y = vMaxY - g.cMax.y;
      else if (g.cMin.y > vMinY) shift.y = vMinY - g.cMin.y;
    } else {
      // Content that fits is held at the top, where y is largest.
      shift.y = vMaxY - g.cMax.y;
    }
  }
  // The shift goes into the anchored position, and LayoutNode compares that value to decide
  // whether to lay out the content again.
  if (shift.x != 0 || shift.y != 0) g.content->rect.anchoredPosition = g.content->rect.anchoredPosition + shift;
}

Vec2 ScrollRect::normalizedPosition() const {
  ScrollGeometry g;
  if (!Geometry(const_cast<ScrollRect&>(*this), g)) return {};
  const float rangeX = (g.cMax.x - g.cMin.x) - g.view.width, rangeY = (g.cMax.y - g.cMin.y) - g.view.height;
  // Zero is the left and top end, one the right and bottom end. Content 300 wide in a view of 100,
  // scrolled 50 to the left, gives 50 / 200 = 0.25; an axis with no room to scroll gives 0.
  return {rangeX > 0 ? (g.view.xMin - g.cMin.x) / rangeX : 0.f, rangeY > 0 ? (g.cMax.y - (g.view.yMin + g.view.height)) / rangeY : 0.f};
}

// The inverse of normalizedPosition: finds where the content's left and top edges belong and
// shifts by the difference. The content itself moves at the next layout.
void ScrollRect::SetNormalizedPosition(Vec2 p) {
  ScrollGeometry g;
  if (!Geometry(*this, g)) return;
  const float rangeX = (g.cMax.x - g.cMin.x) - g.view.width, rangeY = (g.cMax.y - g.cMin.y) - g.view.height;
  Vec2 shift{};
  if (rangeX > 0) shift.x = (g.view.xMin - std::clamp(p.x, 0.f, 1.f) * rangeX) - g.cMin.x;
  if (rangeY > 0) shift.y = (g.view.yMin + g.view.height + std::clamp(p.y, 0.f, 1.f) * rangeY) - g.cMax.y;
  g.content->rect.anchoredPosition = g.content->rect.anchoredPosition + shift;
}

bool ScrollRect::Handles(PointerEventType type) const {
  return type == PointerEventType::BeginDrag || type == PointerEventType::Drag || type == PointerEventType::EndDrag;
}

void ScrollRect::OnPointerEvent(PointerEventType type, PointerEventData& data) {
  auto* go = GetObject(content);
  if (!go) return;
  RectLayout& r = go->transform().rect;
  // Pointer distances are divided by the world scale to get content units: 60 at scale 2 moves the
  // content by 30. The floor avoids dividing by zero.
  const float scale = std::max(1e-6f, std::abs(transform().lossyScale().x));
  if (type == PointerEventType::BeginDrag) dragStartContent_ = r.anchoredPosition;
  if (type == PointerEventType::BeginDrag || type == PointerEventType::Drag) {
    // Each event measures from the press and adds to the position saved at BeginDrag, so rounding
    // does not build up. The limits are applied by Clamp during layout.
    const Vec2 moved = (data.position - data.pressPosition) * (1.f / scale);
    r.anchoredPosition = {horizontal ? dragStartContent_.x + moved.x : r.anchoredPosition.x,
                          vertical ? dragStartContent_.y + moved.y : r.anchoredPosition.y};
  }
}

void ScrollRect::Deserialize(Fields& f) {
  f.Read("content", content);
  f.Read("horizontal", horizontal);
  f.Read("vertical", vertical);
}

}  // namespace platform
