// Error texts of the ad-network interface.
#include <array>
#include <utility>

#include "platform/ads_sdk.h"

namespace platform::ads {
namespace {
// Both lookups scan this table, so one row serves code to name and name to code. The size is
// written out: a new code needs its row and a larger count, and a count above the rows would leave
// entries with an empty name.
constexpr std::array<std::pair<ErrorCode, std::string_view>, 10> kNames{{
    {ErrorCode::Unspecified, "Unspecified"},
    {ErrorCode::NoFill, "NoFill"},
    {ErrorCode::AdLoadFailed, "AdLoadFailed"},
    {ErrorCode::AdReloadAdsNotAllowed, "AdReloadAdsNotAllowed"},
    {ErrorCode::NetworkError, "NetworkError"},
    {ErrorCode::NetworkTimeout, "NetworkTimeout"},
    {ErrorCode::NoNetwork, "NoNetwork"},
    {ErrorCode::FullscreenAdAlreadyShowing, "FullscreenAdAlreadyShowing"},
    {ErrorCode::FullscreenAdNotReady, "FullscreenAdNotReady"},
    {ErrorCode::InvalidAdUnitId, "InvalidAdUnitId"},
}};
}  // namespace

std::string AdError::ToString() const { return "code " + std::to_string(code) + ": " + message; }

std::string_view ErrorCodeName(ErrorCode code) {
  for (const auto& [c, name] : kNames)
    if (c == code) return name;
  return "Unspecified";
}

// The match is exact and case-sensitive: "NoFill" finds its code, "nofill" gives nullopt.
std::optional<ErrorCode> ErrorCodeFromName(std::string_view name) {
  for (const auto& [c, n] : kNames)
    if (n == name) return c;
  return std::nullopt;
}

}  // namespace platform::ads
