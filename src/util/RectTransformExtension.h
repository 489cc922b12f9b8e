#pragma once
// Changes of a UI rectangle's layout; a NaN argument keeps that component as it is.
#include "platform/scene.h"

namespace VantorFramework {

/// Static helpers over UI rectangles (transforms with isRect set).
class RectTransformExtension {
 public:
  RectTransformExtension() = delete;
  /// With `newZ` given, the 3D anchored position (z is the local z); with `newZ` NaN, only the
  /// 2D anchored position.
  static void ChangeAnchorPos(platform::Transform& rect, float newX, float newY, float newZ);
  /// Size delta.
  static void ChangeSizeDelta(platform::Transform& rect, float width, float height);
};

}  // namespace VantorFramework
