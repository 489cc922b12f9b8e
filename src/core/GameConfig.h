#pragma once
// Fixed configuration values of the game.
#include <string>
#include <vector>

#include "platform/math.h"

namespace VantorFramework {

/// Fixed configuration values, filled once before first use.
class GameConfig {
 public:
  /// Release-build flag.
  static constexpr bool IS_REALEASE = true;
  /// Version code of the build.
  static constexpr int GAME_VERSION_CODE = 110;
  /// Seconds a toast stays on screen.
  static constexpr float TIME_HIDE_POPUP_TEXT = 3.0f;
  static constexpr float PARA_QUALITY_HIGH = 1.2f;    ///< quality factor, high
  static constexpr float PARA_QUALITY_MEDIUM = 1.0f;  ///< quality factor, medium
  static constexpr float PARA_QUALITY_LOW = 0.8f;     ///< quality factor, low
  /// Design resolution in pixels; its x scales the safe-area offset of screens.
  inline static platform::Vec2 OriginScreenResolution{1080, 2520};
  /// Screens are laid out inside the safe area.
  static constexpr bool IsRenderInsideSafeArea = true;
  /// Seconds of game clock the start-up gate stays open.
  static constexpr float DelayEnterGame = 0.5f;
  /// The eight neighbour offsets of a pixel, in the order the neighbourhood helper reads them.
  inline static const std::vector<platform::Vec2Int> IndexsAroundTile{
      {-1, 1}, {-1, 0}, {-1, -1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {0, 1}};
  static constexpr bool IsOffAds = false;     ///< ads-off switch of the build
  static constexpr bool IsUnlockAll = false;  ///< unlock-all switch of the build
  /// Tint of an empty slot's stand-by figure when it is not highlighted.
  inline static platform::Color COLOR_DEFAULTGUY_OFF{175.f / 255.f, 175.f / 255.f, 175.f / 255.f, 1.f};

  /// The store's app-details address; the application identifier is appended to it.
  inline static std::string storeAppDetailsUrl = "https://play.google.com/store/apps/details?id=";
  /// Opens this application's store page through the platform.
  static void OpenRateGame();
};

}  // namespace VantorFramework
