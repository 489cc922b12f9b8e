#pragma once
// The event hub: named multicast callbacks that decouple screens from gameplay objects.
//
// A handler is an (object, operation) pair. Adding appends; removing takes out the most recent
// registration of the same pair; raising calls every handler in registration order. A handler
// that throws stops the raise and the exception reaches the raiser.
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class SlotBeatController;

namespace VantorFramework {

class GameMgr;

/// Identifies the operation half of a handler: a member function, compared by value, or a name.
class OperationId {
 public:
  /// A named operation (for free functions and lambdas).
  OperationId(std::string name) : key_("n" + std::move(name)) {}  // NOLINT: implicit by design
  OperationId(const char* name) : OperationId(std::string(name)) {}  // NOLINT
  /// A member function; two ids are equal when they name the same function of the same class.
  template <class U, class R, class... A>
  OperationId(R (U::*method)(A...)) {  // NOLINT
    char bytes[sizeof method];
    std::memcpy(bytes, &method, sizeof method);
    key_ = std::string("m") + typeid(method).name() + '\0' + std::string(bytes, sizeof bytes);
  }
  /// Same operation.
  bool operator==(const OperationId&) const = default;

 private:
  std::string key_;
};

/// One event: an ordered list of (object, operation) handlers.
template <class... Args>
class Event {
 public:
  /// What a handler runs.
  using Callback = std::function<void(Args...)>;

  /// Appends a handler; the same pair may be registered several times and then runs as often.
  void Add(const void* object, OperationId operation, Callback callback) {
    handlers_.push_back({object, std::move(operation), std::move(callback)});
  }
  /// Appends `method` called on `object`.
  template <class T, class U>
    requires std::derived_from<T, U>
  void Add(T* object, void (U::*method)(Args...)) {
    Add(object, OperationId(method), [object, method](Args... args) { (object->*method)(args...); });
  }
  /// Takes out the most recent registration of the pair; false when it was not registered.
  bool Remove(const void* object, const OperationId& operation) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
      if (it->object == object && it->operation == operation) {
        handlers_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  /// Takes out the most recent registration of `method` on `object`.
  template <class T, class U>
    requires std::derived_from<T, U>
  bool Remove(T* object, void (U::*method)(Args...)) {
    return Remove(object, OperationId(method));
  }
  /// Calls every handler in registration order. Handlers added or removed by a handler take
  /// effect from the next raise.
  void Raise(Args... args) const {
    const auto snapshot = handlers_;
    for (const auto& h : snapshot) h.callback(args...);
  }
  /// Number of registrations.
  size_t Count() const { return handlers_.size(); }

 private:
  struct Handler {
    const void* object;
    OperationId operation;
    Callback callback;
  };
  std::vector<Handler> handlers_;
};

/// The hub owned by GameMgr. Events with an argument pass the slot concerned.
class GameEvents {
 public:
  /// Keeps the back reference and installs the default handlers.
  explicit GameEvents(GameMgr* gameMgr);

  GameMgr* gameMgr;                              ///< back reference
  Event<> onRestart;                             ///< the restart button of the gameplay screen
  Event<> onPauseGame;                           ///< stops the game clock
  Event<> onResumeGame;                          ///< restarts the game clock
  Event<> onEnterGame;                           ///< gameplay was entered
  Event<> onLeaveGame;                           ///< gameplay was left for home
  Event<SlotBeatController*> onAddNewBeat;       ///< a slot just received a beat
  Event<SlotBeatController*> onPauseBeat;        ///< mute the selected slot
  Event<SlotBeatController*> onResumeBeat;       ///< unmute the selected slot
  Event<SlotBeatController*> onPauseOtherBeats;  ///< mute every slot but the selected one
  Event<SlotBeatController*> onResumeOtherBeats; ///< unmute the others
  Event<SlotBeatController*> onRemoveBeat;       ///< a slot was just emptied

  /// Appends the pause, resume and restart default handlers, in that order.
  void AddDefaulEvent();

 private:
  void OnPauseGameDefault();
  void OnResumeGameDefault();
  void OnRestartDefault();
};

}  // namespace VantorFramework
