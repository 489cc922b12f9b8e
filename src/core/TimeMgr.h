#pragma once
// Time marks that pace ads and gameplay entry (game-clock seconds), and the daily-refresh test.
#include <limits>

#include "data/DateTime.h"
#include "data/PrefsMgr.h"

namespace VantorFramework {

/// Static time marks and date helpers.
class TimeMgr {
 public:
  /// Game clock at start-up.
  inline static float markTimeEnterGame = 0;
  // The lowest finite value keeps the first show of each kind from ever being held back.
  inline static float lastTimeShowInter = std::numeric_limits<float>::lowest();  ///< last interstitial (or second-network app-open ad)
  inline static float lastTimeShowReward = std::numeric_limits<float>::lowest();  ///< last rewarded video
  inline static float lastTimeShowOpenAd = std::numeric_limits<float>::lowest();  ///< kept; nothing writes it
  inline static float lastTimeShowCollapsible = std::numeric_limits<float>::lowest();  ///< last collapsible-banner request
  /// Game clock on entering gameplay.
  inline static float timeEnterGameplay = 0;
  /// Last interstitial asked for after a beat was placed.
  inline static float lastTimeShowInterDragItem = 0;

  /// The device's local date and time.
  static DateTime GetCurrentTime();
  /// True when a new calendar day has begun since the date stored under DailyRefresh.
  static bool IsDailyRefresh();
  /// True when `now` is later than `last` and falls on another calendar day.
  static bool IsNewDay(const DateTime& last, const DateTime& now);
  /// Stores the current local date and time under `key`.
  static void SaveTimeClaimReward(const PrefKey& key);
};

}  // namespace VantorFramework
