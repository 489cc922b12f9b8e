// The template, sprite and material registries and their different caching rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/MaterialMgr.h"
#include "resources/PrefabsMgr.h"
#include "resources/SpriteMgr.h"
#include "support/test_dir.h"

using namespace VantorFramework;
namespace fs = std::filesystem;

namespace {

// The resource root and its cache are reached through static calls and outlive a test, so each
// test starts with a fresh directory and a cleared cache. A template or material is missing until
// the test writes it.
class RegistriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetQuiet(true);
    // The shipped templates carry engine components (colliders, sprite renderers).
    platform::RegisterEngineComponents();
    root_ = lc_test::FreshTestDir("lc-registry");
    platform::Resources::SetRoot(root_);
    platform::Resources::ClearCache();
  }
  void TearDown() override {
    // Cleared together with the files it was read from, so nothing loaded here can answer a later
    // test.
    platform::Resources::ClearCache();
    fs::remove_all(root_);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  platform::Engine engine_;
  fs::path root_;
};

TEST_F(RegistriesTest, AMissingTemplateIsTriedAgainOnTheNextRequest) {
  PrefabsMgr mgr(nullptr);
  ASSERT_EQ(mgr.dictPrefabs.size(), 4u);
  EXPECT_EQ(mgr.dictPrefabs.at(EnumKey::Of(PrefabName::DotLine)).resoucePath, "Gameplay/DotLine");
  EXPECT_EQ(mgr.GetPrefab(PrefabName::DotLine), nullptr);
  // The file appears with no ClearCache in between, so the next request succeeds only if neither
  // the registry nor the resource cache kept the earlier miss.
  Write("Gameplay/DotLine.json", R"({"name": "DotLine", "components": []})");
  const auto loaded = mgr.GetPrefab(PrefabName::DotLine);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name(), "DotLine");
  EXPECT_EQ(mgr.GetPrefab(PrefabName::DotLine), loaded);
  // A key outside the table throws, while a known key whose file is missing gives null as above.
  EXPECT_THROW(mgr.GetPrefab(MaterialName::GrayScale), std::out_of_range) << "a member without an entry";
}

TEST_F(RegistriesTest, SpritesAndMaterialsKeepTheirFirstAnswerEvenWhenEmpty) {
  MaterialMgr materials(nullptr);
  EXPECT_EQ(materials.GetMaterial(MaterialName::GrayScale), nullptr);
  Write("Grayscale.mat.json", R"({"shader": "Sprite", "floats": {"_FillPhase": 0.5}})");
  EXPECT_EQ(materials.GetMaterial(MaterialName::GrayScale), nullptr) << "an empty result is kept";
  // The null result counts as an entry, so the file written above does not change the answer.
  EXPECT_EQ(materials.dictMaterials.size(), 1u);

  SpriteMgr sprites(nullptr);
  EXPECT_EQ(sprites.GetSprite(CurrencyType::Gold), nullptr) << "its table entry names no sprite";
  EXPECT_EQ(sprites.dictSprites.count(EnumKey::Of(CurrencyType::Gold)), 1u);
  EXPECT_THROW(sprites.GetSprite(SpriteName::DefIconItemMobStore), std::out_of_range);
  // The value 9 matches no table entry, and such a key throws instead of giving null.
  EXPECT_THROW(materials.GetMaterial(static_cast<MaterialName>(9)), std::out_of_range);
}

TEST_F(RegistriesTest, TheShippedRegistryResourcesLoad) {
  // Switches from the empty test directory to the real assets; the cache is cleared after the
  // switch so that everything is read from the new root.
  platform::Resources::SetRoot(LC_ASSET_ROOT);
  platform::Resources::ClearCache();
  PrefabsMgr prefabs(nullptr);
  for (auto name : {PrefabName::BaseCube, PrefabName::PointStartDraw, PrefabName::PointEndDraw, PrefabName::DotLine})
    EXPECT_NE(prefabs.GetPrefab(name), nullptr) << static_cast<int>(name);
  MaterialMgr materials(nullptr);
  const auto gray = materials.GetMaterial(MaterialName::GrayScale);
  ASSERT_NE(gray, nullptr);
  EXPECT_FLOAT_EQ(gray->GetFloat("_FillPhase"), 0.5f);
}

}  // namespace
