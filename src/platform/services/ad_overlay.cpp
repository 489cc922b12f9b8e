/*
 * Builds ad placeholders and banner strips as canvas objects in the current world, each driven by
 * a component on its root. A full-screen placeholder ends through Finish, reached from the
 * countdown or the close button, whichever comes first. A banner gets no such call: its view polls
 * the shared BannerState on each update and copies it to the strip, so callers change the flags
 * and the screen follows. The designer and the closed listener are shared by the whole process;
 * the designer is read while an object is built, the listener when a placeholder closes.
 */
#include "platform/services/ad_overlay.h"

#include <cmath>

#include "platform/frame.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace platform::services {
namespace {

constexpr int kOverlayOrder = 30000;
// Kept below kOverlayOrder, so that a full-screen placeholder sorts above banners: 30000 against
// 29000, or 29001 for a collapsible one.
constexpr int kBannerOrder = 29000;
// The house look: the game's ink and panel colours.
constexpr Color kInk{0.227f, 0.18f, 0.431f, 1};
constexpr Color kPanel{0.169f, 0.141f, 0.322f, 0.98f};

// The function-local static is built on first use, so a setter works even during static
// initialisation. It returns a reference: setters assign through it and callers test it for being
// empty.
PlaceholderDesigner& Designer() {
  static PlaceholderDesigner d;
  return d;
}
std::function<void(const PlaceholderInfo&, bool)>& ClosedListener() {
  static std::function<void(const PlaceholderInfo&, bool)> l;
  return l;
}

Transform& RectChild(World& world, const std::string& name, Transform& parent, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 size = {0, 0}, Vec2 pos = {0, 0}) {
  auto& go = world.CreateObject(name, &parent);
  auto& t = go.transform();
  t.isRect = true;
  t.rect.anchorMin = anchorMin;
  t.rect.anchorMax = anchorMax;
  t.rect.sizeDelta = size;
  t.rect.anchoredPosition = pos;
  return t;
}

Text& AddText(Transform& t, const std::string& text, float size, Color color) {
  auto& label = t.gameObject().AddComponent<Text>();
  label.text = text;
  label.fontSize = size;
  label.color = color;
  return label;
}

// The root is kept across scene loads, so a scene change does not cut off a running countdown or
// remove a banner whose state still lives.
GameObject& CanvasRoot(World& world, const std::string& name, int order) {
  auto& go = world.CreateObject(name);
  go.transform().isRect = true;
  go.SetDontDestroyOnLoad(true);
  auto& canvas = go.AddComponent<Canvas>();
  canvas.sortingOrder = order;
  return go;
}

/// Counts the placeholder down on the wall clock and reports how it ended.
class PlaceholderView : public Component {
 public:
  // Recomputed from closeAt on each update; it is set at creation only so that the first countdown
  // text has a value.
  double remaining = 0;
  double closeAt = 0;  // on the wall clock: counted from the frame it was shown in
  ObjectId countdown;
  std::function<void(bool)> onClosed;
  PlaceholderInfo info;

