// Scene graph: handles, the transform tree, sibling order, find, scene loads.
#include <gtest/gtest.h>

#include "../support/test_world.h"
#include "spy.h"

using platform::ComponentRef;
using platform::GameObject;
using platform::ObjectId;
using platform::Vec3;

namespace {

// Compares with a small tolerance, since rotating by 90 degrees in floats doesn't give exact
// zeros.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Follows one id and one ref through mark, teardown and reuse of the slot. Both must answer gone
// once the object is torn down, and keep doing so when another object takes its place.
TEST(Handles, AnswerGoneAfterTheFlushAndAfterSlotReuse) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& a = tw.Create("a");
  auto& spy = a.AddComponent<lc_test::Spy>(j);
  const ObjectId id = a.id();
  ComponentRef<lc_test::Spy> ref(&spy);

  tw.world().Destroy(a);
  EXPECT_EQ(tw.world().Get(id), &a) << "still there until the end of the frame";
  tw.Step();
  EXPECT_EQ(tw.world().Get(id), nullptr);
  EXPECT_FALSE(ref);

  auto& b = tw.Create("b");
  // The index alone can't tell the two objects apart; the generation changes with reuse, so the
  // old id no longer matches and Get gives null.
  EXPECT_EQ(b.id().index, id.index) << "the slot is reused";
  EXPECT_NE(b.id().generation, id.generation);
  EXPECT_EQ(tw.world().Get(id), nullptr);
  EXPECT_EQ(tw.world().Get(b.id()), &b);
  b.AddComponent<lc_test::Spy>(j);
  EXPECT_FALSE(ref) << "a ref of the old object never sees the new one";
}

TEST(Handles, ComponentRefAnswersGoneOnceTheComponentIsRemoved) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& a = tw.Create("a");
  auto& spy = a.AddComponent<lc_test::Spy>(j);
  ComponentRef<lc_test::Spy> ref(&spy);
  EXPECT_EQ(ref.get(), &spy);
  a.RemoveComponent(spy);
  // The ref lets go as soon as the component is removed, before its teardown at the end of the
  // frame. The object itself stays valid throughout.
  EXPECT_FALSE(ref);
  tw.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(tw.world().Get(a.id()), &a);
  EXPECT_TRUE(a.components().empty());
}

TEST(Handles, NullAndForeignIdsAreGone) {
  lc_test::TestWorld tw;
  EXPECT_EQ(tw.world().Get(ObjectId{}), nullptr);
  // An index far beyond the slots in use has to be turned down by a range check before a slot is
  // read.
  EXPECT_EQ(tw.world().Get(ObjectId{999, 1}), nullptr);
  EXPECT_FALSE(ComponentRef<lc_test::Spy>());
}

TEST(Transform, WorldValuesFollowTheParents) {
  lc_test::TestWorld tw;
  auto& p = tw.Create("p");
  p.transform().localPosition = {10, 0, 1};
  // The local values are plain fields written without a call, so the world values read later have
  // to take in such direct writes.
  p.transform().localEulerAngles = {0, 0, 90};
  p.transform().localScale = {2, 2, 1};
  auto& c = tw.Create("c", &p.transform());
  c.transform().localPosition = {1, 0, 2};
  c.transform().localEulerAngles = {0, 0, 45};

  // Scale, then rotate, then move: (1, 0, 2) times (2, 2, 1) is (2, 0, 2), turned by 90 degrees it
  // is (0, 2, 2), and adding (10, 0, 1) gives (10, 2, 3).
  ExpectNear(c.transform().position(), {10, 2, 3});
  EXPECT_FLOAT_EQ(c.transform().rotationZ(), 135);
  ExpectNear(c.transform().lossyScale(), {2, 2, 1});
  // Going to world space and back returns the starting point, which holds just if both directions
  // use the same scale, rotation and offset.
  ExpectNear(c.transform().InverseTransformPoint(c.transform().TransformPoint({3, 4, 0})), {3, 4, 0});

  // The way back: less the parent's position it is (0, 4, -1), turned by -90 degrees (4, 0, -1),
  // divided by the scale (2, 0, -1).
  c.transform().SetPosition({10, 4, 0});
  ExpectNear(c.transform().localPosition, {2, 0, -1});
  // World angle 0 under a parent turned by 90 degrees needs a local angle of -90.
  c.transform().SetRotationZ(0);
  EXPECT_FLOAT_EQ(c.transform().localEulerAngles.z, -90);
}

