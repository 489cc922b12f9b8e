// Component lifecycle: which hooks run, in which order, inside which call.
#include <gtest/gtest.h>

#include "../support/test_world.h"
#include "spy.h"

using lc_test::Journal;
using lc_test::Spy;
using platform::GameObject;

namespace {

// One scenario as data: setup brings the world to a starting state, act is the part under test,
// and expected is the full journal of act, compared line by line.
struct LifecycleCase {
  const char* name;
  // Builds objects and acts; the journal is cleared right before `act`.
  std::function<void(lc_test::TestWorld&, Journal&)> setup;
  std::function<void(lc_test::TestWorld&, Journal&)> act;
  Journal expected;
};

// On an active object the Spy hears OnCreate and OnActivate before this returns. Returning the
// object lets calls nest into a tree: the parent is built as an argument, so it exists before its
// child.
GameObject& Obj(lc_test::TestWorld& tw, Journal& j, const char* name, GameObject* parent = nullptr) {
  auto& go = tw.Create(name, parent ? &parent->transform() : nullptr);
  go.AddComponent<Spy>(j);
  return go;
}

// A top-level object by name, active or not.
GameObject& Root(lc_test::TestWorld& tw, const char* name) {
  // Walks the roots itself because World::Find skips inactive objects, and the cases need those to
  // switch them on again.
  for (auto* r : tw.world().Roots())
    if (r->name() == name) return *r;
  // Throws where a null would crash the case, so a misspelt name shows up in the test output.
  throw std::runtime_error(std::string("no root ") + name);
}

// Finds an object at any depth, but an active one only; for an inactive top-level object use Root.
GameObject& Named(lc_test::TestWorld& tw, const char* name) {
  auto* go = tw.world().Find(name);
  if (!go) throw std::runtime_error(std::string("no object ") + name);
  return *go;
}

// Setup for the cases whose whole scenario, creation included, belongs in act.
void Nothing(lc_test::TestWorld&, Journal&) {}

const LifecycleCase kCases[] = {
    {"AddComponentOnActiveObjectRunsCreateAndActivateInsideTheCall", Nothing,
     [](auto& tw, auto& j) { Obj(tw, j, "a"); },
     {"a.OnCreate", "a.OnActivate"}},
    {"AddComponentOnInactiveObjectWaitsForActivation",
     [](auto& tw, auto& j) {
       auto& a = tw.Create("a");
       // Switched off before the Spy is added, so OnCreate is still pending when act begins.
       a.SetActive(false);
       // The type of a depends on the auto parameter, so the template keyword is needed for the
       // compiler to read <Spy> as a template argument.
       a.template AddComponent<Spy>(j);
     },
     [](auto& tw, auto&) { Root(tw, "a").SetActive(true); },
     {"a.OnCreate", "a.OnActivate"}},
    {"ActivationOfASubtreeRunsParentsBeforeChildren",
     [](auto& tw, auto& j) {
       auto& root = tw.Create("root");
       // With the root off, the tree below it is built without a hook. Activation then goes depth
       // first and finishes both hooks of an object before its children: p, c1, g, c2.
       root.SetActive(false);
       auto& p = Obj(tw, j, "p", &root);
       Obj(tw, j, "g", &Obj(tw, j, "c1", &p));
       Obj(tw, j, "c2", &p);
     },
     [](auto& tw, auto&) { Root(tw, "root").SetActive(true); },
     {"p.OnCreate", "p.OnActivate", "c1.OnCreate", "c1.OnActivate", "g.OnCreate", "g.OnActivate", "c2.OnCreate",
      "c2.OnActivate"}},
    {"AnInactiveChildStaysOutOfItsParentsActivation",
     [](auto& tw, auto& j) {
       auto& p = Obj(tw, j, "p");
       // Turns off the child's own flag, which is kept apart from its parent's state. When p comes
       // back, c stays off and writes nothing.
       Obj(tw, j, "c", &p).SetActive(false);
       p.SetActive(false);
     },
     [](auto& tw, auto&) { Root(tw, "p").SetActive(true); },
     {"p.OnActivate"}},
    {"ReactivationRunsOnActivateWithoutOnCreate",
     [](auto& tw, auto& j) { Obj(tw, j, "a").SetActive(false); },
     [](auto& tw, auto&) { Root(tw, "a").SetActive(true); },
     {"a.OnActivate"}},
    {"DeactivationRunsParentsBeforeChildren",
     [](auto& tw, auto& j) { Obj(tw, j, "c", &Obj(tw, j, "p")); },
     [](auto& tw, auto&) { Named(tw, "p").SetActive(false); },
     {"p.OnDeactivate", "c.OnDeactivate"}},
    {"ActivationInsideOnCreateOfAnotherObjectRunsInsideThatCall",
     [](auto& tw, auto& j) {
       // b has had its OnCreate here, so act shows just its OnActivate, placed between the two
       // hooks of a because the call runs in full inside a.OnCreate.
       Obj(tw, j, "b").SetActive(false);
       auto& a = tw.Create("a");
       a.SetActive(false);
       a.template AddComponent<Spy>(j).On("OnCreate", [&tw](Spy&) { Root(tw, "b").SetActive(true); });
     },
     [](auto& tw, auto&) { Root(tw, "a").SetActive(true); },
     {"a.OnCreate", "b.OnActivate", "a.OnActivate"}},
    {"FirstFrameRunsOnceBeforeTheFirstUpdate", [](auto& tw, auto& j) { Obj(tw, j, "a"); },
     [](auto& tw, auto&) { tw.Step(lc_test::TestWorld::kFrame, 2); },
     {"a.OnFirstFrame", "a.OnUpdate", "a.OnUpdate"}},
    {"DisabledComponentGetsOnCreateButNotOnActivate", Nothing,
     [](auto& tw, auto& j) {
       auto& a = tw.Create("a");
       a.SetActive(false);
       // Disabled while the object is still inactive, so OnCreate has yet to run. The activation
       // below brings OnCreate alone, and the step adds neither OnFirstFrame nor OnUpdate.
       a.template AddComponent<Spy>(j).SetEnabled(false);
       a.SetActive(true);
       tw.Step();
     },
     {"a.OnCreate"}},
    {"TeardownRunsChildrenBeforeTheirParent",
     [](auto& tw, auto& j) {
       // Builds p with the children c1 and c2, and g under c1. Teardown finishes an object's
       // children before the object itself: g, c1, c2, p.
       auto& p = Obj(tw, j, "p");
       Obj(tw, j, "g", &Obj(tw, j, "c1", &p));
       Obj(tw, j, "c2", &p);
     },
     [](auto& tw, auto&) {
       tw.world().Destroy(Named(tw, "p"));
       // Runs the pending teardown at once, without a frame, so no update can mix into the
       // journal.
       tw.world().FlushDestroys();
     },
     {"g.OnDeactivate", "g.OnDestroyed", "c1.OnDeactivate", "c1.OnDestroyed", "c2.OnDeactivate", "c2.OnDestroyed",
      "p.OnDeactivate", "p.OnDestroyed"}},
    {"DestroyOfAnInactiveObjectRunsOnlyOnDestroyed",
     [](auto& tw, auto& j) { Obj(tw, j, "a").SetActive(false); },
     [](auto& tw, auto&) {
       // The object heard OnDeactivate in setup when it was switched off, and teardown doesn't
       // repeat it.
       tw.world().Destroy(Root(tw, "a"));
       tw.Step();
     },
     {"a.OnDestroyed"}},
    {"DestroyDuringAnUpdateStopsLaterUpdatesAndTearsDownAtFrameEnd",
     [](auto& tw, auto& j) {
       Obj(tw, j, "a");
       Obj(tw, j, "b");
       // Uses up OnFirstFrame and a plain update before the hook is set, so act starts with the
       // update that destroys.
       tw.Step();
       Named(tw, "a").template GetComponent<Spy>()->On("OnUpdate", [&tw](Spy& self) {
         // b is marked before its turn and so misses this frame's update. It is also marked before
         // a, and the teardown at frame end follows that order.
         tw.world().Destroy(Named(tw, "b"));
         // Destroying its own object from inside a hook just marks it; the Spy has to stay alive
         // until this call returns.
         tw.world().Destroy(self.gameObject());
       });
     },
     [](auto& tw, auto&) { tw.Step(lc_test::TestWorld::kFrame, 2); },
     {"a.OnUpdate", "b.OnDeactivate", "b.OnDestroyed", "a.OnDeactivate", "a.OnDestroyed"}},
    {"ObjectCreatedDuringAnUpdateStartsNextFrame",
     [](auto& tw, auto& j) {
       // OnCreate and OnActivate of n run inside the call, but its OnFirstFrame waits for frame 2.
       // There it comes before a.OnUpdate, because the first-frame hooks run ahead of the updates.
       Obj(tw, j, "a").template GetComponent<Spy>()->On("OnFirstFrame", [&tw, &j](Spy&) { Obj(tw, j, "n"); });
     },
     [](auto& tw, auto&) { tw.Step(lc_test::TestWorld::kFrame, 2); },
     {"a.OnFirstFrame", "n.OnCreate", "n.OnActivate", "a.OnUpdate", "n.OnFirstFrame", "a.OnUpdate", "n.OnUpdate"}},
    {"RemoveComponentTearsItDownAtFrameEnd", [](auto& tw, auto& j) { Obj(tw, j, "a"); },
     [](auto& tw, auto&) {
       auto& a = Root(tw, "a");
       // The component can't be looked up any more right after this call, though its teardown
       // hooks are still to come. Two frames follow and neither gives it an update.
       a.RemoveComponent(*a.template GetComponent<Spy>());
       EXPECT_EQ(a.template GetComponent<Spy>(), nullptr);
       tw.Step(lc_test::TestWorld::kFrame, 2);
     },
     {"a.OnDeactivate", "a.OnDestroyed"}},
    {"ReparentingUnderAnInactiveParentDeactivates",
     [](auto& tw, auto& j) {
       // Only p is switched off; c keeps its own flag on. Moving c below p makes it inactive
       // through its parent, so OnDeactivate runs inside SetParent.
       Obj(tw, j, "p").SetActive(false);
       Obj(tw, j, "c");
     },
     [](auto& tw, auto&) { Named(tw, "c").transform().SetParent(&Root(tw, "p").transform()); },
     {"c.OnDeactivate"}},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, HooksRunInOrder) {
  Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  GetParam().setup(tw, j);
  j.clear();
  GetParam().act(tw, j);
  EXPECT_EQ(j, GetParam().expected);
  // The message is evaluated only when the check fails, so indexing the first error doesn't touch
  // an empty list.
  EXPECT_TRUE(tw.Errors().empty()) << tw.Errors()[0];
}

INSTANTIATE_TEST_SUITE_P(Engine, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lifecycle, DestroyedObjectsGetNoHooksAfterTeardown) {
  Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& a = Obj(tw, j, "a");
  tw.Step();
  tw.world().Destroy(a);
  // The mark is visible at once, while the object still exists. After the next step the reference
  // must not be used.
  EXPECT_TRUE(a.IsDestroying());
  // Teardown comes at the end of the first of these frames and without another update, so the
  // journal holds the single OnUpdate from the step before.
  tw.Step(lc_test::TestWorld::kFrame, 3);
  EXPECT_EQ(j, (Journal{"a.OnCreate", "a.OnActivate", "a.OnFirstFrame", "a.OnUpdate", "a.OnDeactivate", "a.OnDestroyed"}));
}

TEST(Lifecycle, EngineTeardownRunsTheHooksOfLiveObjects) {
  Journal j;
  {
    lc_test::TestWorld tw;
    // The parent is created first, as an argument, yet the child must be torn down first, just as
    // with an explicit Destroy.
    Obj(tw, j, "c", &Obj(tw, j, "p"));
    j.clear();
  }
  EXPECT_EQ(j, (Journal{"c.OnDeactivate", "c.OnDestroyed", "p.OnDeactivate", "p.OnDestroyed"}));
}

}  // namespace
