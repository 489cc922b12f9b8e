// Skeleton runtime: poses over time, track control, events, load errors and the shipped cast.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/skeleton.h"

using namespace platform;

namespace {

// Stands in for the sheet loader that SkeletonData::Parse calls with the "atlas" path. It knows
// one path and returns null for others, which the load test uses to provoke the missing sheet
// error.
std::shared_ptr<const SpriteSheet> FakeSheet(std::string_view path) {
  if (path != "Test/parts") return nullptr;
  auto sheet = std::make_shared<SpriteSheet>();
  sheet->path = std::string(path);
  sheet->texture = std::make_shared<Texture2D>(16, 16, Color::White());
  for (const char* name : {"box", "dot"}) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = sheet->texture;
    s->w = s->h = 8;
    sheet->sprites.push_back(s);
  }
  return sheet;
}

// A parent bone turning about a child one unit to its right; a slot that swaps sprites and
// fades; a draw order change; two events.
const char* kDoc = R"({
  "skeleton": {"name": "t", "atlas": "Test/parts"},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "rotation": 10},
            {"name": "hand", "parent": "arm", "x": 1}],
  "slots": [{"name": "a", "bone": "arm", "attachment": "box"}, {"name": "b", "bone": "hand", "attachment": "dot"}],
  "skins": {"default": {"a": {"box": {}, "dot": {}}, "b": {"dot": {}}}},
  "events": {"tick": {"int": 7}},
  "animations": {
    "Move": {
      "bones": {"arm": {"rotate": [
        {"time": 0, "value": 0}, {"time": 1, "value": 90, "curve": "stepped"},
        {"time": 2, "value": 0, "curve": [0.3333333, 0.3333333, 0.6666667, 0.6666667]},
        {"time": 3, "value": 90}]},
        "hand": {"translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.42, 0, 0.58, 1]}, {"time": 1, "x": 2, "y": 0}],
                 "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 2, "x": 3, "y": 0.5}]}},
      "slots": {"a": {"attachment": [{"time": 0, "name": "box"}, {"time": 1.5, "name": "dot"}, {"time": 2.5, "name": null}],
                      "color": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 2, "color": "#FFFFFF00"}]}},
      "drawOrder": [{"time": 2, "order": ["b", "a"]}],
      "events": [{"time": 0, "name": "tick"}, {"time": 1, "name": "tick", "int": 8}]
    }
  }
})";

SkeletonDataPtr Data() { return SkeletonData::Parse(kDoc, "test.json", FakeSheet); }

struct PoseCase {
  float time;
  float armRotation;  // absolute degrees, setup 10 included
  float handX;        // hand's local x (setup 1 + translate)
  // 0 is box, 1 is dot and -1 is an empty slot, as after the null key at 2.5 s.
  int slotAAttachment;
  float slotAAlpha;
  int frontSlot;
};

