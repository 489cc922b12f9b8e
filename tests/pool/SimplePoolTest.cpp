/*
 * Drives SimplePool through spawning, despawning and preloading, and through the components that
 * retire an object by timer or animation event. The tests build templates from JSON text, spawn
 * copies and then check object identity, names and how many copies wait for reuse. A pool belongs
 * to the template object and not to its name, so a test keeps the PrefabPtr it made and passes
 * that same pointer to later calls. Timed cases advance the world with Step and look at the object
 * between steps.
 */
#include "resources/SimplePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "PoolFixture.h"

using platform::GameObject;
using platform::Prefab;
using platform::PrefabPtr;
using platform::Vec3;
using VantorFramework::AutoDeSpawn;
using VantorFramework::BaseAnimEventTrigger;
using VantorFramework::SimplePool;

class SimplePoolTest : public PoolFixture {
 protected:
  // Pastes both arguments into the JSON unescaped: the name must need no escaping, and the
  // components must be a complete JSON list. An empty second argument leaves the key out
  // altogether.
  static PrefabPtr Template(const std::string& name, const std::string& components = "") {
    const std::string json = R"({"name": ")" + name + "\"" + (components.empty() ? "" : R"(, "components": )" + components) + "}";
    return Prefab::FromJson(json, "Tests/" + name);
  }
  // A template that has no pool yet counts as zero waiting copies.
  size_t Waiting(const PrefabPtr& prefab) const {
    auto* pool = SimplePool::Find(prefab);
    return pool ? pool->WaitingCount() : 0;
  }
};

TEST_F(SimplePoolTest, NamesCopiesAndReusesTheLastDespawnedFirst) {
  auto guy = Template("Guy");
  GameObject& a = SimplePool::Spawn(guy, {1, 0, 0});
  GameObject& b = SimplePool::Spawn(guy, {2, 0, 0});
  GameObject& c = SimplePool::Spawn(guy, {3, 0, 0});
  EXPECT_EQ(a.name(), "Guy (1)");
  EXPECT_EQ(b.name(), "Guy (2)");
  EXPECT_EQ(c.name(), "Guy (3)");
  EXPECT_NE(&a, &b);
  EXPECT_EQ(SimplePool::GetLastActiveobj(guy), &c);

  SimplePool::Despawn(b);
  EXPECT_FALSE(b.activeSelf());
  // Despawning b clears the record although c, the last one spawned, is still active.
  EXPECT_EQ(SimplePool::GetLastActiveobj(guy), nullptr);
  SimplePool::Despawn(a);
  GameObject& again = SimplePool::Spawn(guy, {5, 6, 0}, 90);
  EXPECT_EQ(&again, &a);  // last in, first out
  EXPECT_TRUE(a.activeSelf());
  EXPECT_EQ(a.transform().position(), (Vec3{5, 6, 0}));
  EXPECT_NEAR(a.transform().rotationZ(), 90.f, 1e-4);
  EXPECT_EQ(SimplePool::GetLastActiveobj(guy), &a);
  EXPECT_EQ(&SimplePool::Spawn(guy), &b);
  // a and b are both out again, so this copy is built new. Reuse took no numbers, hence 4 after
  // the first three.
  EXPECT_EQ(SimplePool::Spawn(guy).name(), "Guy (4)");
}

TEST_F(SimplePoolTest, PoolsAreKeyedByTemplateIdentity) {
  auto one = Template("Guy"), other = Template("Guy");
  EXPECT_EQ(SimplePool::Spawn(one).name(), "Guy (1)");
  EXPECT_EQ(SimplePool::Spawn(other).name(), "Guy (1)");
  EXPECT_EQ(SimplePool::GetLastActiveobj(Template("Never")), nullptr);
  EXPECT_THROW(SimplePool::Spawn(nullptr), std::invalid_argument);
}

