/*
 * Makes PopupText available to templates by name; repeated or concurrent calls register it only
 * once.
 */
#include "ui/UIComponents.h"

#include <mutex>

#include "platform/resources.h"
#include "ui/PopupText.h"

namespace VantorFramework {

void RegisterUIComponents() {
  static std::once_flag once;
  std::call_once(once, [] { platform::ComponentRegistry::Instance().Register<PopupText>("PopupText"); });
}

}  // namespace VantorFramework
