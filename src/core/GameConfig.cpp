/*
 * Builds the store page address from the configured prefix plus the application identifier.
 */
#include "core/GameConfig.h"

#include "platform/app.h"

namespace VantorFramework {

void GameConfig::OpenRateGame() {
  platform::Application::OpenURL(storeAppDetailsUrl + platform::Application::identifier());
}

}  // namespace VantorFramework
