/*
 * Finds a descendant by name and adds a click callback to its Button, throwing an error with the
 * name so that a template mismatch surfaces while the screen is being wired.
 */
#include <stdexcept>
#include <string>

#include "platform/ui.h"
#include "util/TransformExtension.h"

namespace VantorFramework {

void TransformExtension::AddOnClickEventToButton(const platform::Transform& origin, std::string_view btName,
                                                 std::function<void()> _onclickEvent) {
  platform::Transform* t = FindTransformRecursive(origin, btName);
  if (!t) throw std::runtime_error("AddOnClickEventToButton: '" + origin.name() + "' has no descendant '" + std::string(btName) + "'");
  // Only the first match is examined; a namesake elsewhere that does have a Button is not tried.
  auto* button = t->gameObject().GetComponent<platform::Button>();
  if (!button) throw std::runtime_error("AddOnClickEventToButton: '" + std::string(btName) + "' has no Button");
  button->onClick.AddListener(std::move(_onclickEvent));
}

}  // namespace VantorFramework
