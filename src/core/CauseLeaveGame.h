#pragma once
// Why the application is about to lose the foreground; the resume hook reads it.

/// Why the application is about to leave the foreground.
enum class CauseLeaveGame : int {
  None = 0,      ///< the player left on their own
  RateGame = 1,  ///< the store page was opened (never assigned in this game)
  ShowAds = 2,   ///< a full-screen ad, a banner click or the consent form took the foreground
};
