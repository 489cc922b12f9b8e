// Touches, keys and pointer-event dispatch.
//
// Each frame's input step applies the queued raw events in arrival order. For every pointer
// event the object under the pointer is found: the top-most UI raycast target, else the
// collider under the point seen through the main camera. Events then go to the first object,
// from the hit upwards, that has a handler for that kind.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "platform/frame.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "platform/ui.h"

namespace platform {

namespace {
// Turns queued pointer and key events into per-frame input state and handler calls. Update takes
// both queues, ages last frame's touches and key edges, then passes each pointer event to Process,
// which hit-tests it and updates that finger's Pointer. The object ids stored there at press
// decide who gets the later drag, release and click calls. Inject, InjectHover and InjectKey just
// queue under the mutex; the getters read the other state without it, so they belong on the thread
// that runs Update.
constexpr float kDragThreshold = 10;  // pixels

// Kept per finger id across frames, also after release. Objects are held as ids and looked up at
// each send, so an event for an object that has since gone is dropped.
struct Pointer {
  Vec2 position, lastPosition, pressPosition;
  bool pressed = false;
  bool hovering = false;  // a mouse that stays over things when not pressed
  bool dragging = false;
  // Set at press and cleared when another object than the pressed one takes the drag.
  bool eligibleForClick = false;
  ObjectId hovered;       // the object that got PointerEnter
  ObjectId press;         // the object that took PointerDown
  ObjectId clickHandler;  // the object that would take PointerClick
  // Chosen at press, although dragging starts only once the pointer has moved kDragThreshold.
  ObjectId dragHandler;
};

struct InputState {
  std::mutex queueMutex;
  std::vector<PointerInput> queue;
  std::vector<std::pair<KeyCode, bool>> keyQueue;
  std::map<int, Pointer> pointers;
  std::vector<Touch> touches;
  std::set<KeyCode> keys, keysDown, keysUp;
  Vec2 mouse;
  bool mouseDown = false, mouseDownThisFrame = false, mouseUpThisFrame = false;
};
InputState& state() {
  static InputState s;
  return s;
}

// Update turns this marker into hoverOnly, and Process then returns before its switch on the kind.
constexpr int kHoverKind = 100;  // queue marker for InjectHover

// A UI hit leaves world at zero; a miss leaves object null as well.
struct Hit {
  GameObject* object = nullptr;
  Vec3 world{};
};

// UI is asked first, so it covers any collider behind it. Without a main camera only UI can be
// hit.
Hit HitAt(Vec2 screen) {
  if (auto* ui = EventSystem::RaycastUI(screen)) return {ui, {}};
  if (auto* cam = Camera::main()) {
    const Vec3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    if (auto* col = Physics2D::OverlapPoint(w.xy())) return {&col->gameObject(), w};
  }
  return {};
}

// The first object from `go` upwards with an enabled handler for the kind.
GameObject* HandlerObject(GameObject* go, PointerEventType type) {
  for (; go; go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr) {
    for (auto& c : go->components())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled() && h->Handles(type)) return go;
  }
  return nullptr;
}

bool& eventLogging() {
  static bool on = false;
  return on;
}

std::string PathOf(GameObject& go) {
  std::string path = go.name();
  for (Transform* p = go.transform().parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

void LogEvent(GameObject& go, PointerEventType type, const PointerEventData& d) {
  // Indexed by the enum's value, so the order must follow PointerEventType.
  static const char* names[] = {"Enter", "Exit", "Down", "Up", "Click", "BeginDrag", "Drag", "EndDrag", "Drop"};
  char at[64];
  std::snprintf(at, sizeof at, "(%.0f, %.0f)", d.position.x, d.position.y);
  Log::Info(std::string("pointer ") + names[static_cast<int>(type)] + " finger " + std::to_string(d.pointerId) + " at " + at + " on " + PathOf(go));
}

void Send(GameObject* go, PointerEventType type, PointerEventData& data) {
  if (!go || go->IsDestroying()) return;
  if (eventLogging() && type != PointerEventType::Drag) LogEvent(*go, type, data);
  // Handlers are collected before any is called, so one that adds components to the object does
  // not disturb this walk.
  std::vector<std::pair<Component*, PointerHandler*>> targets;
  for (auto& c : go->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled() && h->Handles(type)) targets.push_back({c.get(), h});
  for (const auto& target : targets) {
    // Named copies, not a structured binding: clang 14 cannot capture bindings in lambdas.
    Component* c = target.first;
    PointerHandler* h = target.second;
    // Tested again because an earlier handler in the list may have disabled this one.
    if (c->isActiveAndEnabled()) Guard("pointer event", [&] { h->OnPointerEvent(type, data); });
  }
}

void SendTo(ObjectId id, PointerEventType type, PointerEventData& data) {
  if (auto* w = World::CurrentOrNull())
    if (auto* go = w->Get(id)) Send(go, type, data);
}

PointerEventData DataFor(int id, const Pointer& p, const Hit& hit) {
  PointerEventData d;
  d.pointerId = id;
  d.position = p.position;
  d.delta = p.position - p.lastPosition;
  d.pressPosition = p.pressPosition;
  d.worldPosition = hit.world;
  d.dragging = p.dragging;
  d.pointerPress = p.press;
  return d;
}

// Compares the objects that handle the event, not the raw hits: moving between two children of one
// handler sends neither Exit nor Enter.
void UpdateHover(int id, Pointer& p, const Hit& hit) {
  GameObject* target = HandlerObject(hit.object, PointerEventType::PointerEnter);
  const ObjectId now = target ? target->id() : ObjectId{};
  if (now == p.hovered) return;
  auto d = DataFor(id, p, hit);
  SendTo(p.hovered, PointerEventType::PointerExit, d);
  p.hovered = now;
  if (target) Send(target, PointerEventType::PointerEnter, d);
}

void Moved(const PointerInput& e, Pointer& p, const Hit& hit) {
  auto& s = state();
  for (auto& t : s.touches)
    if (t.fingerId == e.fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
      // Sums all moves within a frame, as Update zeroes the delta first. Moves from x 10 to 14 and
      // on to 20 give 10.
      t.deltaPosition = t.deltaPosition + (e.position - t.position);
      t.position = e.position;
      t.phase = TouchPhase::Moved;
    }
  if (!p.pressed) return;
  auto d = DataFor(e.fingerId, p, hit);
  // Measured from the press, not from the last move, so slow movement adds up. A press at (100,
  // 100) moved to (106, 108) is 10 pixels away and starts the drag.
  if (!p.dragging && !p.dragHandler.IsNull() && (e.position - p.pressPosition).Length() >= kDragThreshold) {
    p.dragging = true;
    // The data was filled in before the flag changed, so it needs its own update.
    d.dragging = true;
    // A drag taken by another object than the press cancels the press (a button in a scroll area).
    if (p.press != p.dragHandler) {
      SendTo(p.press, PointerEventType::PointerUp, d);
      p.eligibleForClick = false;
      // Without this the release would send the same object a second PointerUp.
      p.press = {};
    }
    SendTo(p.dragHandler, PointerEventType::BeginDrag, d);
  }
  // The move that starts a drag sends BeginDrag and then Drag as well.
  if (p.dragging) SendTo(p.dragHandler, PointerEventType::Drag, d);
}

void Process(const PointerInput& e, bool hoverOnly) {
  auto& s = state();
  Pointer& p = s.pointers[e.fingerId];
  // A pointer that was neither pressed nor hovering has no useful last position; starting from the
  // current one gives a zero delta instead of a jump from an earlier tap.
  p.lastPosition = p.pressed || p.hovering ? p.position : e.position;
  p.position = e.position;
  s.mouse = e.position;
  const Hit hit = HitAt(e.position);
  if (hoverOnly) {
    // Stays set until Reset, so later releases of this pointer keep its hover.
    p.hovering = true;
    UpdateHover(e.fingerId, p, hit);
    Moved(e, p, hit);
    return;
  }
  switch (e.kind) {
    case PointerInput::Kind::Press: {
      if (p.pressed) return;  // a second press without release: ignored
      p.pressed = true;
      p.pressPosition = e.position;
      p.dragging = false;
      p.eligibleForClick = true;
      UpdateHover(e.fingerId, p, hit);
      auto d = DataFor(e.fingerId, p, hit);
      GameObject* down = HandlerObject(hit.object, PointerEventType::PointerDown);
      GameObject* click = HandlerObject(hit.object, PointerEventType::PointerClick);
      GameObject* drag = HandlerObject(hit.object, PointerEventType::Drag);
      // With no PointerDown handler the click handler counts as the pressed object, and so is the
      // one that PointerUp is sent to.
      p.press = down ? down->id() : click ? click->id() : ObjectId{};
      p.clickHandler = click ? click->id() : ObjectId{};
      p.dragHandler = drag ? drag->id() : ObjectId{};
      // DataFor ran before p.press was chosen, so the copy is brought up to date.
      d.pointerPress = p.press;
      if (down) Send(down, PointerEventType::PointerDown, d);
      s.touches.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
      // Finger 0 doubles as mouse button 0.
      if (e.fingerId == 0) {
        s.mouseDown = true;
        s.mouseDownThisFrame = true;
      }
      return;
    }
    case PointerInput::Kind::Move:
      UpdateHover(e.fingerId, p, hit);
      Moved(e, p, hit);
      return;
    case PointerInput::Kind::Release:
    case PointerInput::Kind::Cancel: {
      if (!p.pressed) return;
      UpdateHover(e.fingerId, p, hit);
      auto d = DataFor(e.fingerId, p, hit);
      // Goes to the object that was pressed, even if the pointer is over another one by now.
      SendTo(p.press, PointerEventType::PointerUp, d);
      // A click needs the same handler under the pointer at release as at press; sliding off a
      // button and letting go clicks nothing.
      GameObject* click = HandlerObject(hit.object, PointerEventType::PointerClick);
      if (e.kind == PointerInput::Kind::Release && p.eligibleForClick && click && click->id() == p.clickHandler)
        Send(click, PointerEventType::PointerClick, d);
      // Drop comes before EndDrag, while the drag is still marked as running. A cancel sends
      // EndDrag without Drop.
      if (p.dragging) {
        if (e.kind == PointerInput::Kind::Release)
          if (auto* drop = HandlerObject(hit.object, PointerEventType::Drop)) Send(drop, PointerEventType::Drop, d);
        SendTo(p.dragHandler, PointerEventType::EndDrag, d);
      }
      p.pressed = p.dragging = false;
      p.press = p.clickHandler = p.dragHandler = {};
      // The entry stays in the list as Ended or Canceled so that this frame can read it; the next
      // Update removes it.
      for (auto& t : s.touches)
        if (t.fingerId == e.fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
          t.deltaPosition = e.position - t.position;
          t.position = e.position;
          t.phase = e.kind == PointerInput::Kind::Release ? TouchPhase::Ended : TouchPhase::Canceled;
        }
      if (e.fingerId == 0) {
        s.mouseDown = false;
        s.mouseUpThisFrame = true;
      }
      // A lifted finger is over nothing and gets its Exit, while a hovering mouse stays where it
      // is.
      if (!p.hovering) {
        auto dx = DataFor(e.fingerId, p, hit);
        SendTo(p.hovered, PointerEventType::PointerExit, dx);
        p.hovered = {};
      }
      return;
    }
  }
}
}  // namespace

int Input::touchCount() { return static_cast<int>(state().touches.size()); }

Touch Input::GetTouch(int index) {
  auto& t = state().touches;
  if (index < 0 || index >= static_cast<int>(t.size()))
    throw std::out_of_range("Input::GetTouch(" + std::to_string(index) + "): " + std::to_string(t.size()) + " touches");
  return t[index];
}

Vec3 Input::mousePosition() { return {state().mouse.x, state().mouse.y, 0}; }
bool Input::GetMouseButton(int b) { return b == 0 && state().mouseDown; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && state().mouseDownThisFrame; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && state().mouseUpThisFrame; }
bool Input::GetKey(KeyCode k) { return state().keys.count(k) > 0; }
bool Input::GetKeyDown(KeyCode k) { return state().keysDown.count(k) > 0; }
bool Input::GetKeyUp(KeyCode k) { return state().keysUp.count(k) > 0; }

void Input::Inject(PointerInput e) {
  std::lock_guard lock(state().queueMutex);
  state().queue.push_back(e);
}

// Shares finger 0, so it uses the same Pointer as finger 0's presses and moves.
void Input::InjectHover(Vec2 position) {
  PointerInput e;
  e.kind = static_cast<PointerInput::Kind>(kHoverKind);
  e.fingerId = 0;
  e.position = position;
  Inject(e);
}

void Input::InjectKey(KeyCode key, bool down) {
  std::lock_guard lock(state().queueMutex);
  state().keyQueue.push_back({key, down});
}

void Input::SetEventLogging(bool on) { eventLogging() = on; }

// Drops everything silently: no Exit, PointerUp or EndDrag is sent for pointers in use.
void Input::Reset() {
  auto& s = state();
  std::lock_guard lock(s.queueMutex);
  s.queue.clear();
  s.keyQueue.clear();
  s.pointers.clear();
  s.touches.clear();
  s.keys.clear();
  s.keysDown.clear();
  s.keysUp.clear();
  s.mouse = {};
  s.mouseDown = s.mouseDownThisFrame = s.mouseUpThisFrame = false;
}

void Input::Update() {
  auto& s = state();
  std::vector<PointerInput> events;
  std::vector<std::pair<KeyCode, bool>> keys;
  {
    // The lock is held just for the swap. Handlers run without it and may inject events, which
    // then wait for the next Update.
    std::lock_guard lock(s.queueMutex);
    events.swap(s.queue);
    keys.swap(s.keyQueue);
  }
  // Touches that ended last frame are gone; the others stand still until moved.
  std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  s.keysDown.clear();
  s.keysUp.clear();
  s.mouseDownThisFrame = s.mouseUpThisFrame = false;
  for (auto& [k, down] : keys) {
    // A repeated down is ignored, so GetKeyDown holds for one frame per press. A key pressed and
    // released within one frame shows in both keysDown and keysUp but not in keys.
    if (down && !s.keys.count(k)) {
      s.keys.insert(k);
      s.keysDown.insert(k);
    } else if (!down && s.keys.count(k)) {
      s.keys.erase(k);
      s.keysUp.insert(k);
    }
  }
  // Hover is therefore not re-evaluated in a frame without pointer events, even if objects moved
  // under the pointer.
  if (events.empty()) return;
  // Brings layout and colliders up to date once before the batch, so hits match where things are
  // now.
  Canvas::LayoutNow();
  Physics2D::SyncTransforms();
  for (auto& e : events) Process(e, static_cast<int>(e.kind) == kHoverKind);
}

// A negative id asks for the mouse position. Only UI counts, not colliders; an id never seen gives
// false, and a lifted finger is tested at its last position.
bool EventSystem::IsPointerOverGameObject(int fingerId) {
  auto& s = state();
  Vec2 at = s.mouse;
  if (fingerId >= 0) {
    auto it = s.pointers.find(fingerId);
    if (it == s.pointers.end()) return false;
    at = it->second.position;
  }
  return RaycastUI(at) != nullptr;
}

void EventTrigger::OnPointerEvent(PointerEventType type, PointerEventData& data) {
  // A snapshot, so a callback may add entries without invalidating the walk.
  auto entries = triggers;
  for (auto& e : entries)
    if (e.eventID == type && e.callback) e.callback(data);
}

void EventTrigger::Deserialize(Fields&) {}

}  // namespace platform
