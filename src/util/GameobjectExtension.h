#pragma once
// Component removal helpers on scene objects. Removal takes effect at the end of the frame.
#include <functional>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace VantorFramework {

/// Static helpers over scene objects.
class GameobjectExtension {
 public:
  GameobjectExtension() = delete;
  /// Appends a callback for one pointer event kind to the object's EventTrigger (added when
  /// missing). Every call appends: registering twice calls twice.
  static void AddEventTriggerEvent(platform::GameObject& origin, platform::PointerEventType eventTriggerType,
                                   std::function<void(platform::PointerEventData&)> callback);
  /// Removes the object's first component of type T, if any.
  template <class T>
  static void RemoveComponent(platform::GameObject& go) {
    if (T* c = go.GetComponent<T>()) go.RemoveComponent(*c);
  }
  /// Removes the first component of type T on the object or its active descendants.
  template <class T>
  static void RemoveComponentInchildren(platform::GameObject& go) {
    if (T* c = go.GetComponentInChildren<T>()) c->gameObject().RemoveComponent(*c);
  }
  /// Removes every component of type T on the object.
  template <class T>
  static void RemoveComponents(platform::GameObject& go) {
    std::vector<T*> found;
    for (auto& c : go.components())
      if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
    for (T* t : found) go.RemoveComponent(*t);
  }
  /// Removes every component of type T on the object and its active descendants.
  template <class T>
  static void RemoveComponentsInchildren(platform::GameObject& go) {
    std::vector<T*> found;
    go.GetComponentsInChildren(found);
    for (T* t : found) t->gameObject().RemoveComponent(*t);
  }
};

}  // namespace VantorFramework
