#pragma once
// Input: touches (the mouse acts as touch 0), the pointer position, keys, and per-object
// pointer events. Backends inject raw events at any time; they take effect at frame step 3,
// when touches are updated and pointer events are dispatched: UI elements first, then 2D
// colliders seen through the main camera.
//
// Positions are screen pixels of the game frame, origin at the lower-left.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { Escape, Space, Return, Backspace, G };

/// A raw pointer event from a backend or a script.
struct PointerInput {
  enum class Kind { Press, Move, Release, Cancel };
  Kind kind = Kind::Press;
  int fingerId = 0;
  Vec2 position;
};

class Input {
 public:
  /// Touches down this frame, plus those that ended this frame (phase Ended).
  static int touchCount();
  static Touch GetTouch(int index);
  /// The last known pointer position (mouse or first touch).
  static Vec3 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  /// Queues a pointer event for the next frame's input step (any thread).
  static void Inject(PointerInput event);
  static void InjectPress(int fingerId, Vec2 position) { Inject({PointerInput::Kind::Press, fingerId, position}); }
  static void InjectMove(int fingerId, Vec2 position) { Inject({PointerInput::Kind::Move, fingerId, position}); }
  static void InjectRelease(int fingerId, Vec2 position) { Inject({PointerInput::Kind::Release, fingerId, position}); }
  /// Queues a key change for the next frame's input step.
  static void InjectKey(KeyCode key, bool down);
  /// Pointer position without a press (mouse hover), for enter and exit.
  static void InjectHover(Vec2 position);
  /// Writes one log line per delivered pointer event ("pointer Click finger 0 at (x, y) on
  /// Canvas/panel/button"), for end-to-end checks.
  static void SetEventLogging(bool on);
  /// Drops all state and queued events.
  static void Reset();
  /// Frame step 3: applies queued events and dispatches pointer events (the engine calls it).
  static void Update();
};

enum class PointerEventType {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Drop
};

/// What a pointer event handler is told.
struct PointerEventData {
  int pointerId = 0;
  Vec2 position;
  Vec2 delta;
  Vec2 pressPosition;
  /// World point of a collider hit (zero for UI).
  Vec3 worldPosition;
  bool dragging = false;
  /// The object that got the press (null when none).
  ObjectId pointerPress;
  /// Set by a handler to keep the event from the objects under it (UI to colliders).
  bool used = false;
};

/// Implemented by components that take pointer events. An event goes to every handling
/// component of the first object, from the hit object up through its parents, that has one.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool Handles(PointerEventType type) const = 0;
  virtual void OnPointerEvent(PointerEventType type, PointerEventData& data) = 0;
};

/// Per-object callbacks for pointer events, in registration order. Like its namesake in other
/// toolkits it claims every event kind, so drags that start on it stay on it.
class EventTrigger : public Component, public PointerHandler {
 public:
  using Callback = std::function<void(PointerEventData&)>;
  struct Entry {
    PointerEventType eventID;
    Callback callback;
  };
  std::vector<Entry> triggers;
  void AddListener(PointerEventType type, Callback cb) { triggers.push_back({type, std::move(cb)}); }
  bool Handles(PointerEventType) const override { return true; }
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;
  void Deserialize(Fields& fields) override;
};

}  // namespace platform
