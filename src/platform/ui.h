#pragma once
// The UI toolkit: canvases, rectangle layout, images, texts, buttons, layout groups, scroll
// areas and clipping. UI objects use Transform::isRect with a RectLayout; a canvas lays them
// out every frame (after tweens, before render) and on LayoutNow.
//
// A canvas's world space is screen pixels: a UI object's world position is its pivot's place
// on the screen, so setting it to a touch position puts the object under the finger. Layout
// units are reference pixels (1080 x 2520) scaled to fit the screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/render2d.h"
#include "platform/scene.h"

namespace platform {

/// Corners of a rectangle in its own local units (pivot at the origin).
struct LocalRect {
  float xMin = 0, yMin = 0, width = 0, height = 0;
};

/// The layout of one rectangle inside its parent's rectangle.
struct RectSolution {
  LocalRect rect;        ///< the child's rectangle relative to its pivot
  Vec2 pivotInParent;    ///< where the pivot sits in the parent's local units
};
/// Solves a rectangle in a parent rectangle (parent given relative to its own pivot).
RectSolution SolveRect(const RectLayout& layout, const LocalRect& parent);

/// A root of UI drawing and hit testing.
class Canvas : public Component {
 public:
  /// Overlay canvases draw over the world; camera canvases draw with their camera.
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;  ///< see RenderMode
  /// For ScreenSpaceCamera: the camera it is attached to (also the event camera).
  ComponentRef<Camera> worldCamera;
  /// Overlay canvases draw after the world in increasing order; camera canvases sort with
  /// the world renderers by layer and order.
  int sortingLayer = 0;
  int sortingOrder = 0;  ///< see sortingLayer
  /// The layout units of the whole canvas before scaling.
  Vec2 referenceResolution{1080, 2520};
  /// 0 matches the width, 1 the height; -1 (default) scales to fit both.
  float matchWidthOrHeight = -1;
  /// Screen pixels per layout unit.
  float scaleFactor() const;
  /// The canvas rectangle in layout units.
  Vec2 size() const;
  /// Fields: "renderMode", "worldCamera" (an object path), "sortingLayer", "sortingOrder",
  /// "referenceResolution", "matchWidthOrHeight".
  void Deserialize(Fields& fields) override;
  /// Active, enabled outermost canvases, in scene order.
  static std::vector<Canvas*> allCanvases();
  /// Lays out every active canvas now.
  static void LayoutNow();
};

/// A rectangle's screen corners and its world ↔ screen mapping (after the last layout).
struct ScreenRect {
  Vec2 corners[4];  ///< lower-left, upper-left, upper-right, lower-right in screen pixels
  /// True inside the quad (edges included).
  bool Contains(Vec2 screenPoint) const;
  /// The axis-aligned box around the corners.
  Rect Bounds() const;
};
/// The screen rectangle of a UI object (isRect), or an empty one.
ScreenRect GetScreenRect(const Transform& t);
/// The rectangle's size in layout units after the last layout (sizeDelta plus anchor spread).
Vec2 GetRectSize(const Transform& t);

/// Something drawn in a canvas: colour and whether it catches pointer rays.
class Graphic : public Component {
 public:
  Color color = Color::White();  ///< multiplies what is drawn
  bool raycastTarget = true;     ///< catches pointer rays (and so blocks what is under it)
  /// The colour after the pressed look of a button on the same object.
  Color tint = Color::White();
  /// Adds the drawing in canvas units (screen pixels) for the laid-out rectangle of `t`.
  virtual void DrawUI(DrawList& list, const Transform& t, SortKey key) = 0;
  /// Fields: "color", "raycastTarget".
  void Deserialize(Fields& fields) override;
};

/// A sprite stretched over its rectangle (a plain colour without one).
class Image : public Graphic {
 public:
  /// How the sprite fills the rectangle.
  enum class Type { Simple, Sliced };
  SpritePtr sprite;  ///< a plain rectangle of `color` without one
  /// Sliced keeps the sprite's borders at their size and stretches the middle.
  Type type = Type::Simple;
  bool preserveAspect = false;  ///< fit the sprite inside, centred, at its own aspect
  MaterialPtr material;         ///< optional ("_FillPhase" applies)
  /// The sprite stretched (or sliced) over the rectangle.
  void DrawUI(DrawList& list, const Transform& t, SortKey key) override;
  /// Fields: "sprite", "color", "raycastTarget", "preserveAspect", "type" ("Simple" or "Sliced"),
  /// "material".
  void Deserialize(Fields& fields) override;
};

/// Where a text sits in its rectangle.
enum class TextAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// Text in DejaVu Sans, wrapped to the rectangle's width.
class Text : public Graphic {
 public:
  /// Texts let pointer rays through by default, to the control they label.
  Text() { raycastTarget = false; }
  std::string text;  ///< UTF-8; "\n" breaks lines
  /// In layout units.
  float fontSize = 40;
  TextAlignment alignment = TextAlignment::MiddleCenter;  ///< in the rectangle
  bool bold = false;                                      ///< DejaVu Sans Bold
  /// The glyphs, wrapped to the rectangle's width, placed by the alignment.
  void DrawUI(DrawList& list, const Transform& t, SortKey key) override;
  /// Fields: "text", "fontSize", "color", "alignment" (e.g. "MiddleCenter"), "bold", "raycastTarget".
  void Deserialize(Fields& fields) override;

