/*
 * Writes layout values straight into a UI rectangle, using NaN as the keep-marker because zero and
 * negative numbers are valid positions and sizes.
 */
#include "util/RectTransformExtension.h"

#include <cmath>

namespace VantorFramework {

void RectTransformExtension::ChangeAnchorPos(platform::Transform& rect, float newX, float newY, float newZ) {
  auto& p = rect.rect.anchoredPosition;
  // NaN compares unequal even to itself, hence std::isnan.
  if (!std::isnan(newX)) p.x = newX;
  if (!std::isnan(newY)) p.y = newY;
  if (!std::isnan(newZ)) rect.localPosition.z = newZ;
}

void RectTransformExtension::ChangeSizeDelta(platform::Transform& rect, float width, float height) {
  auto& s = rect.rect.sizeDelta;
  if (!std::isnan(width)) s.x = width;
  if (!std::isnan(height)) s.y = height;
}

}  // namespace VantorFramework
