#pragma once
// What the ad stand-ins put on the screen: a full-screen placeholder (the game's house design,
// a countdown and a close button) over the game, and bottom banner strips. The ad-unit ids go
// to the log only. Main thread only.
//
// Object names, for scripts and tests: "AdPlaceholder" with its button "bt_CloseAd";
// "AdBanner:<ad unit>" with its strip "strip" and, on a collapsible banner, "bt_CollapseAd".
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene.h"

namespace platform::services {

/// What a placeholder stands for, for the game's own house design.
struct PlaceholderInfo {
  std::string network;   ///< "First network", "Second network"
  std::string kind;      ///< "interstitial", "rewarded video", "app-open ad", "banner"
  std::string adUnitId;  ///< written to the log, never shown
};

/// Draws a house placeholder into `content` (a full-size child of the placeholder, under its
/// countdown and close button; for a banner, its strip). Main thread. Without one, a plain card.
using PlaceholderDesigner = std::function<void(Transform& content, const PlaceholderInfo& info)>;
void SetPlaceholderDesigner(PlaceholderDesigner designer);
/// Told on the main thread after a full-screen placeholder closed (and its own callback ran).
void SetPlaceholderClosedListener(std::function<void(const PlaceholderInfo& info, bool watchedToEnd)> listener);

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
