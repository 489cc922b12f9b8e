#pragma once
// Our own house placeholders for the ad stand-ins, drawn in the game's style: the banner
// invites to another mode, an interstitial shows a tip, a rewarded video previews the very
// character it unlocks dancing to its loop, and closing that video early says what watching to
// the end would have done.
#include <string>

#include "data/ModePlay.h"

namespace house {

/// A mode's name and what it sounds like, in words a child or a parent reads at once.
struct ModeBlurb {
  const char* title;
  const char* mood;
};
const ModeBlurb& BlurbOf(ModePlay mode);

/// Hands the stand-ins our designs (once; later calls do nothing new).
void Install();
/// The beat the next rewarded video unlocks (its preview shows that character).
void SetRewardSubject(const std::string& beatId);

}  // namespace house
