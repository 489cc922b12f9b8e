/*
 * Checks name searches down and up an object tree, and the emptying of a container.
 * FindTransformRecursive looks at the direct children first and then enters their subtrees one
 * after another; FindParentRecursive climbs from the parent upwards. Neither matches the node it
 * starts from, and both give null when nothing fits.
 */
#include "util/TransformExtension.h"

#include <gtest/gtest.h>

#include <string>

#include "CoreFixture.h"

using platform::Transform;
using VantorFramework::TransformExtension;

class TransformExtensionTest : public CoreFixture {
 protected:
  Transform& Add(const std::string& name, Transform* parent) {
    return World().CreateObject(name, parent).transform();
  }
};

TEST_F(TransformExtensionTest, FindTransformRecursiveSearchOrder) {
  // root
  //   a            (inactive)
  //     target     <- grandchild under the first child
  //     deep
  //       x
  //   target       <- direct second child
  //   b
  //     x
  //     Btn
  Transform& root = Add("root", nullptr);
  Transform& a = Add("a", &root);
  Transform& grand = Add("target", &a);
  Transform& deep = Add("deep", &a);
  Transform& deepX = Add("x", &deep);
  Transform& direct = Add("target", &root);
  Transform& b = Add("b", &root);
  Add("x", &b);
  Transform& btn = Add("Btn", &b);
  // Inactive branches are searched too: the nodes below this one must still be found.
  a.gameObject().SetActive(false);

  struct Case {
    const Transform* from;
    const char* name;
    const Transform* expected;
  };
  // The expected x lies three levels below root, while the one under b lies only two. Past the
  // direct children the search therefore goes depth first, not level by level.
  const Case cases[] = {
      {&root, "target", &direct},  // direct children before any grandchild
      {&a, "target", &grand},
      {&root, "x", &deepX},        // the first child's whole subtree before the next child's
      {&root, "Btn", &btn},
      {&root, "btn", nullptr},     // letter case matters
      {&root, "root", nullptr},    // never the node it starts from
      {&grand, "target", nullptr},
      {&root, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from->name()) + " / " + c.name);
    EXPECT_EQ(TransformExtension::FindTransformRecursive(*c.from, c.name), c.expected);
  }
}

TEST_F(TransformExtensionTest, FindParentRecursiveFindsTheNearestAncestor) {
  // Two ancestors share a name, so the result shows that the nearer one wins. Starting from the
  // middle panel must give the top one, since a node does not match itself.
  Transform& top = Add("panel", nullptr);
  Transform& mid = Add("panel", &top);
  Transform& leaf = Add("leaf", &mid);
  EXPECT_EQ(TransformExtension::FindParentRecursive(leaf, "panel"), &mid);
  EXPECT_EQ(TransformExtension::FindParentRecursive(mid, "panel"), &top);
  EXPECT_EQ(TransformExtension::FindParentRecursive(leaf, "leaf"), nullptr);
  EXPECT_EQ(TransformExtension::FindParentRecursive(top, "panel"), nullptr);
}

TEST_F(TransformExtensionTest, ClearChildsEmptiesTheContainer) {
  Transform& box = Add("box", nullptr);
  // Each child gets a child of its own, so clearing the box has to remove 3 + 3 = 6 objects and
  // not just the three direct ones.
  for (const char* n : {"c1", "c2", "c3"}) Add("grand of " + std::string(n), &Add(n, &box));
  const auto before = World().ObjectCount();
  TransformExtension::ClearChilds(box);
  Step();
  EXPECT_EQ(box.childCount(), 0);
  EXPECT_EQ(World().ObjectCount(), before - 6);
  TransformExtension::ClearChilds(box);  // an empty container stays empty
  Step();
  EXPECT_EQ(box.childCount(), 0);
}
