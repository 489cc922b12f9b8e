/*
 * Changes single components of a transform and turns nodes towards a target. The setters merge the
 * given values with the current ones through Keep, or test for NaN themselves, and world scale is
 * converted to local scale first. The LookAt methods share AimAxis and differ only in the angle of
 * the axis they aim.
 */
#include <cmath>

#include "util/TransformExtension.h"

namespace VantorFramework {

namespace {

platform::Vec3 Keep(platform::Vec3 v, float x, float y, float z) {
  return {std::isnan(x) ? v.x : x, std::isnan(y) ? v.y : y, std::isnan(z) ? v.z : z};
}

constexpr float kRadToDeg = 57.29577951308232f;

// axisDegrees is the direction of the aimed axis at rotation 0: 0 for right, 90 for up.
void AimAxis(platform::Transform& tr, platform::Vec2 target, float axisDegrees) {
  const auto p = tr.position();
  const platform::Vec2 d{target.x - p.x, target.y - p.y};
  if (d.Length() < 1e-5f) {
    tr.SetRotationZ(0);
    return;
  }
  // For a target straight above, atan2 gives 90 degrees: aiming the right axis sets 90, aiming the
  // up axis sets 90 - 90 = 0.
  tr.SetRotationZ(std::atan2(d.y, d.x) * kRadToDeg - axisDegrees);
}

}  // namespace

void TransformExtension::ChangePosition(platform::Transform& tr, float newX, float newY, float newZ) {
  tr.SetPosition(Keep(tr.position(), newX, newY, newZ));
}

void TransformExtension::ChangeLocalPosition(platform::Transform& tr, float newX, float newY, float newZ) {
  tr.localPosition = Keep(tr.localPosition, newX, newY, newZ);
}

void TransformExtension::ChangeLocalScale(platform::Transform& tr, float newX, float newY, float newZ) {
  tr.localScale = Keep(tr.localScale, newX, newY, newZ);
}

void TransformExtension::ChangeEulerAngle(platform::Transform& tr, float newX, float newY, float newZ) {
  if (!std::isnan(newX)) tr.localEulerAngles.x = newX;
  if (!std::isnan(newY)) tr.localEulerAngles.y = newY;
  if (!std::isnan(newZ)) tr.SetRotationZ(newZ);
}

void TransformExtension::ChangeLocalEulerAngle(platform::Transform& tr, float newX, float newY, float newZ) {
  tr.localEulerAngles = Keep(tr.localEulerAngles, newX, newY, newZ);
}

void TransformExtension::ChangeWorldScale(platform::Transform& tr, float newX, float newY, float newZ) {
  const platform::Transform* parent = tr.parent();
  // Without a parent, local scale and world scale are the same.
  if (!parent) {
    ChangeLocalScale(tr, newX, newY, newZ);
    return;
  }
  const auto ps = parent->lossyScale();
  // A world x of 6 under a parent scale of 2 becomes a local x of 3. NaN is passed on as it is, so
  // ChangeLocalScale still keeps that axis.
  ChangeLocalScale(tr, std::isnan(newX) ? newX : newX / ps.x, std::isnan(newY) ? newY : newY / ps.y,
                   std::isnan(newZ) ? newZ : newZ / ps.z);
}

void TransformExtension::LookAtPivotX(platform::Transform& tr, platform::Vec2 target) { AimAxis(tr, target, 0); }

void TransformExtension::LookAtPivotX(platform::Transform& tr, platform::Vec3 target) { AimAxis(tr, target.xy(), 0); }

void TransformExtension::LookAtPivotY(platform::Transform& tr, platform::Vec3 target) { AimAxis(tr, target.xy(), 90); }

}  // namespace VantorFramework