TEST(SkeletonPose, TableOfTimes) {
  auto data = Data();
  Skeleton sk(data);
  const Animation& move = *data->FindAnimation("Move");
  // The document gives no duration; it comes from the latest key, the arm's at 3 s.
  ASSERT_FLOAT_EQ(move.duration, 3.f);
  // At 0.5 s the arm is at 10 + 90 / 2 = 55, the hand at 1 + 2 / 2 = 2 because its curve is
  // symmetric, and the alpha at 1 - 0.5 / 2 = 0.75. At 2.25 s the arm is a quarter through its
  // last segment: 10 + 22.5 = 32.5.
  const PoseCase cases[] = {
      {0.0f, 10, 1, 0, 1, 1},     {0.5f, 55, 2, 0, 0.75f, 1},  // linear half way; eased translate at its midpoint
      {1.0f, 100, 3, 0, 0.5f, 1}, {1.5f, 100, 3, 1, 0.25f, 1},  // stepped key holds its value
      {2.25f, 32.5f, 3, 1, 0, 0}, {2.75f, 77.5f, 3, -1, 0, 0},  // Bezier with linear controls is linear
      {9.0f, 100, 3, -1, 0, 0}};                                // after the last key the last value holds
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    sk.SetToSetupPose();
    sk.Apply(move, c.time);
    sk.UpdateWorldTransforms();
    // Bones and slots keep their document order: bone 1 is arm, bone 2 is hand, slot 0 is a.
    EXPECT_NEAR(sk.bones()[1].rotation, c.armRotation, 1e-3);
    EXPECT_NEAR(sk.bones()[2].position.x, c.handX, 1e-4);
    EXPECT_EQ(sk.slots()[0].attachment, c.slotAAttachment);
    EXPECT_NEAR(sk.slots()[0].color.a, c.slotAAlpha, 1e-4);
    EXPECT_EQ(sk.drawOrder().back(), c.frontSlot);
  }
  // The eased curve is slow near its ends: a quarter of the time moves less than a quarter.
  sk.SetToSetupPose();
  sk.Apply(move, 0.25f);
  // At an even pace the hand would have moved 0.5 of its 2 units by now; the limit is 0.3. The
  // local position is ready after Apply, so no world update is needed.
  EXPECT_LT(sk.bones()[2].position.x - 1, 0.5f * 0.6f);
  EXPECT_GT(sk.bones()[2].position.x - 1, 0.f);
  // World transform: the hand sits at its local x, turned with the arm.
  sk.SetToSetupPose();
  sk.Apply(move, 1.0f);
  sk.UpdateWorldTransforms();
  // The hand's origin lies 3 units out along an arm turned by 100 degrees, at about (-0.52, 2.95).
  // The hand's own scale does not move its origin, and world is read only after
  // UpdateWorldTransforms.
  const Vec2 hand = sk.bones()[2].world.Apply({0, 0});
  EXPECT_NEAR(hand.x, 3 * std::cos(100 * 3.14159265f / 180), 1e-4);
  EXPECT_NEAR(hand.y, 3 * std::sin(100 * 3.14159265f / 180), 1e-4);
}

// One state and skeleton serve all rows, so SetAnimation must also restart the track at zero. With
// a length of 3, a looping 3.5 wraps to 0.5 and gives 55, while a one-shot stays on the last key
// at 100; a looping 6.0 lands on the start and gives 10.
TEST(SkeletonState, LoopingWrapsAndOneShotHolds) {
  auto data = Data();
  Skeleton sk(data);
  AnimationState state(data);
  const struct {
    bool loop;
    float advance;
    float rotation;
  } cases[] = {{true, 3.5f, 55}, {false, 3.5f, 100}, {true, 6.0f, 10}, {false, 0.5f, 55}};
  for (const auto& c : cases) {
    state.SetAnimation(0, "Move", c.loop);
    state.Update(c.advance);
    state.Apply(sk);
    EXPECT_NEAR(sk.bones()[1].rotation, c.rotation, 1e-3) << c.loop << " " << c.advance;
  }
}

TEST(SkeletonState, TrackTimeClearAndTimeScale) {
  auto data = Data();
  Skeleton sk(data);
  AnimationState state(data);
  TrackEntry& e = state.SetAnimation(0, "Move", true);
  e.trackTime = 0.5f;
  state.Apply(sk);
  EXPECT_NEAR(sk.bones()[1].rotation, 55, 1e-3);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.5f);

  state.timeScale = 0;
  state.Update(10);
  state.Apply(sk);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.5f);
  EXPECT_NEAR(sk.bones()[1].rotation, 55, 1e-3);

  state.timeScale = 2;
  state.Update(0.25f);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 1.0f);

  state.ClearTracks();
  EXPECT_EQ(state.GetCurrent(0), nullptr);
  // With no track left, Apply itself puts the skeleton back to the setup pose; the arm would
  // otherwise stay at the 55 of the last Apply.
  state.Apply(sk);
  EXPECT_FLOAT_EQ(sk.bones()[1].rotation, 10);
  EXPECT_EQ(sk.slots()[0].attachment, 0);
  EXPECT_THROW(state.SetAnimation(0, "Nope", true), std::out_of_range);
}

