// The shipped content: tables read with the game's reader, every path they and the templates
// name exists, every template has the parts its screen looks up by name, every clip is exactly
// its loop long and seamless, and a mode's full stage stays under -1 dBFS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "data/CSVSerializer.h"
#include "data/ContentNotification.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "core/ComponentTypes.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "platform/ui.h"
#include "support/test_world.h"
#include "clips.h"
#include "util/TransformExtension.h"

namespace fs = std::filesystem;

namespace {

using content_test::CharacterConfig;
using content_test::kRoot;
using content_test::ReadClip;
using content_test::ReadConfig;
using content_test::ReadFile;
using content_test::Wav;

// A jump at a join far larger than the steps around it is a click.
float JoinJump(const Wav& a, const Wav& b, int ch, float& localStep) {
  // Both clips must hold at least 48 frames, because the loop reaches back to frame n - 48 of `a`
  // and up to frame 47 of `b`; the unsigned index would wrap on a shorter clip.
  const size_t n = a.frames();
  localStep = 0;
  for (size_t i = 2; i < 48; i++) {  // the steps touching the join itself are not "around" it
    localStep = std::max(localStep, std::fabs(a.samples[(n - i) * 2 + ch] - a.samples[(n - i - 1) * 2 + ch]));
    localStep = std::max(localStep, std::fabs(b.samples[i * 2 + ch] - b.samples[(i - 1) * 2 + ch]));
  }
  // The return value is the step from the last frame of `a` to the first of `b`; the largest
  // ordinary step on either side goes out through `localStep`, so a caller can judge one against
  // the other.
  return std::fabs(b.samples[ch] - a.samples[(n - 1) * 2 + ch]);
}

TEST(Content, TablesPathsClipsAndStageLevels) {
  // The root is set before any loader runs, since sprites and clips are asked for by logical path;
  // the tables go through ReadFile with a full path.
  platform::Resources::SetRoot(kRoot);
  const auto beats = CSVSerializer::Deserialize<DataBeat>(ReadFile(kRoot / "dataBeats.csv"), "dataBeats");
  const auto modes = CSVSerializer::Deserialize<DataMode>(ReadFile(kRoot / "dataMode.csv"), "dataMode");
  const auto notes = CSVSerializer::Deserialize<ContentNotification>(ReadFile(kRoot / "dataNotification.csv"), "dataNotification");
  // These sizes are asserted rather than expected because `notes[0]` is indexed right after.
  ASSERT_EQ(modes.size(), 5u);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].type, NotificationType::NotiDaily1);

  // The map holds pointers into `beats`, which is const and outlives it, so they stay valid for
  // the whole test.
  std::map<ModePlay, std::vector<const DataBeat*>> byMode;
  for (const auto& b : beats) byMode[b.modeType].push_back(&b);
  for (const auto& m : modes) {
    SCOPED_TRACE(static_cast<int>(m.mode));
    // A loop has to be a whole number of frames: 7.5 s gives 360000. The casts to size_t below
    // would otherwise drop a fraction and every length and loop position would rest on a rounded
    // value.
    const double loopFrames = m.timeLoop * 48000.0;
    ASSERT_EQ(loopFrames, std::floor(loopFrames));
    const auto& cast = byMode[m.mode];
    EXPECT_GE(cast.size(), 10u);
    int locked = 0, cycle2 = 0, twoClips = 0;
    std::vector<std::vector<float>> envelopes;  // per beat: largest magnitude at each loop position
    for (const DataBeat* b : cast) {
      SCOPED_TRACE(b->id);
      locked += b->isLockByAds;
      EXPECT_TRUE(platform::LoadSprite(b->iconOnPath)) << b->iconOnPath;
      const fs::path tmplFile = kRoot / (b->prefabPath + ".json");
      ASSERT_TRUE(fs::exists(tmplFile));
      const CharacterConfig cfg = ReadConfig(ReadFile(tmplFile));
      // ReadConfig leaves the cycle at 0 and the list empty when it does not find the fields, so
      // these two lines also catch a template whose text it could not read. An empty list would
      // pass the clip checks below without testing anything.
      ASSERT_GE(cfg.cycle, 1);
      ASSERT_FALSE(cfg.clips.empty());
      cycle2 += cfg.cycle == 2;
      twoClips += cfg.clips.size() == 2;
      std::vector<Wav> clips;
      for (const auto& c : cfg.clips) {
        clips.push_back(ReadClip(c));
        // Each clip spans `cycle` whole loops, not one: with a loop of 384000 frames and a cycle
        // of 2, every clip of the beat must have 768000 frames.
        EXPECT_EQ(clips.back().frames(), static_cast<size_t>(loopFrames) * cfg.cycle) << c;
      }
      // HasFailure counts every failure of this test so far, including the non-fatal ones.
      // Stopping here keeps JoinJump and the envelope from working on a clip that failed to load,
      // which ReadClip returns empty, or has the wrong length.
      if (::testing::Test::HasFailure()) return;
      // Clips play in list order and wrap, so with two clips the joins are 0 to 1 and 1 to 0, and
      // a single clip is joined to itself.
      for (size_t k = 0; k < clips.size(); k++)
        for (int ch = 0; ch < 2; ch++) {
          float local = 0;
          const float jump = JoinJump(clips[k], clips[(k + 1) % clips.size()], ch, local);
          // The allowance scales with the signal around the join: a local step of 0.01 permits a
          // jump of 0.032. The constant keeps near-silent joins, where the local step is almost 0,
          // from failing on tiny differences.
          EXPECT_LE(jump, 3 * local + 0.002f) << "clip " << k << " channel " << ch;
        }
      std::vector<float> env(static_cast<size_t>(loopFrames) * 2);
      for (const auto& w : clips)
        for (size_t i = 0; i < w.samples.size(); i++) {
          // Folds a sample of any pass onto one loop while keeping its channel. With a loop of 4
          // frames, sample 11 is frame 5 on channel 1; frame 5 folds to frame 1, so it lands at
          // position 3.
          const size_t pos = ((i / 2) % static_cast<size_t>(loopFrames)) * 2 + i % 2;
          env[pos] = std::max(env[pos], std::fabs(w.samples[i]));
        }
      envelopes.push_back(std::move(env));
    }
    EXPECT_GE(locked, 2);
    EXPECT_GE(cycle2, 2);
    EXPECT_GE(twoClips, 2);
    // Any subset of the cast in any alignment of passes sums below this bound.
    float peak = 0;
    // All envelopes of a mode have the same length, one stereo loop, so they can be added position
    // by position. Two beats reaching 0.3 and 0.4 at the same position count as 0.7, whatever
    // their signs or passes.
    for (size_t i = 0; i < envelopes.front().size(); i++) {
      float sum = 0;
      for (const auto& e : envelopes) sum += e[i];
      peak = std::max(peak, sum);
    }
    // Full scale is 1.0, so the limit of -1 dB means a summed peak below about 0.891.
    EXPECT_LT(20 * std::log10(peak), -1.0);
  }

  const Wav music = ReadClip("Music/bgmusic");
  EXPECT_GE(music.frames(), 16u * 48000);
  EXPECT_LE(music.frames(), 30u * 48000);
  float local = 0;
  // The music is one clip that loops, so its end is joined to its own start; only channel 0 is
  // measured here.
  const float wrap = JoinJump(music, music, 0, local);
  EXPECT_LE(wrap, 3 * local + 0.002f);
  EXPECT_GT(ReadClip("Sounds/button_click").frames(), 0u);
  for (const char* p : {"DefaultGuy/1.json", "DefaultGuy/animator.json", "Characters/CharacterMaterial.mat.json",
                        "Sprites/ui.json", "Sprites/modes.json"})
    EXPECT_TRUE(fs::exists(kRoot / p)) << p;
  for (int i = 1; i <= 5; i++) {
    EXPECT_TRUE(platform::LoadSprite("Sprites/ui,mode_" + std::to_string(i)));
    EXPECT_TRUE(platform::LoadSprite("Sprites/bg_mode" + std::to_string(i)));
  }
}

