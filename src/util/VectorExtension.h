#pragma once
// Vectors with chosen components replaced; a NaN argument keeps that component.
#include <cmath>
#include <limits>

#include "platform/math.h"

namespace VantorFramework {

/// Static helpers over vectors.
class VectorExtension {
 public:
  VectorExtension() = delete;
  static constexpr float Keep = std::numeric_limits<float>::quiet_NaN();
  /// `v` with the given components replaced.
  static platform::Vec2 ChangeMember(platform::Vec2 v, float x = Keep, float y = Keep) {
    return {std::isnan(x) ? v.x : x, std::isnan(y) ? v.y : y};
  }
  /// `v` with the given components replaced.
  static platform::Vec3 ChangeMember(platform::Vec3 v, float x = Keep, float y = Keep, float z = Keep) {
    return {std::isnan(x) ? v.x : x, std::isnan(y) ? v.y : y, std::isnan(z) ? v.z : z};
  }
};

}  // namespace VantorFramework