// Events come out of Update alone, so no Skeleton is needed here.
TEST(SkeletonState, EventsFireOncePerPassIncludingTheWrap) {
  auto data = Data();
  AnimationState state(data);
  std::vector<int> fired;
  state.onEvent = [&](const TrackEntry&, const SkeletonEvent& e) { fired.push_back(e.intValue); };
  state.SetAnimation(0, "Move", true);
  state.Update(0.5f);  // the key at the start fires on the first step
  state.Update(3.0f);  // 0.5 → 3.5 passes 1 and the wrap at 3
  // The 7 is the default from the document's events table, the 8 is the second key's own int. The
  // wrap passes the key at 0 again, hence the closing 7.
  EXPECT_EQ(fired, (std::vector<int>{7, 8, 7}));
  fired.clear();
  // The step from 0.9 to 1.1 then crosses the key at 1 and no other.
  state.GetCurrent(0)->trackTime = 0.9f;  // a seek fires nothing
  state.Update(0.2f);
  EXPECT_EQ(fired, (std::vector<int>{8}));
}

TEST(SkeletonLoad, DataErrorsNameFileAndElement) {
  // Changes the first match in a copy of kDoc, so each case carries a single fault. If kDoc is
  // reworded, the check names the text that is gone before std::string::replace throws on npos.
  auto replace = [](std::string from, std::string to) {
    std::string doc = kDoc;
    const auto at = doc.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return doc.replace(at, from.size(), to);
  };
  // Two faults are less plain than the rest: a curve's time handle of 1.5 lies outside 0 to 1, and
  // the key moved to 0.5 s follows one at 2 s.
  const struct {
    std::string doc;
    std::string mentions;
  } cases[] = {
      {replace(R"("parent": "arm", "x": 1)", R"("parent": "leg", "x": 1)"), "bone \"hand\": unknown parent bone \"leg\""},
      {replace(R"("curve": "stepped")", R"("curve": "wobbly")"), "unknown curve \"wobbly\""},
      {replace(R"("curve": [0.42, 0, 0.58, 1])", R"("curve": [1.5, 0, 0.58, 1])"), "animation \"Move\" bone \"hand\" translate"},
      {replace(R"("b": {"dot": {}})", R"("b": {"dot": {"sprite": "hat"}})"), "missing image \"hat\""},
      {replace(R"({"time": 3, "value": 90})", R"({"time": 0.5, "value": 90})"), "keys out of time order"},
      {replace(R"("order": ["b", "a"])", R"("order": ["b", "b"])"), "listed twice"},
      {replace(R"("hand": {"translate")", R"("foot": {"translate")"), "bone \"foot\""},
      {replace(R"("atlas": "Test/parts")", R"("atlas": "Test/none")"), "sprite sheet \"Test/none\" not found"},
  };
  for (const auto& c : cases) {
    try {
      SkeletonData::Parse(c.doc, "bad.json", FakeSheet);
      ADD_FAILURE() << "no error for " << c.mentions;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(Animator, PlaysStatesAdvancesToNextAndTints) {
  Engine engine;
  GameObject& guy = engine.world().CreateObject("Guy");
  GameObject& arm = engine.world().CreateObject("Arm", &guy.transform());
  GameObject& hand = engine.world().CreateObject("Hand", &arm.transform());
  auto& sprite = hand.AddComponent<SpriteRenderer>();
  auto& anim = guy.AddComponent<Animator>();
  // Curve paths start below the Animator's own object, so "Arm/Hand" is Guy's grandchild. Remove
  // does not loop and hands over to Idle_1 through "next".
  anim.SetController(AnimatorController::Parse(R"({"defaultState": "Idle_1", "states": {
      "Idle_1": {"length": 2, "curves": [{"path": "Arm", "property": "rotationZ",
                 "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 30}, {"time": 2, "value": 0}]}]},
      "Remove": {"length": 0.5, "loop": false, "next": "Idle_1", "curves": [
                 {"path": "Arm/Hand", "property": "scale.y", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]}]}}})",
                                               "guy.json"));
  anim.Play("Idle_1");
  anim.Advance(0.5f);
  EXPECT_NEAR(arm.transform().localEulerAngles.z, 15, 1e-4);
  anim.Advance(2.0f);  // loops: 2.5 → 0.5
  EXPECT_NEAR(arm.transform().localEulerAngles.z, 15, 1e-4);
  anim.Play("Remove");
  // Play poses the first key at once; no Advance has run in this state yet.
  EXPECT_FLOAT_EQ(hand.transform().localScale.y, 0);
  anim.Advance(0.25f);
  EXPECT_FLOAT_EQ(hand.transform().localScale.y, 0.5f);
  // 0.25 + 0.5 = 0.75 overshoots the 0.5 s state, and the 0.25 s left over must be spent in Idle_1
  // rather than lost.
  anim.Advance(0.5f);  // ends, then 0.25 s into Idle_1
  ASSERT_NE(anim.currentState(), nullptr);
  EXPECT_EQ(anim.currentState()->name, "Idle_1");
  EXPECT_NEAR(anim.stateTime(), 0.25f, 1e-5);
  anim.SetTint({0.5f, 0.5f, 0.5f, 1});
  EXPECT_FLOAT_EQ(sprite.color.r, 0.5f);
  EXPECT_THROW(anim.Play("Dance"), std::out_of_range);
  EXPECT_THROW(AnimatorController::Parse(R"({"states": {"A": {"next": "B"}}})", "x.json"), LoadError);
}

// The shipped cast: every skeleton loads, its "Play" lasts exactly its clips and starts where
// it ends; every character has the animations the game plays.
TEST(ShippedSkeletons, PlayCoversTheClipsAndLoopsSeamlessly) {
  const std::filesystem::path root = LC_ASSET_ROOT;
  Resources::SetRoot(root);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root / "Characters")) {
    // The folder also holds the characters' .json files, which are read below.
    if (!entry.is_directory()) continue;
    const std::string id = entry.path().filename().string();
    SCOPED_TRACE(id);
    auto data = Resources::Load<SkeletonData>("Characters/" + id + "/skeleton");
    ASSERT_TRUE(data);
    for (const char* name : {"Play", "Remove", "Idle_1", "Idle_2", "Idle_3"}) EXPECT_TRUE(data->FindAnimation(name)) << name;
    std::ifstream t(root / "Characters" / (id + ".json"));
    std::stringstream ss;
    ss << t.rdbuf();
    const std::string tmpl = ss.str();
    double clipSeconds = 0;
    for (int c = 0; c < 4; c++) {
      for (const auto& mode : std::filesystem::directory_iterator(root / "Beats")) {
        const std::string clip = "Beats/" + mode.path().filename().string() + "/" + id + "_" + std::to_string(c);
        // A mode may lack a given clip, so only files that are present count. LoadAudioClip takes
        // the path without its extension.
        if (std::filesystem::exists(root / (clip + ".ogg")) || std::filesystem::exists(root / (clip + ".wav"))) {
          clipSeconds += LoadAudioClip(clip)->lengthSeconds();
          // substr(6) cuts off "Beats/" and leaves the mode folder and the clip name, which the
          // character's .json must mention.
          EXPECT_NE(tmpl.find(clip.substr(6)), std::string::npos);
        }
      }
    }
    const Animation& play = *data->FindAnimation("Play");
    EXPECT_NEAR(play.duration, clipSeconds, 1e-3);
    // Two skeletons on the same data hold the first and the last pose side by side; a difference
    // would show as a jump at each loop.
    Skeleton a(data), b(data);
    a.Apply(play, 0);
    b.Apply(play, play.duration);
    a.UpdateWorldTransforms();
    b.UpdateWorldTransforms();
    for (size_t i = 0; i < a.bones().size(); i++) {
      EXPECT_NEAR(a.bones()[i].world.tx, b.bones()[i].world.tx, 1e-4);
      EXPECT_NEAR(a.bones()[i].world.ty, b.bones()[i].world.ty, 1e-4);
      EXPECT_NEAR(a.bones()[i].world.a, b.bones()[i].world.a, 1e-4);
    }
    count++;
  }
  // Without the count an empty folder would pass with nothing checked. Adding or removing a
  // character folder means changing this number.
  EXPECT_EQ(count, 50);
  auto guy = Resources::Load<AnimatorController>("DefaultGuy/animator");
  ASSERT_TRUE(guy);
  for (const char* s : {"Idle_1", "Idle_2", "Idle_3", "Remove"}) EXPECT_TRUE(guy->Find(s)) << s;
}

}  // namespace
