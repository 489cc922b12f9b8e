#pragma once
// Scene-graph helpers the screens and gameplay objects use to find their parts by name.
#include <functional>
#include <string_view>

#include "platform/scene.h"

namespace VantorFramework {

/// Static helpers over the transform tree.
class TransformExtension {
 public:
  /// The first descendant named exactly `objectname`: all direct children first, then each
  /// child's subtree in child order. `parent` itself never matches. Inactive objects count.
  static platform::Transform* FindTransformRecursive(const platform::Transform& parent, std::string_view objectname);
  /// The nearest ancestor named exactly `objectname`, or nullptr.
  static platform::Transform* FindParentRecursive(const platform::Transform& trChild, std::string_view objectname);
  /// Destroys the object of every child of `origin`, last child first (at the end of the frame).
  static void ClearChilds(const platform::Transform& origin);
  /// Adds a click listener to the Button of the descendant FindTransformRecursive(origin, btName).
  /// A missing descendant or button is the caller's error (std::runtime_error naming it).
  static void AddOnClickEventToButton(const platform::Transform& origin, std::string_view btName, std::function<void()> _onclickEvent);

  // Component changes: a NaN argument keeps that component as it is.

  /// World position.
  static void ChangePosition(platform::Transform& tr, float newX, float newY, float newZ);
  /// Local position.
  static void ChangeLocalPosition(platform::Transform& tr, float newX, float newY, float newZ);
  /// Local scale.
  static void ChangeLocalScale(platform::Transform& tr, float newX, float newY, float newZ);
  /// World rotation from Euler angles in degrees (the 2D transform turns about z only; x and y
  /// are kept as local angles).
  static void ChangeEulerAngle(platform::Transform& tr, float newX, float newY, float newZ);
  /// Local rotation from Euler angles in degrees.
  static void ChangeLocalEulerAngle(platform::Transform& tr, float newX, float newY, float newZ);
  /// World scale: each given component divided by the parent's world scale on that axis.
  static void ChangeWorldScale(platform::Transform& tr, float newX, float newY, float newZ);
  /// Turns the node about z so that its right axis points at `target` in the x-y plane; a
  /// target closer than 1e-5 leaves no direction and the rotation becomes 0.
  static void LookAtPivotX(platform::Transform& tr, platform::Vec2 target);
  /// The same with a 3D target (its z is ignored by the 2D transform).
  static void LookAtPivotX(platform::Transform& tr, platform::Vec3 target);
  /// Turns the node about z so that its up axis points at `target`.
  static void LookAtPivotY(platform::Transform& tr, platform::Vec3 target);
  // Not provided, on purpose: LookAtPivotZ (pointing the forward axis at a target needs a turn
  // about x or y, which this engine's 2D transform does not have) and LookAtPivotY with a 2D
  // target (a 2D engine has no second form to offer: the Vec3 one above takes any point of the
  // plane, its z ignored).
};

}  // namespace VantorFramework