TEST_F(SimplePoolTest, DespawningTwiceStoresTheObjectOnce) {
  auto guy = Template("Guy");
  struct Case {
    const char* what;
    bool firstForced, secondForced;
  };
  const Case cases[] = {{"unforced twice", false, false}, {"forced twice", true, true}, {"unforced then forced", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& obj = SimplePool::Spawn(guy);
    SimplePool::Despawn(obj, c.firstForced);
    SimplePool::Despawn(obj, c.secondForced);
    EXPECT_EQ(Waiting(guy), 1u);
    EXPECT_EQ(&SimplePool::Spawn(guy), &obj);
    // If the second despawn had stored obj again, this spawn would hand it out while its first
    // user still holds it.
    EXPECT_NE(&SimplePool::Spawn(guy), &obj);  // nobody else gets the same object
    // Puts obj in and takes it out again, so nothing waits when the next case starts and its
    // expected count of one holds.
    SimplePool::Despawn(obj);
    SimplePool::Spawn(guy);
  }
}

TEST_F(SimplePoolTest, AnObjectNoPoolMadeIsDestroyedWithALogLine) {
  GameObject& stray = World().CreateObject("Stray");
  // Copied while the object lives, because the reference dangles once the object is destroyed.
  const auto id = stray.id();
  SimplePool::Despawn(stray);
  EXPECT_EQ(CountLines("Object 'Stray' wasn't spawned from a pool. Destroying it instead."), 1);
  Step();
  EXPECT_EQ(World().Get(id), nullptr);
}

TEST_F(SimplePoolTest, WaitingObjectsDestroyedMeanwhileAreSkipped) {
  auto guy = Template("Guy");
  GameObject& a = SimplePool::Spawn(guy);
  GameObject& b = SimplePool::Spawn(guy);
  GameObject& c = SimplePool::Spawn(guy);
  SimplePool::Despawn(a);
  SimplePool::Despawn(b);
  SimplePool::Despawn(c);  // stack, top first: c, b, a
  World().Destroy(c);
  Step();
  World().Destroy(b);  // marked only: it is gone at the end of this frame
  // One call has to pass over two dead entries, c already gone and b only marked, before it
  // reaches a.
  EXPECT_EQ(&SimplePool::Spawn(guy), &a);
  EXPECT_EQ(Waiting(guy), 0u);
  GameObject& fresh = SimplePool::Spawn(guy);
  EXPECT_EQ(fresh.name(), "Guy (4)");
  EXPECT_EQ(SimplePool::GetLastActiveobj(guy), &fresh);
}

TEST_F(SimplePoolTest, PreloadTopsUpToAtLeastTheQuantity) {
  struct Case {
    const char* what;
    int alreadyWaiting, preload;
    size_t expected;
  };
  const Case cases[] = {{"fresh template", 0, 5, 5}, {"seven already waiting", 7, 5, 7}, {"three waiting", 3, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto guy = Template(std::string("Guy ") + c.what);
    std::vector<GameObject*> out;
    for (int i = 0; i < c.alreadyWaiting; ++i) out.push_back(&SimplePool::Spawn(guy));
    for (auto* o : out) SimplePool::Despawn(*o);
    SimplePool::Preload(guy, c.preload);
    EXPECT_EQ(Waiting(guy), c.expected);
    // Numbers go to copies built, not to spawns: three waiting plus two built by Preload makes
    // five, so the next is 6. With seven waiting nothing is built and the next is 8.
    EXPECT_EQ(SimplePool::Find(guy)->nextId, static_cast<int>(c.expected) + 1);
  }
}

TEST_F(SimplePoolTest, AutoDeSpawnAfterItsDelay) {
  struct Case {
    const char* what;
    float noDespawn;
    bool ignoreTimescale;
    float timeScale;
    bool despawnedBefore2s, despawnedAfter2s;
  };
  const Case cases[] = {
      {"despawns at 2 s", -1, false, 1, false, true},
      {"zero also despawns", 0, false, 1, false, true},
      {"above zero never despawns", 0.5f, false, 1, false, false},
      {"held while the game clock stands", -1, false, 0, false, false},
      {"wall clock runs at scale 0", -1, true, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string comps = R"([{"type": "AutoDeSpawn", "timeDelay": 2, "ignoreTimescale": )" +
                              std::string(c.ignoreTimescale ? "true" : "false") +
                              R"(, "probalityNoDespawn": )" + std::to_string(c.noDespawn) + "}]";
    auto fx = Template("Fx", comps);
    platform::Time::SetTimeScale(c.timeScale);
    GameObject& obj = SimplePool::Spawn(fx);
    ASSERT_NE(obj.GetComponent<AutoDeSpawn>(), nullptr);
    // Seven steps of 0.25 s reach 1.75 s, just short of the delay; the two steps below reach 2.25
    // s, just past it.
    Step(0.25, 7);
    EXPECT_EQ(!obj.activeSelf(), c.despawnedBefore2s);
    Step(0.25, 2);
    EXPECT_EQ(!obj.activeSelf(), c.despawnedAfter2s);
    EXPECT_EQ(Waiting(fx), c.despawnedAfter2s ? 1u : 0u);
    // Five more seconds show that a despawned object is not stored a second time and that a held
    // one stays out.
    Step(0.25, 20);
    EXPECT_EQ(Waiting(fx), c.despawnedAfter2s ? 1u : 0u);
    // The time scale outlives the loop body, so it is put back for the next case and the next
    // test.
    platform::Time::SetTimeScale(1);
  }
}

TEST_F(SimplePoolTest, AnEarlyDespawnCancelsThePendingOne) {
  auto fx = Template("Fx", R"([{"type": "AutoDeSpawn", "timeDelay": 2}])");
  GameObject& obj = SimplePool::Spawn(fx);
  Step(0.5, 3);
  SimplePool::Despawn(obj);  // the owner was quicker
  GameObject& reused = SimplePool::Spawn(fx);
  ASSERT_EQ(&reused, &obj);
  // Now 2.25 s after the first spawn but 0.75 s after the second. A timer left over from the first
  // activation would have fired by now.
  Step(0.25, 3);  // the first activation's 2 s are over: nothing may happen now
  EXPECT_TRUE(reused.activeSelf());
  Step(0.25, 6);  // 2 s after the second activation
  EXPECT_FALSE(reused.activeSelf());
  EXPECT_EQ(Waiting(fx), 1u);
}

// AutoDisable only deactivates the object and does not hand it to the pool. An inactive object
// that is not waiting can still be returned, but that takes the forced despawn.
TEST_F(SimplePoolTest, AutoDisableLeavesTheObjectOutOfThePool) {
  auto fx = Template("Fx", R"([{"type": "AutoDisable", "timeDelay": 1}])");
  GameObject& obj = SimplePool::Spawn(fx);
  Step(0.25, 5);
  EXPECT_FALSE(obj.activeSelf());
  EXPECT_EQ(Waiting(fx), 0u);
  SimplePool::Despawn(obj);  // inactive, unforced: left alone
  EXPECT_EQ(Waiting(fx), 0u);
  SimplePool::Despawn(obj, true);
  EXPECT_EQ(Waiting(fx), 1u);
}

TEST_F(SimplePoolTest, AnimationEventTargets) {
  auto fx = Template("Fx", R"([{"type": "BaseAnimEventTrigger"}])");
  GameObject& obj = SimplePool::Spawn(fx);
  auto* trigger = obj.GetComponent<BaseAnimEventTrigger>();
  ASSERT_NE(trigger, nullptr);
  trigger->EventDespawn();
  EXPECT_FALSE(obj.activeSelf());
  EXPECT_EQ(Waiting(fx), 1u);
  GameObject& again = SimplePool::Spawn(fx);
  again.GetComponent<BaseAnimEventTrigger>()->EventDisable();
  EXPECT_FALSE(again.activeSelf());
  EXPECT_EQ(Waiting(fx), 0u);
}

TEST_F(SimplePoolTest, AuthoredFieldsOfTheWrongKindAreLoadErrors) {
  EXPECT_THROW(Template("Bad", R"([{"type": "AutoDeSpawn", "timeDelay": "two"}])"), platform::LoadError);
  // The same field takes a number on AutoDeSpawn, yet on AutoDisable it makes the load fail.
  EXPECT_THROW(Template("Bad", R"([{"type": "AutoDisable", "probalityNoDespawn": 1}])"), platform::LoadError);
}