TEST(Transform, SetParentKeepsTheWorldValuesOrTheLocalOnes) {
  lc_test::TestWorld tw;
  auto& p = tw.Create("p");
  p.transform().localPosition = {5, 5, 0};
  p.transform().localScale = {2, 4, 1};
  for (bool stays : {true, false}) {
    auto& c = tw.Create("c");
    c.transform().localPosition = {1, 1, 0};
    // Keeping the world values rewrites the local ones: the local scale becomes (0.5, 0.25, 1) to
    // cancel the parent's (2, 4, 1). Otherwise the local position stays and the object moves in
    // the world, here to (7, 9, 0).
    c.transform().SetParent(&p.transform(), stays);
    EXPECT_EQ(c.transform().parent(), &p.transform());
    if (stays) {
      ExpectNear(c.transform().position(), {1, 1, 0});
      ExpectNear(c.transform().lossyScale(), {1, 1, 1});
    } else {
      ExpectNear(c.transform().localPosition, {1, 1, 0});
    }
  }
  // A cycle is refused.
  auto& child = *p.transform().GetChild(0);
  // Puts the parent under its own child. The call changes nothing and logs one error; a loop in
  // the tree would leave walks up the parents without an end.
  p.transform().SetParent(&child);
  EXPECT_EQ(p.transform().parent(), nullptr);
  EXPECT_EQ(tw.Errors().size(), 1u);
}

TEST(Transform, ChildrenBySiblingIndexAndName) {
  lc_test::TestWorld tw;
  auto& p = tw.Create("p");
  for (const char* n : {"a", "b", "c"}) tw.Create(n, &p.transform());
  // Joins the children's names in sibling order, so one string shows the whole order after each
  // move.
  auto names = [&] {
    std::string s;
    for (int i = 0; i < p.transform().childCount(); ++i) s += p.transform().GetChild(i)->name();
    return s;
  };
  EXPECT_EQ(names(), "abc");
  p.transform().Find("c")->SetAsFirstSibling();
  EXPECT_EQ(names(), "cab");
  p.transform().Find("c")->SetAsLastSibling();
  EXPECT_EQ(names(), "abc");
  // The index counts after the child has been taken out: "abc" without a is "bc", and inserting at
  // 1 gives "bac".
  p.transform().Find("a")->SetSiblingIndex(1);
  EXPECT_EQ(names(), "bac");
  EXPECT_EQ(p.transform().Find("c")->GetSiblingIndex(), 2);
  EXPECT_EQ(p.transform().Find("zz"), nullptr);
  // With three children the last index is 2; an index past it gives null.
  EXPECT_EQ(p.transform().GetChild(3), nullptr);
  EXPECT_TRUE(p.transform().Find("b")->IsChildOf(p.transform()));

  tw.world().Destroy(*tw.world().Get(p.transform().Find("a")->gameObject().id()));
  tw.Step();
  // The gap closes when the destroyed child is torn down, and the others keep their order.
  EXPECT_EQ(names(), "bc");
}

TEST(World, FindSeesOnlyActiveLiveObjects) {
  lc_test::TestWorld tw;
  auto& root = tw.Create("root");
  auto& deep = tw.Create("target", &tw.Create("mid", &root.transform()).transform());
  EXPECT_EQ(tw.world().Find("target"), &deep);
  // Hides the target through its grandparent while its own active flag stays on.
  root.SetActive(false);
  EXPECT_EQ(tw.world().Find("target"), nullptr);
  root.SetActive(true);
  auto& other = tw.Create("target");
  EXPECT_EQ(tw.world().Find("target"), &deep) << "depth first, roots in order";
  // Marking the root marks what is below it too, so the search passes over the first target at
  // once, before any teardown.
  tw.world().Destroy(root);
  EXPECT_EQ(tw.world().Find("target"), &other) << "marked objects are not found";
}

TEST(World, SceneLoadKeepsObjectsThatSurvive) {
  lc_test::TestWorld tw;
  auto& keep = tw.Create("keep");
  // Set on the root alone; the child has no flag of its own and survives because its root does.
  keep.SetDontDestroyOnLoad(true);
  auto& child = tw.Create("child", &keep.transform());
  tw.Create("scene1");
  tw.Create("scene2");
  tw.world().DestroySceneObjects();
  tw.Step();
  ASSERT_EQ(tw.world().Roots().size(), 1u);
  EXPECT_EQ(tw.world().Roots()[0], &keep);
  EXPECT_EQ(tw.world().Get(child.id()), &child);
  EXPECT_EQ(tw.world().ObjectCount(), 2u);
}

TEST(World, DestroyAndCreateFromInsideHooksIsSafe) {
  // Every update destroys one object and creates two; the lists walked stay consistent.
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  // Captures itself by reference so that the objects it creates can run it as well. It marks its
  // own object while that object's OnUpdate is still on the stack.
  std::function<void(lc_test::Spy&)> churn = [&](lc_test::Spy& self) {
    tw.world().Destroy(self.gameObject());
    for (int i = 0; i < 2; ++i) tw.Create("n").AddComponent<lc_test::Spy>(j).On("OnUpdate", churn);
  };
  tw.Create("n").AddComponent<lc_test::Spy>(j).On("OnUpdate", churn);
  for (int f = 0; f < 8; ++f) tw.Step();
  // New objects get their first update in the next frame, so the count doubles per frame: 1, 2, 4
  // and so on up to 2 to the power of 8, or 256. Updating them in the same frame would not end.
  EXPECT_EQ(tw.world().ObjectCount(), 256u);
  EXPECT_TRUE(tw.Errors().empty());
}

}  // namespace
