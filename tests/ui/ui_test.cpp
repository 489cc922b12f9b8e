/*
 * Checks layout, pointer routing, scrolling and drawing through a small canvas set up by UIWorld.
 * Objects are placed in layout units on a canvas of 1080 by 2520, while input, screen rectangles
 * and pixels use the screen's own size, by default 540 by 1260. One unit is therefore half a pixel
 * unless a test chooses another size. Changes show only after a step of the engine or a call to
 * LayoutNow, so each injected press, move or release is followed by a step. Events are observed
 * through click counters and the Spy component, drawing through pixels of the rendered frame.
 */
#include <gtest/gtest.h>

#include "../support/test_world.h"
#include "platform/input.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "platform/ui.h"

using namespace platform;

namespace {

struct UIWorld {
  lc_test::TestWorld tw;
  Canvas* canvas = nullptr;
  explicit UIWorld(int w = 540, int h = 1260) {
    AttachPresentation(tw.engine());
    Screen::SetSize(w, h);
    auto& go = tw.Create("Canvas");
    go.transform().isRect = true;
    canvas = &go.AddComponent<Canvas>();
  }
  // Runs before the members are destroyed, so the engine is still alive when presentation lets go
  // of it.
  ~UIWorld() { DetachPresentation(tw.engine()); }