 private:
  TexturePtr keepAlive_;  // the picture drawn last, alive until the frame is flushed
};

/// A multicast callback list.
template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;
  /// Returns a token for RemoveListener.
  int AddListener(Callback cb) {
    listeners_.push_back({++next_, std::move(cb)});
    return next_;
  }
  void RemoveListener(int token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  /// Calls a snapshot of the listeners, so a listener may add or remove listeners.
  void Invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& l : copy) l.second(args...);
  }

 private:
  std::vector<std::pair<int, Callback>> listeners_;
  int next_ = 0;
};

/// A clickable control: darkens its graphic while pressed, fires onClick on release over it.
class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;  ///< false: no clicks, the disabled colour
  Event<> onClick;           ///< fired on a release over the button after a press on it
  /// Multiplies the graphic's colour while pressed.
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  /// Multiplies the graphic's colour while not interactable.
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
  bool isPressed() const { return pressed_; }  ///< a pointer went down on it and is still down
  /// Down, up, click, enter and exit.
  bool Handles(PointerEventType type) const override;
  /// Tracks the press and fires onClick.
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;
  /// Keeps the look in step with `interactable`.
  void OnUpdate() override;
  /// A hidden button is no longer pressed.
  void OnDeactivate() override;
  /// Fields: "interactable", "pressedColor", "disabledColor".
  void Deserialize(Fields& fields) override;

 private:
  bool pressed_ = false;
  bool inside_ = false;
};

/// Clips the drawing and hit testing of its descendants to its rectangle.
class RectMask2D : public Component {
 public:
  /// No fields.
  void Deserialize(Fields& fields) override;
};

/// Places the active children in a row or a grid, from the upper-left corner.
class LayoutGroup : public Component {
 public:
  /// A row, a column, or rows of `columns` cells.
  enum class Kind { Horizontal, Vertical, Grid };
  Kind kind = Kind::Horizontal;  ///< see Kind
  /// Space inside the rectangle's edges, in layout units.
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  Vec2 spacing{0, 0};  ///< between children
  /// Grid cell; rows and columns use each child's own size when zero.
  Vec2 cellSize{0, 0};
  /// Grid columns (0: as many as fit the width).
  int columns = 0;
  /// Grows this rectangle to hold every child (a scroll content).
  bool fitContent = false;
  /// Lays out the children now (canvases call it in layout order).
  void Apply(Transform& t);
  /// Fields: "kind", "padding" ([left, right, top, bottom]), "spacing", "cellSize", "columns",
  /// "fitContent".
  void Deserialize(Fields& fields) override;
};

/// Scrolls `content` inside its own rectangle by dragging, with clamping to the edges.
class ScrollRect : public Component, public PointerHandler {
 public:
  ObjectId content;         ///< the moving child (usually a fitting layout group)
  bool horizontal = true;   ///< drags move the content sideways
  bool vertical = false;    ///< drags move the content up and down
  /// Scroll position 0..1 (0 = left/top).
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);  ///< see normalizedPosition
  /// Begin drag, drag and end drag.
  bool Handles(PointerEventType type) const override;
  /// Moves the content with the finger.
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;
  /// Fields: "content" (an object path), "horizontal", "vertical".
  void Deserialize(Fields& fields) override;
  /// Clamps the content inside the view; the layout calls it.
  void Clamp();

 private:
  Vec2 dragStartContent_{};
};

/// The UI's pointer hit test.
class EventSystem {
 public:
  /// True when the pointer with this finger id (-1: the mouse) is over a UI element.
  static bool IsPointerOverGameObject(int fingerId = -1);
  /// The top-most UI raycast target under a screen point (nullptr when none).
  static GameObject* RaycastUI(Vec2 screenPoint);
  /// Every UI raycast target under the point, top-most first.
  static std::vector<GameObject*> RaycastAllUI(Vec2 screenPoint);
};

}  // namespace platform