// A part a screen finds by name: FindTransformRecursive below `under` (the template's root
// when empty), or Transform::Find when `direct`; `children` are looked up with Find on it.
struct Part {
  // Names the ancestor to search from, itself found anywhere below the root. It narrows the
  // search: `bt_closemenu` has to lie below `menuOption`, not just somewhere in the template.
  std::string under;
  std::string name;
  bool direct = false;
  bool button = false;  // the screen adds a click listener to it
  std::vector<std::string> children = {};
  // A count of 0 or more also requires a Button on each of those children, as with the 5 of
  // `containMode`.
  int childCount = -1;  // the screen indexes its children; -1: any
  // Only the object's own flag is tested, because every copy sits below an inactive holder and so
  // nothing in it is active in the hierarchy.
  bool active = false;  // must be active as authored (found with World::Find)
};

// An empty `parts` list is meaningful: the template must still load and instantiate without
// logging an error.
struct TemplateCase {
  std::string path;
  std::vector<Part> parts;
};

// Entries are filled by position, in the order of Part's fields: under, name, direct, button,
// children, childCount, active. Reordering those fields changes what rows such as `{}, -1, true`
// mean.
const std::vector<TemplateCase> kTemplates = {
    {"UI/UIHome", {{"", "containMode", false, false, {}, 5}, {"", "bt_setting", false, true}}},
    {"UI/UIGameplay",
     {{"", "beatDraging"},
      {"", "ContentBeat"},
      {"", "menuOption"},
      {"menuOption", "bt_closemenu", false, true},
      {"menuOption", "bt_pausecurrent", false, true, {"on"}},
      {"menuOption", "bt_pauseother", false, true, {"on"}},
      {"", "bt_setting", false, true},
      {"", "bt_home", false, true},
      {"", "bt_tutorial", false, true},
      {"", "bt_restart", false, true}}},
    {"UI/bt_beat", {{"", "icon", true}, {"", "off"}, {"", "ads"}}},
    {"UI/PopupSetting",
     {{"", "bt_sound", false, true, {"on", "off"}},
      {"", "bt_music", false, true, {"on", "off"}},
      {"", "bt_close", false, true},
      {"", "bt_home", false, true}}},
    {"UI/PopupTutorial", {{"", "bt_close", false, true}}},
    {"UI/PopupText", {{"", "txt_content"}}},
    {"Gameplay/SlotBeatPrefab", {}},
    {"Scenes/Home",
     {{"", "CanvasHome", true, false, {}, -1, true},
      {"", "CanvasPopupHome", true, false, {}, -1, true},
      {"", "CanvasGameplay", true, false, {}, -1, true},
      {"", "CanvasPopupGameplay", true, false, {}, -1, true},
      {"", "CanvasPopupGeneral", true, false, {}, -1, true},
      {"", "CanvasLoading", true, false, {}, -1, true},
      {"CanvasLoading", "firstLoading"},
      {"CanvasLoading", "overlayAll"},
      {"CanvasLoading", "loadingOvelay"},
      {"GameplayMgr", "containSlots"},
      {"GameplayMgr", "containBeats"},
      {"GameplayMgr", "bg"}}},
};

