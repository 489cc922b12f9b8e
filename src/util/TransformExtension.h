#pragma once
// Scene-graph helpers the screens and gameplay objects use to find their parts by name.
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
};

}  // namespace VantorFramework
