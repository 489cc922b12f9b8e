#pragma once
// The enumerations that name an ad: which network, which format, which placement.
#include <string_view>

/// The ad networks.
enum class AdsNetwork : int {
  Admob = 0,     ///< the first network
  Applovin = 1,  ///< the second network
};

/// The ad formats.
enum class AdsType : int {
  Banner = 0,
  Interstitial = 1,
  RewardVideo = 2,
  OpenAd = 3,        ///< app-open ad
  CollapBanner = 4,  ///< collapsible banner
};

/// Placements; there is only one.
enum class AdditionAdsType : int {
  General = 0,
};

/// The member's name ("Banner", "CollapBanner", ...); "" for a value outside the members.
std::string_view AdsTypeName(AdsType type);
