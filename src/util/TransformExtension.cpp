/*
 * Looks up nodes by exact name, down through descendants or up through ancestors, and empties a
 * node of its children. Both searches return nullptr when nothing matches, so callers must check
 * the result.
 */
#include "util/TransformExtension.h"

namespace VantorFramework {

platform::Transform* TransformExtension::FindTransformRecursive(const platform::Transform& parent,
                                                                std::string_view objectname) {
  const int count = parent.childCount();
  for (int i = 0; i < count; ++i) {
    platform::Transform* child = parent.GetChild(i);
    if (child && child->name() == objectname) return child;
  }
  // Runs only when no direct child matched, so a direct child wins over a namesake nested under an
  // earlier sibling.
  for (int i = 0; i < count; ++i) {
    if (platform::Transform* child = parent.GetChild(i))
      if (platform::Transform* found = FindTransformRecursive(*child, objectname)) return found;
  }
  return nullptr;
}

platform::Transform* TransformExtension::FindParentRecursive(const platform::Transform& trChild,
                                                             std::string_view objectname) {
  for (platform::Transform* node = trChild.parent(); node; node = node->parent())
    if (node->name() == objectname) return node;
  return nullptr;
}

void TransformExtension::ClearChilds(const platform::Transform& origin) {
  // Counting down keeps the indices still to be visited valid even if the child list shrinks.
  for (int i = origin.childCount() - 1; i >= 0; --i)
    if (platform::Transform* child = origin.GetChild(i)) child->gameObject().world().Destroy(child->gameObject());
}

}  // namespace VantorFramework
