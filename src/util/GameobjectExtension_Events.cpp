/*
 * Attaches pointer callbacks to a scene object through its EventTrigger, which the first call
 * creates if needed and later calls reuse for all event kinds.
 */
#include "util/GameobjectExtension.h"

namespace VantorFramework {

void GameobjectExtension::AddEventTriggerEvent(platform::GameObject& origin, platform::PointerEventType eventTriggerType,
                                               std::function<void(platform::PointerEventData&)> callback) {
  auto* trigger = origin.GetComponent<platform::EventTrigger>();
  if (!trigger) trigger = &origin.AddComponent<platform::EventTrigger>();
  trigger->AddListener(eventTriggerType, std::move(callback));
}

}  // namespace VantorFramework