struct ContentWorld : ::testing::Test {
  // Component types are registered before any prefab is loaded, so that templates can name engine,
  // render and game components alike.
  void SetUp() override {
    platform::Resources::SetRoot(kRoot);
    platform::RegisterEngineComponents();
    platform::RegisterRenderComponents();
    RegisterGameComponents();
  }
  lc_test::TestWorld tw;
};

// Copies go below an inactive holder, so no screen hook runs: only the authored tree is judged.
TEST_F(ContentWorld, TemplatesHaveThePartsTheirScreensLookUp) {
  using VantorFramework::TransformExtension;
  auto& holder = tw.Create("holder");
  // Must come before the first Instantiate, or the copies would start out in an active hierarchy.
  holder.SetActive(false);
  for (const auto& c : kTemplates) {
    SCOPED_TRACE(c.path);
    const auto prefab = platform::Resources::LoadPrefab(c.path);
    ASSERT_TRUE(prefab);
    platform::Transform& root = platform::Instantiate(*prefab, &holder.transform()).transform();
    for (const auto& p : c.parts) {
      SCOPED_TRACE(p.under + "/" + p.name);
      const platform::Transform* under = &root;
      // Every missing ancestor or part is fatal, since the pointer is dereferenced by the next
      // lookup; the traces name the template and part at which the test stopped.
      if (!p.under.empty()) under = TransformExtension::FindTransformRecursive(root, p.under);
      ASSERT_TRUE(under);
      // The part is looked up by the same kind of search its screen uses, so one that sits at a
      // depth only the recursive search reaches does not pass as a direct one.
      const platform::Transform* t = p.direct ? under->Find(p.name) : TransformExtension::FindTransformRecursive(*under, p.name);
      ASSERT_TRUE(t);
      if (p.button) {
        EXPECT_TRUE(t->gameObject().GetComponent<platform::Button>());
      }
      for (const auto& child : p.children) EXPECT_TRUE(t->Find(child)) << child;
      if (p.childCount >= 0) {
        EXPECT_EQ(t->childCount(), p.childCount);
        for (int i = 0; i < t->childCount(); i++) EXPECT_TRUE(t->GetChild(i)->gameObject().GetComponent<platform::Button>()) << i;
      }
      if (p.active) {
        EXPECT_TRUE(t->gameObject().activeSelf());
      }
    }
  }
  // The stage builds one slot per anchor of each row of "containSlots".
  const auto home = platform::Resources::LoadPrefab("Scenes/Home");
  ASSERT_TRUE(home);
  platform::Transform& stage = platform::Instantiate(*home, &holder.transform()).transform();
  const platform::Transform* slots = TransformExtension::FindTransformRecursive(stage, "containSlots");
  ASSERT_TRUE(slots);
  int anchors = 0;
  // Anchors are the grandchildren of `containSlots`: rows of 3 and 4 children add up to 7, the
  // least accepted.
  for (int i = 0; i < slots->childCount(); i++) anchors += slots->GetChild(i)->childCount();
  EXPECT_GE(anchors, 7);
  // `front()` is safe on an empty list here because the streamed message is evaluated only when
  // the expectation fails.
  EXPECT_TRUE(tw.Errors().empty()) << tw.Errors().front();
}