  std::string CountdownText() const {
    // Rounds up, so 4.2 seconds left reads as 5 and the text never shows 0 while time remains.
    const int s = static_cast<int>(std::ceil(remaining));
    return (info.kind == "rewarded video" ? "Reward in " : "Ad ends in ") + std::to_string(s) + " s";
  }
  void OnUpdate() override {
    // Measured against a fixed deadline instead of summing frame times, so slow or skipped frames
    // do not lengthen the ad.
    remaining = closeAt - Time::unscaledTimeAsDouble();
    if (remaining <= 0) {
      Finish(true);
      return;
    }
    if (auto* go = gameObject().world().Get(countdown))
      if (auto* text = go->GetComponent<Text>()) text->text = CountdownText();
    // The screen holds still between the whole seconds shown: the next frame due is the next
    // change of the text, or the end.
    const double toNextSecond = remaining - std::floor(remaining);
    // With 4.3 seconds left the label reads 5 and a frame is asked for in 0.3 seconds, when it
    // turns to 4. At exactly 4.0 the fraction is 0, so a full second is requested instead of an
    // immediate frame.
    RequestFrameInRealtime(toNextSecond > 0 ? toNextSecond : 1.0);
  }
  void Finish(bool watchedToEnd) {
    if (!onClosed) return;
    // The callback doubles as the "still open" flag. It is moved out and cleared before anything
    // else runs, so a second Finish, even one made from inside the callback, returns at once. The
    // explicit nullptr matters because a moved-from std::function has an unspecified value.
    auto done = std::move(onClosed);
    onClosed = nullptr;
    Log::Info("ads: the placeholder " + info.kind + " of the " + info.network + " closed" + (watchedToEnd ? " at its end" : " early"));
    gameObject().world().Destroy(gameObject());
    done(watchedToEnd);
    if (auto& listener = ClosedListener()) listener(info, watchedToEnd);
  }
};

// Canvas units. Expanded, a real collapsible banner takes a slice of the bottom of the screen
// (well under a third); a quarter of the window covered the beat palette and the popups'
// bottom buttons, so the stand-in expands to twice its collapsed height.
constexpr float kCollapsedHeight = 150.0f;
constexpr float kExpandedHeight = 2 * kCollapsedHeight;

/// Shows or hides the strip as the banner state says.
class BannerStripView : public Component {
 public:
  std::shared_ptr<BannerState> state;
  ObjectId strip;
  ObjectId collapse;

  void OnUpdate() override {
    World& world = gameObject().world();
    // Checked first: destroying the root takes the strip with it, so nothing below may run
    // afterwards.
    if (state->destroyed) {
      world.Destroy(gameObject());
      return;
    }
    GameObject* stripGo = world.Get(strip);
    if (!stripGo) return;
    const bool show = state->visible && state->loaded;
    // The view sits on the root, not on the strip, so hiding the strip does not stop the polling
    // that later shows it again. SetActive is called only on a real change.
    if (stripGo->activeSelf() != show) stripGo->SetActive(show);
    // The expanded flag counts only on a collapsible banner; another keeps the height of 150 even
    // if the flag is set.
    const bool expanded = state->collapsible && state->expanded;
    stripGo->transform().rect.sizeDelta = {0, expanded ? kExpandedHeight : kCollapsedHeight};
    if (GameObject* c = world.Get(collapse); c && c->activeSelf() != expanded) c->SetActive(expanded);
  }
};

}  // namespace

// Affects placeholders and banners built from now on; those already on the screen keep their
// design.
void SetPlaceholderDesigner(PlaceholderDesigner designer) { Designer() = std::move(designer); }

void SetPlaceholderClosedListener(std::function<void(const PlaceholderInfo&, bool)> listener) {
  ClosedListener() = std::move(listener);
}

