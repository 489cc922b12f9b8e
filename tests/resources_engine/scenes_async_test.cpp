// Asynchronous loads complete in a later frame; scene loads replace the scene but keep the
// objects marked to survive.
#include <gtest/gtest.h>

#include "platform/frame.h"
#include "spy.h"

namespace res_test {
namespace {

using platform::Resources;
using platform::SceneManager;

// A good and a bad request wait side by side, so the test also shows that a failed load finishes
// on time and does not hold up the other.
TEST_F(ResourcesTest, AsyncLoadsCompleteInTheNextFrame) {
  tw.Step();
  auto text = Resources::LoadAsync<platform::TextAsset>("Texts/Hello");
  auto bad = Resources::LoadAsync<platform::Prefab>("Tests/BadField");
  EXPECT_FALSE(text->isDone());
  EXPECT_FALSE(bad->isDone());
  EXPECT_EQ(text->asset, nullptr);

  tw.Step();
  ASSERT_TRUE(text->isDone());
  EXPECT_EQ(text->progress(), 1.f);
  ASSERT_NE(text->asset, nullptr);
  // The operation holds its asset under a general type. The static cast is valid because this
  // request was made for a TextAsset.
  EXPECT_EQ(std::static_pointer_cast<const platform::TextAsset>(text->asset)->text, "hello, crew\n");
  EXPECT_TRUE(text->error.empty());

  ASSERT_TRUE(bad->isDone());
  EXPECT_EQ(bad->asset, nullptr);
  EXPECT_NE(bad->error.find("Tests/BadField.json"), std::string::npos) << bad->error;
  // The failure is logged as one error besides being stored in the operation.
  EXPECT_EQ(tw.Errors().size(), 1u);
}

TEST_F(ResourcesTest, LoadSceneAsyncReplacesTheSceneButKeepsSurvivors) {
  SceneManager::LoadScene("ResFirst");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "ResFirst");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Keeper", "Dropped"}));
  platform::GameObject* keeper = tw.world().Find("Keeper");
  // The id is kept, not the pointer, because the object will be destroyed: looking up a stale id
  // gives null, while the pointer would dangle.
  const platform::ObjectId dropped = tw.world().Find("Dropped")->id();
  keeper->SetDontDestroyOnLoad(true);
  tw.Step();
  // Drops the events of the first load, so the positions compared below belong to the scene
  // change.
  TestSpy::events.clear();

  auto op = SceneManager::LoadSceneAsync("ResSecond");
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Keeper", "Dropped"})) << "nothing happens before the next frame";
  tw.Step();
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(op->error.empty()) << op->error;
  EXPECT_EQ(SceneManager::ActiveSceneName(), "ResSecond");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Keeper", "Fresh", "Other"}));
  EXPECT_EQ(tw.world().Get(dropped), nullptr);
  // The same address shows that the survivor was kept, not made anew.
  EXPECT_EQ(tw.world().Find("Keeper"), keeper);

  // The old scene is torn down (children first) before the new one is created.
  ASSERT_GE(At("dropped:destroyed"), 0);
  EXPECT_LT(At("dropped-child:destroyed"), At("dropped:destroyed"));
  EXPECT_LT(At("dropped:destroyed"), At("fresh:create"));
  EXPECT_EQ(At("keeper:deactivate"), -1);
  EXPECT_EQ(At("keeper:destroyed"), -1);

  // References across the scene's top-level objects.
  auto* fresh = tw.world().Find("Fresh")->GetComponent<TestSpy>();
  auto* other = tw.world().Find("Other")->GetComponent<TestSpy>();
  // The two refer to each other, so whichever is created first points to an object that does not
  // exist yet.
  EXPECT_EQ(fresh->peer.get(), other);
  EXPECT_EQ(other->peer.get(), fresh);
  EXPECT_TRUE(tw.Errors().empty());

  // Loading at once tears the old scene down inside the call when no frame is running.
  const platform::ObjectId freshId = tw.world().Find("Fresh")->id();
  SceneManager::LoadScene("ResFirst");
  EXPECT_EQ(tw.world().Get(freshId), nullptr);
  // The survivor and the Keeper of the newly loaded scene stand side by side: a load does not
  // merge objects of the same name.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Keeper", "Keeper", "Dropped"}));
}

TEST_F(ResourcesTest, ABadSceneLeavesTheCurrentSceneInPlace) {
  SceneManager::LoadScene("ResSecond");
  const struct {
    std::string scene, mention;
  } cases[] = {
      {"ResBroken", "Scenes/ResBroken.json: object \"ResBroken/A\": unknown component type \"NoSuchType\""},
      {"ResBadRoot", "Scenes/ResBadRoot.json: a scene's root object carries only"},
      {"ResMissing", "no scene \"ResMissing\""},
      {"../Scenes/ResSecond", "no scene"},
  };
  for (const auto& c : cases) {
    // The inner catch checks the message and throws again, so that EXPECT_THROW can check the
    // type.
    EXPECT_THROW(
        try { SceneManager::LoadScene(c.scene); } catch (const platform::LoadError& e) {
          EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
          throw;
        },
        platform::LoadError);
    // The same fault, loaded asynchronously, arrives in the operation's error instead of as an
    // exception.
    auto op = SceneManager::LoadSceneAsync(c.scene);
    tw.Step();
    ASSERT_TRUE(op->isDone());
    EXPECT_NE(op->error.find(c.mention), std::string::npos) << op->error;
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Fresh", "Other"})) << c.scene;
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ResSecond");
  }
  // One line comes from the direct load and one from the asynchronous. The path would lead back to
  // an existing scene, yet its ".." is enough for a refusal.
  EXPECT_EQ(tw.CountLines("refused path \"Scenes/../Scenes/ResSecond\""), 2);
}

}  // namespace
}  // namespace res_test