// Every resource path a template names (found in its text by field name) loads with the loader
// of its kind; so do the registry's resources and the paths of the tables.
TEST_F(ContentWorld, EveryNamedPathLoads) {
  std::vector<std::string> templates = {"UI/UIHome", "UI/UIGameplay", "UI/bt_beat", "UI/PopupSetting", "UI/PopupTutorial",
                                        "UI/PopupText", "Scenes/Home", "Scenes/Loading", "Gameplay/SlotBeatPrefab",
                                        "DefaultGuy/1",
                                        // the registries' resources
                                        "Other/BaseCube", "Gameplay/PointStart", "Gameplay/PointEnd", "Gameplay/DotLine",
                                        "glass"};
  const auto beats = CSVSerializer::Deserialize<DataBeat>(ReadFile(kRoot / "dataBeats.csv"), "dataBeats");
  // Character templates come from the table, so a new row is covered without touching the list
  // above.
  for (const auto& b : beats) {
    templates.push_back(b.prefabPath);
    EXPECT_TRUE(platform::LoadSprite(b.iconOnPath)) << b.iconOnPath;
  }
  EXPECT_TRUE(platform::Resources::Load<platform::Material>("Grayscale"));

  using Check = std::function<bool(const std::string&)>;
  // Keys are the field names as they appear in the template text. A field that is not listed here
  // is skipped by the scan, so a new kind of resource needs an entry to be checked.
  const std::map<std::string, Check> kinds = {
      {"sprite", [](const std::string& v) { return platform::LoadSprite(v) != nullptr; }},
      {"button", [](const std::string& v) { return platform::LoadSprite(v) != nullptr; }},
      {"background", [](const std::string& v) { return platform::LoadSprite(v) != nullptr; }},
      {"clip", [](const std::string& v) { return platform::LoadAudioClip(v) != nullptr; }},
      {"skeleton", [](const std::string& v) { return platform::Resources::Load<platform::SkeletonData>(v) != nullptr; }},
      {"material", [](const std::string& v) { return platform::Resources::Load<platform::Material>(v) != nullptr; }},
      {"controller",
       [](const std::string& v) { return platform::Resources::Load<platform::AnimatorController>(v) != nullptr; }},
      {"output",
       [](const std::string& v) {
         // The value has the form mixer/group: "A/B" loads mixer "A" and looks for group "B" in
         // it. Without a slash the whole value is taken as the mixer name, and the npos test then
         // rejects it before FindGroup is reached.
         const auto slash = v.find('/');
         const auto mixer = platform::Resources::Load<platform::AudioMixer>(v.substr(0, slash));
         return mixer && slash != std::string::npos && mixer->FindGroup(v.substr(slash + 1));
       }},
  };
  // Matches only fields whose value is a string, with the name in group 1 and the value in group
  // 2. The `re` delimiter is needed because the pattern itself contains a parenthesis followed by
  // a quote, which would end a plain raw string.
  const std::regex field(R"re("(\w+)"\s*:\s*"([^"]*)")re");
  // The clip list is an array, which `field` cannot match, so its body is captured up to the first
  // closing bracket and split by `item`.
  const std::regex list(R"re("frequenceSounds"\s*:\s*\[([^\]]*)\])re");
  const std::regex item(R"re("([^"]*)")re");
  std::map<std::string, int> checked;
  auto scan = [&](const std::string& file, const std::string& text) {
    for (auto m = std::sregex_iterator(text.begin(), text.end(), field); m != std::sregex_iterator(); ++m) {
      const auto kind = kinds.find((*m)[1].str());
      if (kind == kinds.end()) continue;
      EXPECT_TRUE(kind->second((*m)[2].str())) << file << ": " << (*m)[1] << " \"" << (*m)[2] << "\"";
      // Counts every path tried, whether or not it loaded, so the totals at the end measure what
      // the scan found.
      checked[kind->first]++;
    }
    for (auto m = std::sregex_iterator(text.begin(), text.end(), list); m != std::sregex_iterator(); ++m) {
      // Needs a named copy: the inner iterator keeps pointing into this string, and a temporary
      // would be gone after the loop's first statement.
      const std::string clips = (*m)[1].str();
      for (auto c = std::sregex_iterator(clips.begin(), clips.end(), item); c != std::sregex_iterator(); ++c) {
        EXPECT_TRUE(platform::LoadAudioClip((*c)[1].str())) << file << ": frequenceSounds \"" << (*c)[1] << "\"";
        checked["frequenceSounds"]++;
      }
    }
  };
  for (const auto& t : templates) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(platform::Resources::LoadPrefab(t));
    // A missing file reads as empty text and yields no matches, so it is LoadPrefab above that
    // reports it.
    scan(t, ReadFile(kRoot / (t + ".json")));
  }
  scan("Sprites/modes.json", ReadFile(kRoot / "Sprites/modes.json"));
  // The scan found what the content holds: 50 characters, each with a skeleton, a material,
  // a clip, an output and its clip list; the modes' buttons and backgrounds.
  for (const char* k : {"skeleton", "material", "clip", "output"}) EXPECT_GE(checked[k], 50) << k;
  EXPECT_GE(checked["frequenceSounds"], 50);
  EXPECT_EQ(checked["button"], 5);
  EXPECT_EQ(checked["background"], 5);
  EXPECT_GE(checked["sprite"], 60);
  EXPECT_GE(checked["controller"], 1);
  EXPECT_TRUE(tw.Errors().empty()) << tw.Errors().front();
}

}  // namespace