ObjectId ShowFullScreenPlaceholder(const std::string& network, const std::string& kind, const std::string& adUnitId,
                                   double seconds, std::function<void(bool)> onClosed) {
  World* world = World::CurrentOrNull();
  // Without a world nothing is built and onClosed does not run, so the caller must check for the
  // null id.
  if (!world) return {};
  const PlaceholderInfo info{network, kind, adUnitId};
  Log::Info("ads: showing a placeholder " + kind + " of the " + network + ", ad unit " + adUnitId);
  auto& root = CanvasRoot(*world, "AdPlaceholder", kOverlayOrder);
  auto& content = RectChild(*world, "content", root.transform(), {0, 0}, {1, 1});
  // A designer fills only content. The badge, countdown and close button are added outside it,
  // whichever design is used.
  if (auto& design = Designer()) {
    design(content, info);
  } else {
    RectChild(*world, "bg", content, {0, 0}, {1, 1}).gameObject().AddComponent<Image>().color = kPanel;
    AddText(RectChild(*world, "title", content, {0, 0.5f}, {1, 0.6f}), "Advertisement", 70, Color::White()).bold = true;
  }
  // Honest about what it is: a small "Ad" badge, the countdown and the close button.
  auto& badge = RectChild(*world, "badge", root.transform(), {0, 1}, {0, 1}, {120, 70}, {110, -110});
  badge.gameObject().AddComponent<Image>().color = Color{1, 0.82f, 0.3f, 1};
  AddText(RectChild(*world, "label", badge, {0, 0}, {1, 1}), "Ad", 44, kInk).bold = true;
  auto& pill = RectChild(*world, "countdown_bg", root.transform(), {0.5f, 1}, {0.5f, 1}, {440, 90}, {0, -110});
  pill.gameObject().AddComponent<Image>().color = Color{0, 0, 0, 0.45f};
  auto& countdown = AddText(RectChild(*world, "countdown", pill, {0, 0}, {1, 1}), "", 46, Color::White());
  auto& close = RectChild(*world, "bt_CloseAd", root.transform(), {1, 1}, {1, 1}, {140, 140}, {-110, -110});
  close.gameObject().AddComponent<Image>().color = Color{1, 1, 1, 0.92f};
  auto& button = close.gameObject().AddComponent<Button>();
  AddText(RectChild(*world, "label", close, {0, 0}, {1, 1}), "X", 66, kInk).bold = true;

  auto& view = root.AddComponent<PlaceholderView>();
  view.remaining = seconds;
  view.closeAt = Time::unscaledTimeAsDouble() + seconds;
  view.countdown = countdown.gameObject().id();
  view.onClosed = std::move(onClosed);
  view.info = info;
  // Fills the label before the first OnUpdate. It must follow the setting of remaining and info,
  // which CountdownText reads: 5 seconds of a rewarded video give "Reward in 5 s".
  countdown.text = view.CountdownText();
  // Captures the root's id instead of a reference to the view, so a click that arrives after the
  // placeholder is gone finds no object and does nothing.
  button.onClick.AddListener([world, id = root.id()] {
    if (auto* go = world->Get(id))
      if (auto* v = go->GetComponent<PlaceholderView>()) v->Finish(false);
  });
  return root.id();
}

// The state must not be null: it is read here and on each update of the view.
ObjectId CreateBannerStrip(std::shared_ptr<BannerState> state) {
  World* world = World::CurrentOrNull();
  if (!world) return {};
  auto& root = CanvasRoot(*world, "AdBanner:" + state->label, kBannerOrder + (state->collapsible ? 1 : 0));
  auto& strip = RectChild(*world, "strip", root.transform(), {0, 0}, {1, 0}, {0, kCollapsedHeight});
  // With the pivot on the bottom edge, a change from 150 to 300 units grows the strip upwards and
  // leaves its lower edge in place.
  strip.rect.pivot = {0.5f, 0};
  strip.gameObject().AddComponent<Image>().color = kPanel;
  // The handler looks up onClicked at the time of the tap, so a callback assigned after the strip
  // was made still runs.
  strip.gameObject().AddComponent<Button>().onClick.AddListener([state] {
    if (state->onClicked) state->onClicked();
  });
  Log::Info("ads: banner strip for ad unit " + state->label);
  auto& content = RectChild(*world, "content", strip, {0, 0}, {1, 1});
  if (auto& design = Designer()) design(content, PlaceholderInfo{"", "banner", state->label});
  else AddText(RectChild(*world, "label", content, {0, 0}, {1, 1}), "Advertisement", 40, Color{0.9f, 0.9f, 0.9f, 1});
  auto& view = root.AddComponent<BannerStripView>();
  view.state = state;
  view.strip = strip.gameObject().id();
  if (state->collapsible) {
    auto& collapse = RectChild(*world, "bt_CollapseAd", strip, {1, 1}, {1, 1}, {100, 100}, {-70, -70});
    collapse.gameObject().AddComponent<Image>().color = Color{1, 1, 1, 0.92f};
    collapse.gameObject().AddComponent<Button>().onClick.AddListener([state] {
      // Only the flag changes here; the view shrinks the strip and hides this button on its next
      // update.
      state->expanded = false;
      if (state->onCollapsed) state->onCollapsed();
    });
    AddText(RectChild(*world, "label", collapse, {0, 0}, {1, 1}), "v", 50, kInk).bold = true;
    view.collapse = collapse.gameObject().id();
  }
  // Starts hidden, so no empty strip flashes up before the view finds the banner both visible and
  // loaded.
  strip.gameObject().SetActive(false);
  return root.id();
}

}  // namespace platform::services
