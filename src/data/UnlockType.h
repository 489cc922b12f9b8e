#pragma once
// How a beat is unlocked. The catalogue itself keeps a beat's lock as the bool isLockByAds.
#include <cstdint>

#include "data/EnumMembers.h"

/// How a beat is unlocked.
enum class UnlockType : int32_t { Free = 0, RewardAds = 1 };

/// Names of `UnlockType` as tables write them.
template <>
struct EnumMembers<UnlockType> {
  static constexpr std::array<EnumMember, 2> members{{{"Free", 0}, {"RewardAds", 1}}};
};
