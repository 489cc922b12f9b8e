#pragma once
// What the ad stand-ins put on the screen: a full-screen placeholder (network, ad-unit id, a
// countdown and a close button) over the game, and bottom banner strips. Main thread only.
//
// Object names, for scripts and tests: "AdPlaceholder" with its button "bt_CloseAd";
// "AdBanner:<ad unit>" with its strip "strip" and, on a collapsible banner, "bt_CollapseAd".
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene.h"

namespace platform::services {

/// Shows a full-screen placeholder in the current world. `onClosed` runs once on the main
/// thread: with true when the countdown ran out (watched to the end), false when the close
/// button ended it early. Returns null when there is no world to show it in.
ObjectId ShowFullScreenPlaceholder(const std::string& network, const std::string& kind, const std::string& adUnitId,
                                   double seconds, std::function<void(bool watchedToEnd)> onClosed);

/// The state of one banner, shared between the stand-in (any thread) and its strip.
struct BannerState {
  std::atomic<bool> visible{false};
  std::atomic<bool> loaded{false};
  std::atomic<bool> destroyed{false};
  /// Shown expanded after each load until collapsed.
  std::atomic<bool> expanded{false};
  bool collapsible = false;
  std::string label;
  /// Main thread: the strip was tapped / the expanded banner was collapsed.
  std::function<void()> onClicked;
  std::function<void()> onCollapsed;
};

/// Puts the strip of a banner into the current world; it shows while visible and loaded and
/// removes itself once destroyed. Null when there is no world.
ObjectId CreateBannerStrip(std::shared_ptr<BannerState> state);

}  // namespace platform::services