  // A null parent means the canvas itself. Position and size are in layout units, relative to the
  // anchors and the pivot.
  GameObject& Rect(const char* name, Transform* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto& go = tw.Create(name, parent ? parent : &canvas->transform());
    auto& t = go.transform();
    t.isRect = true;
    t.rect.anchorMin = aMin;
    t.rect.anchorMax = aMax;
    t.rect.pivot = pivot;
    t.rect.anchoredPosition = pos;
    t.rect.sizeDelta = size;
    return go;
  }
  // Both anchors sit in the parent's lower-left corner and the pivot in the middle, so the centre
  // is measured from that corner. The image gives the pointer something to hit.
  GameObject& Box(const char* name, Vec2 centre, Vec2 size, Transform* parent = nullptr) {
    auto& go = Rect(name, parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, centre, size);
    go.AddComponent<Image>();
    return go;
  }
  // Takes screen pixels, not layout units. The step in between lets one frame see the finger held
  // down before it is lifted.
  void Tap(Vec2 screen) {
    Input::InjectPress(0, screen);
    tw.Step();
    Input::InjectRelease(0, screen);
    tw.Step();
  }
};

// Records the pointer events it gets as "name:Kind".
class Spy : public Component, public PointerHandler {
 public:
  // Must be set before the first event arrives, as it is used unchecked; the log belongs to the
  // test and has to outlive the component.
  std::vector<std::string>* log = nullptr;
  // The three drag kinds are refused, so they do not appear in the expected logs.
  bool Handles(PointerEventType t) const override { return t != PointerEventType::Drag && t != PointerEventType::BeginDrag && t != PointerEventType::EndDrag; }
  void OnPointerEvent(PointerEventType t, PointerEventData&) override {
    // Indexed by the event's number, so the order here has to follow the enumeration.
    static const char* names[] = {"Enter", "Exit", "Down", "Up", "Click", "BeginDrag", "Drag", "EndDrag", "Drop"};
    log->push_back(gameObject().name() + ":" + names[static_cast<int>(t)]);
  }
};

void ExpectRect(Rect got, Rect want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

}  // namespace

TEST(Layout, AnchorsPivotsAndOffsetsAtTwoScreenSizes) {
  // The wanted rectangles follow from the anchors. Centred: 540 - 100 = 440 and 1260 - 50 = 1210.
  // Upper right: 1080 - 10 - 100 = 970. Top strip: the size is added to the stretched width, so
  // 1080 - 100 = 980, starting at 50. Both offsets: the upper edge is 1260 - 60 = 1200, and 1200 -
  // 40 leaves a height of 1160.
  struct Case {
    const char* name;
    Vec2 aMin, aMax, pivot, pos, size;
    Vec2 offsetMin, offsetMax;  // applied when either is non-zero
    Rect want;                  // layout units of the 1080 x 2520 canvas
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {}, {}, {440, 1210, 200, 100}},
      {"lower-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {}, {}, {10, 20, 100, 50}},
      {"upper-right pivot", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {}, {}, {970, 2410, 100, 100}},
      {"stretched, left inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {30, 0}, {0, 0}, {30, 0, 1050, 2520}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-100, 200}, {}, {}, {50, 2320, 980, 200}},
      {"offsets both", {0, 0}, {1, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {20, 40}, {-20, -60}, {20, 40, 1040, 1160}},
  };
  // The same layout on a half-size and a full-size screen: the units stay, only the pixels change.
  for (float scale : {0.5f, 1.f}) {
    UIWorld ui(int(1080 * scale), int(2520 * scale));
    for (auto& c : cases) {
      auto& go = ui.Rect(c.name, nullptr, c.aMin, c.aMax, c.pivot, c.pos, c.size);
      // Setting offsets rewrites position and size. Zero offsets would pull a rectangle onto its
      // anchors, and the centred case would shrink to nothing.
      if (!(c.offsetMin == Vec2{}) || !(c.offsetMax == Vec2{})) {
        go.transform().rect.SetOffsetMin(c.offsetMin);
        go.transform().rect.SetOffsetMax(c.offsetMax);
      }
    }
    Canvas::LayoutNow();
    auto& root = ui.canvas->transform();
    // Children keep the order in which they were created, so child i belongs to case i. The nested
    // box is added later and under another parent, so it does not disturb this.
    for (int i = 0; i < root.childCount(); ++i) {
      auto& c = cases[i];
      const Rect want{c.want.x * scale, c.want.y * scale, c.want.width * scale, c.want.height * scale};
      ExpectRect(GetScreenRect(*root.GetChild(i)).Bounds(), want, std::string(c.name) + " at scale " + std::to_string(scale));
    }
    // A child stretched inside the upper-right box, inset by 10 on every side.
    auto& inner = ui.Rect("inner", root.GetChild(2), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    Canvas::LayoutNow();
    // The parent starts at (970, 2410) and is 100 wide: 10 further in on each side gives (980,
    // 2420) and a width of 80.
    ExpectRect(GetScreenRect(inner.transform()).Bounds(), {980 * scale, 2420 * scale, 80 * scale, 80 * scale}, "nested");
  }
}

TEST(Layout, MovingAnObjectByPositionUpdatesItsAnchoredPosition) {
  UIWorld ui;
  auto& box = ui.Box("follower", {100, 100}, {50, 50});
  Canvas::LayoutNow();
  box.transform().SetPosition({270, 630, 0});  // the screen centre (scale 0.5)
  // The layout sees that the position was moved from outside and works back to the anchored one:
  // 270 / 0.5 = 540 and 630 / 0.5 = 1260, instead of putting the box back at 100.
  Canvas::LayoutNow();
  EXPECT_NEAR(box.transform().rect.anchoredPosition.x, 540, 0.01f);
  EXPECT_NEAR(box.transform().rect.anchoredPosition.y, 1260, 0.01f);
  box.transform().rect.anchoredPosition = {0, 0};  // and the layout wins when it is set
  Canvas::LayoutNow();
  EXPECT_NEAR(box.transform().position().x, 0, 0.01f);
}

TEST(Pointer, EventsGoToTheTopMostUIThenToColliders) {
  UIWorld ui;  // 540 x 1260 screen, scale 0.5
  std::vector<std::string> log;
  auto& camGo = ui.tw.Create("cam");
  camGo.tag = "MainCamera";
  camGo.transform().localPosition = {0, 0, -10};
  // The size is half the visible height: 12.6 units over 1260 pixels make 100 pixels each. The
  // camera looks at the origin, so world (0, 0) is the screen's middle, and -1.7 becomes 270 - 170
  // = 100.
  camGo.AddComponent<Camera>().orthographicSize = 6.3f;  // 100 pixels per unit
  auto collider = [&](const char* name, Vec2 at) {
    auto& go = ui.tw.Create(name);
    go.transform().localPosition = {at.x, at.y, 0};
    go.AddComponent<BoxCollider2D>().size = {1, 1};
    go.AddComponent<Spy>().log = &log;
  };
  collider("slotFree", {-1.7f, -5});  // screen (100, 130)
  collider("slotUnderUI", {0, 0});    // screen (270, 630)

  auto& button = ui.Box("button", {540, 1260}, {400, 400});
  int clicks = 0;
  button.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  // In pixels the button spans x from 170 to 370 and the cover from 320 to 420, so 340 lies in
  // both and 250 only in the button. The cover was created later and lies on top.
  auto& cover = ui.Box("cover", {740, 1260}, {200, 400});  // over the button's right half
  cover.AddComponent<Spy>().log = &log;
  ui.tw.Step();

  // The collider in the middle spans 220 to 320 and is also under this point, but it must stay out
  // of the log because UI is asked first.
  ui.Tap({250, 630});  // the button's uncovered half, over a collider
  EXPECT_EQ(clicks, 1);
  ui.Tap({340, 630});  // the cover, over the button
  EXPECT_EQ(clicks, 1);
  ui.Tap({100, 130});  // no UI there: the collider
  // Exit comes after the click because a lifted finger is no longer over anything.
  EXPECT_EQ(log, (std::vector<std::string>{"cover:Enter", "cover:Down", "cover:Up", "cover:Click", "cover:Exit",
                                           "slotFree:Enter", "slotFree:Down", "slotFree:Up", "slotFree:Click", "slotFree:Exit"}));

  // A press that ends elsewhere is no click; enter and exit follow the finger.
  log.clear();
  Input::InjectPress(0, {100, 130});
  ui.tw.Step();
  EXPECT_TRUE(EventSystem::RaycastUI({100, 130}) == nullptr);
  // A collider under the finger does not count here; only UI does.
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
  Input::InjectMove(0, {340, 630});
  ui.tw.Step();
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
  EXPECT_EQ(Input::touchCount(), 1);
  Input::InjectRelease(0, {340, 630});
  ui.tw.Step();
  // Up goes to the object that was pressed, although the finger is over the cover by then. No
  // click follows, since press and release hit different objects.
  EXPECT_EQ(log, (std::vector<std::string>{"slotFree:Enter", "slotFree:Down", "slotFree:Exit", "cover:Enter", "slotFree:Up", "cover:Exit"}));
  // One more step lets the finished touch drop out of the count.
  ui.tw.Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST(Pointer, ButtonLooksPressedWhileHeld) {
  UIWorld ui;
  auto& button = ui.Box("button", {540, 1260}, {400, 400});
  button.AddComponent<Button>();
  ui.tw.Step();
  // The colour is copied, because the frame is drawn anew with each step.
  const Color up = RenderSystem::Frame().GetPixel(270, 630);
  Input::InjectPress(0, {270, 630});
  ui.tw.Step();
  const Color held = RenderSystem::Frame().GetPixel(270, 630);
  Input::InjectRelease(0, {270, 630});
  ui.tw.Step();
  EXPECT_EQ(up.r, 1.f);
  EXPECT_NEAR(held.r, 0.78f, 0.01f);
  EXPECT_EQ(RenderSystem::Frame().GetPixel(270, 630).r, 1.f);
}

TEST(Scroll, DraggingMovesTheContentWithinItsEdgesAndCancelsTheClick) {
  UIWorld ui;
  auto& view = ui.Rect("view", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 300});
  view.AddComponent<Image>();
  view.AddComponent<RectMask2D>();
  auto& content = ui.Rect("content", &view.transform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 300});
  auto& row = content.AddComponent<LayoutGroup>();
  // The content starts with no width and grows to fit its children: ten buttons of 200 make 2000.
  row.fitContent = true;
  row.cellSize = {200, 300};
  int clicks = 0;
  for (int i = 0; i < 10; ++i) {
    auto& b = ui.Box("beat", {0, 0}, {200, 300}, &content.transform());
    b.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  }
  auto& scroll = view.AddComponent<ScrollRect>();
  // The scroll view refers to its content by id and not by pointer.
  scroll.content = content.id();
  ui.tw.Step();
  EXPECT_NEAR(GetRectSize(content.transform()).x, 2000, 0.01f);
  // Three buttons of 200 units come before it: 600 units are 300 pixels, and its 200 by 300 units
  // are 100 by 150 pixels.
  ExpectRect(GetScreenRect(*content.transform().GetChild(3)).Bounds(), {300, 0, 100, 150}, "fourth button");

  Input::InjectPress(0, {300, 50});
  ui.tw.Step();
  Input::InjectMove(0, {150, 50});  // 150 pixels = 300 layout units to the left
  ui.tw.Step();
  EXPECT_NEAR(content.transform().rect.anchoredPosition.x, -300, 0.01f);
  // From the press, this is 1200 pixels or 2400 units to the left, far more than the 920 by which
  // the content exceeds the view.
  Input::InjectMove(0, {-900, 50});
  ui.tw.Step();
  EXPECT_NEAR(content.transform().rect.anchoredPosition.x, -(2000 - 1080), 0.01f);  // the right edge stops it
  Input::InjectRelease(0, {-900, 50});
  ui.tw.Step();
  // The press began on a button, but once it became a drag it may no longer click.
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(scroll.normalizedPosition().x, 1, 1e-4f);
  // With the content moved by 920, pixel 500 or unit 1000 falls on content unit 1920, inside the
  // tenth button. Clicks work again after the drag.
  ui.Tap({500, 50});
  EXPECT_EQ(clicks, 1);
}

TEST(Text, DrawsGlyphsInItsRectangle) {
  UIWorld ui;
  auto& go = ui.Rect("label", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200});
  auto& text = go.AddComponent<Text>();
  text.text = "Hello";
  text.fontSize = 120;
  text.alignment = TextAlignment::MiddleLeft;
  ui.tw.Step();
  const auto& f = RenderSystem::Frame();
  int lit = 0, litRightHalf = 0;
  // The label is 200 units high at the bottom of the screen, which is 100 rows of pixels.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 540; ++x)
      if (f.GetPixel(x, y).r > 0.5f) {
        ++lit;
        if (x > 270) ++litRightHalf;
      }
  EXPECT_GT(lit, 300);
  EXPECT_EQ(litRightHalf, 0);  // left-aligned "Hello" at 60 pixels is narrower than half the screen
  // A point above the label stays black, so the text did not spill out of its rectangle.
  EXPECT_EQ(f.GetPixel(270, 300).r, 0.f);
}

TEST(Image, SlicedKeepsItsBordersAndStretchesTheMiddle) {
  UIWorld ui;  // scale 0.5
  auto tex = std::make_shared<Texture2D>(30, 10);
  // Without blending between neighbouring pixels, the three colours keep hard edges and can be
  // compared exactly.
  tex->pointFilter = true;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) tex->SetPixel(x, y, x < 10 ? Color{1, 0, 0, 1} : x < 20 ? Color{0, 1, 0, 1} : Color{0, 0, 1, 1});
  // The borders are set on a copy of the created sprite.
  auto sprite = std::make_shared<Sprite>(*Sprite::Create(tex));
  sprite->borderLeft = sprite->borderRight = 10;
  auto& box = ui.Box("pill", {540, 1260}, {600, 100});  // screen x 120 .. 420
  auto& image = *box.GetComponent<Image>();
  image.sprite = sprite;
  ui.tw.Step();
  // Reads the current frame at each call, so the same helper serves before and after the switch to
  // sliced. Row 630 runs through the middle of the box.
  auto at = [](int x) { return RenderSystem::Frame().GetPixel(x, 630); };
  EXPECT_EQ(at(140).r, 1.f);  // simple: the left third is red
  image.type = Image::Type::Sliced;
  ui.tw.Step();
  EXPECT_EQ(at(122).r, 1.f);  // the 10-unit border is 5 pixels
  // Drawn simply, each colour took 100 of the 300 pixels and this spot was red. Sliced, red ends
  // at 125 and blue begins at 415, so green fills everything between, including 400 further down.
  EXPECT_EQ(at(140).g, 1.f);
  EXPECT_EQ(at(270).g, 1.f);
  EXPECT_EQ(at(417).b, 1.f);
  EXPECT_EQ(at(400).g, 1.f);
}
