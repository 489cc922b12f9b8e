// The stage takes the background of the mode being played.
#include "StageFixture.h"

#include "gameplay/StageBackground.h"
#include "platform/render2d.h"

class StageBackgroundTest : public StageFixture, public ::testing::WithParamInterface<ModePlay> {};

TEST_P(StageBackgroundTest, TheStageShowsTheModesBackground) {
  StartStage(GetParam());
  auto* bg = platform::World::Current().Get(Gameplay()->goBackground);
  ASSERT_NE(bg, nullptr);
  ASSERT_TRUE(bg->activeInHierarchy());
  // The file number is the mode's underlying enum value plus one, so renumbering ModePlay changes
  // the sprite expected here.
  const auto expected = platform::LoadSprite("Sprites/bg_mode" + std::to_string(static_cast<int>(GetParam()) + 1));
  // Without this check a file that fails to load would let a renderer with no sprite pass, both
  // sides being null.
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(bg->GetComponent<platform::SpriteRenderer>()->sprite, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, StageBackgroundTest, ::testing::Values(ModePlay::Mode1, ModePlay::Mode3, ModePlay::Mode5));
