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

/// The state of a touch in this frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen.
struct Touch {
  int fingerId = 0;                      ///< 0 is the mouse on the desktop
  Vec2 position;                         ///< screen pixels
  Vec2 deltaPosition;                    ///< moved since the last frame
  TouchPhase phase = TouchPhase::Began;  ///< see TouchPhase
};

/// The keys the game reads (Escape is also the Android back key).
enum class KeyCode { Escape, Space, Return, Backspace, G };

/// A raw pointer event from a backend or a script.
struct PointerInput {
  /// A cancel ends the touch with no click.
  enum class Kind { Press, Move, Release, Cancel };
  Kind kind = Kind::Press;  ///< see Kind
  int fingerId = 0;         ///< which finger
  Vec2 position;            ///< screen pixels
};

/// The input state of the current frame.
class Input {
 public:
  /// Touches down this frame, plus those that ended this frame (phase Ended).
  static int touchCount();
  /// The touch at `index` (0 .. touchCount()-1); throws std::out_of_range otherwise.
  static Touch GetTouch(int index);
  /// The last known pointer position (mouse or first touch).
  static Vec3 mousePosition();
  static bool GetMouseButton(int button);      ///< button 0 (touch 0) is down
  static bool GetMouseButtonDown(int button);  ///< it went down this frame
  static bool GetMouseButtonUp(int button);    ///< it went up this frame
  static bool GetKey(KeyCode key);             ///< the key is held
  static bool GetKeyDown(KeyCode key);         ///< it went down this frame
  static bool GetKeyUp(KeyCode key);           ///< it went up this frame

  /// Queues a pointer event for the next frame's input step (any thread).
  static void Inject(PointerInput event);
  /// A finger goes down at a screen point.
  static void InjectPress(int fingerId, Vec2 position) { Inject({PointerInput::Kind::Press, fingerId, position}); }
  /// A finger moves.
  static void InjectMove(int fingerId, Vec2 position) { Inject({PointerInput::Kind::Move, fingerId, position}); }
  /// A finger lifts.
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

/// The kinds of per-object pointer events.
enum class PointerEventType {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Drop
};

/// What a pointer event handler is told.
struct PointerEventData {
  int pointerId = 0;   ///< the finger
  Vec2 position;       ///< screen pixels
  Vec2 delta;          ///< moved since the pointer's last event
  Vec2 pressPosition;  ///< where the finger went down
  /// World point of a collider hit (zero for UI).
  Vec3 worldPosition;
  bool dragging = false;  ///< a drag has begun
  /// The object that got the press (null when none).
  ObjectId pointerPress;
};

/// Implemented by components that take pointer events. An event goes to every handling
/// component of the first object, from the hit object up through its parents, that has one.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  /// Whether this handler takes events of that kind.
  virtual bool Handles(PointerEventType type) const = 0;
  /// One event.
  virtual void OnPointerEvent(PointerEventType type, PointerEventData& data) = 0;
};

/// Per-object callbacks for pointer events, in registration order. Like its namesake in other
/// toolkits it claims every event kind, so drags that start on it stay on it.
class EventTrigger : public Component, public PointerHandler {
 public:
  /// What an entry calls.
  using Callback = std::function<void(PointerEventData&)>;
  /// One callback for one event kind.
  struct Entry {
    PointerEventType eventID;
    Callback callback;
  };
  std::vector<Entry> triggers;  ///< in registration order
  /// Appends an entry.
  void AddListener(PointerEventType type, Callback cb) { triggers.push_back({type, std::move(cb)}); }
  /// Every kind.
  bool Handles(PointerEventType) const override { return true; }
  /// Calls the entries of that kind.
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;
  /// No fields (entries are added by code).
  void Deserialize(Fields& fields) override;
};

}  // namespace platform
