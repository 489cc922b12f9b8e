// Image helpers on small hand-made pictures, and the frame-capture component.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "util/RenderModelTo2D.h"
#include "util/UltilsFuntion.h"
#include "support/test_dir.h"

using namespace VantorFramework;
using platform::Color;
using platform::Texture2D;
namespace fs = std::filesystem;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// A picture with opaque pixels only at the listed places (x, y from the bottom).
std::shared_ptr<Texture2D> Dots(int w, int h, std::vector<std::pair<int, int>> dots, Color c = kRed) {
  // Pixels not listed stay fully clear, as a new texture starts out; the silhouette, sub-sprite
  // and bounds tests depend on that.
  auto t = std::make_shared<Texture2D>(w, h);
  for (auto [x, y] : dots) t->SetPixel(x, y, c);
  return t;
}

TEST(ImageHelpers, WatermarkPlacementByAnchor) {
  // The odd sizes leave 91 by 41 pixels of room around the mark, so centring has to round: 91 / 2
  // gives 45 and 41 / 2 gives 20. Rows count from the bottom, which puts the upper anchors at y =
  // 41.
  const Texture2D base(101, 51, Color::White());
  const Texture2D mark(10, 10, kBlue);
  struct Case {
    TextAnchor anchor;
    int x, y;
  };
  const std::vector<Case> cases = {
      {TextAnchor::UpperLeft, 0, 41},  {TextAnchor::UpperCenter, 45, 41},  {TextAnchor::UpperRight, 91, 41},
      {TextAnchor::MiddleLeft, 0, 20}, {TextAnchor::MiddleCenter, 45, 20}, {TextAnchor::MiddleRight, 91, 20},
      {TextAnchor::LowerLeft, 0, 0},   {TextAnchor::LowerCenter, 45, 0},   {TextAnchor::LowerRight, 91, 0},
  };
  for (const auto& c : cases) {
    const auto out = UltilsFuntion::AddWaterMark(base, mark, c.anchor);
    EXPECT_EQ(out->GetPixel(c.x, c.y), kBlue) << static_cast<int>(c.anchor);
    EXPECT_EQ(out->GetPixel(c.x + 9, c.y + 9), kBlue) << static_cast<int>(c.anchor);
    // The pixel just before the mark must still be white, which pins its edge exactly. At 0 there
    // is no such pixel to read.
    if (c.x > 0) {
      EXPECT_EQ(out->GetPixel(c.x - 1, c.y), Color::White()) << static_cast<int>(c.anchor);
    }
    if (c.y > 0) {
      EXPECT_EQ(out->GetPixel(c.x, c.y - 1), Color::White()) << static_cast<int>(c.anchor);
    }
  }
  EXPECT_EQ(base.GetPixel(45, 20), Color::White()) << "the source is left as it was";
  // A 5 by 5 base cannot hold the 10 by 10 mark, and this is refused rather than cropped.
  EXPECT_THROW(UltilsFuntion::AddWaterMark(Texture2D(5, 5), mark, TextAnchor::LowerLeft), std::invalid_argument);
}

TEST(ImageHelpers, WatermarkBlendsEveryChannelByTheMarksAlpha) {
  const Texture2D base(4, 4, Color{0, 0, 0, 1});
  const Texture2D mark(2, 2, Color{1, 1, 1, 0.6f});
  const auto out = UltilsFuntion::AddWaterMark(base, mark, TextAnchor::LowerLeft);
  const Color c = out->GetPixel(0, 0);
  EXPECT_NEAR(c.r, 0.6f, 0.01f);
  // Alpha is blended like the colours, from the base's 1 toward the mark's 0.6 by a weight of 0.6:
  // 1 - 0.4 * 0.6 = 0.76. The result is therefore less opaque than the base.
  EXPECT_NEAR(c.a, 1 + (0.6f - 1) * 0.6f, 0.01f);
}

TEST(ImageHelpers, SilhouetteShapeAndNeighbours) {
  const auto source = Dots(3, 2, {{0, 0}, {2, 1}});
  auto sprite = UltilsFuntion::CreateSpriteFromTexture(source, platform::Vec2{0.25f, 0.75f});
  EXPECT_EQ(sprite->pixelsPerUnit, 100);

  // The overlay paints opaque pixels in one flat colour and keeps the pivot, while pixels per unit
  // come from the argument and not from the source's 100.
  const auto overlay = UltilsFuntion::CreateSpriteOverlay(*sprite, kBlue, 50);
  EXPECT_EQ(overlay->texture->GetPixel(0, 0), kBlue);
  EXPECT_EQ(overlay->texture->GetPixel(2, 1), kBlue);
  EXPECT_EQ(overlay->texture->GetPixel(1, 0), Color::Clear());
  EXPECT_TRUE(overlay->texture->pointFilter);
  EXPECT_EQ(overlay->pivot, (platform::Vec2{0.25f, 0.75f}));
  EXPECT_EQ(overlay->pixelsPerUnit, 50);

  // At scale 2 the 3 by 2 source needs a cut of exactly 6 by 4. Source pixel (x, y) governs the
  // block from (2x, 2y) to (2x + 1, 2y + 1), so opaque (2, 1) lets through the blue at (5, 3), and
  // clear (1, 0) blanks the block that starts at (2, 0).
  Texture2D cut(6, 4, Color::Black());
  cut.SetPixel(5, 3, kBlue);
  const auto shaped = UltilsFuntion::CreateSpriteFromShape(*sprite, cut, 2);
  ASSERT_EQ(shaped->texture->width(), 6);
  ASSERT_EQ(shaped->texture->height(), 4);
  EXPECT_EQ(shaped->texture->GetPixel(1, 1), Color::Black()) << "block of an opaque source pixel copies the cut";
  EXPECT_EQ(shaped->texture->GetPixel(5, 3), kBlue);
  EXPECT_EQ(shaped->texture->GetPixel(2, 0), Color::Clear()) << "block of a clear source pixel stays clear";
  EXPECT_THROW(UltilsFuntion::CreateSpriteFromShape(*sprite, Texture2D(5, 4), 2), std::invalid_argument);

  struct Case {
    int x, y;
    bool near;
  };
  // A pixel does not count as its own neighbour: (0, 0) is opaque but has clear pixels around it,
  // so the answer is false. (0, 1) is clear itself and true because of the opaque pixel below it.
  for (const auto& c : std::vector<Case>{{1, 1, true}, {1, 0, true}, {0, 0, false}, {0, 1, true}, {2, 0, true}})
    EXPECT_EQ(UltilsFuntion::isHasNearPixelColor(c.x, c.y, 3, 2, *source), c.near) << c.x << "," << c.y;
  // The opaque pixel at (2, 2) touches (1, 1) diagonally, but the 2 by 2 area passed in ends at
  // index 1, so it is ignored although the texture is larger.
  EXPECT_FALSE(UltilsFuntion::isHasNearPixelColor(1, 1, 2, 2, *Dots(3, 3, {{2, 2}}))) << "outside width x height";
}

TEST(ImageHelpers, BytesSubSpritesAndResize) {
  const auto picture = Dots(2, 2, {{0, 1}});
  // The texture takes its size from the encoded picture, 2 by 2, and not from the 8 by 8 passed
  // here.
  const auto sprite = UltilsFuntion::CreateSpriteFromByteArray(picture->EncodeToPNG(), platform::Vec2Int{8, 8});
  EXPECT_EQ(sprite->texture->width(), 2);
  EXPECT_EQ(sprite->texture->GetPixel(0, 1), kRed);
  EXPECT_TRUE(sprite->texture->pointFilter);
  // Three bytes that are no picture raise an error rather than give an empty sprite.
  EXPECT_THROW(UltilsFuntion::CreateSpriteFromByteArray({1, 2, 3}, FilterMode::Bilinear, 100, {}), platform::LoadError);

  platform::Sprite part;
  part.texture = Dots(4, 4, {{1, 3}});  // top row, second column
  // The sprite's rectangle counts y from the top, whereas pixels count from the bottom. Row 0 of a
  // texture 4 high is therefore pixel row 3, and the dot at (1, 3) lands at (0, 0) of the copy.
  part.x = 1, part.y = 0, part.w = 2, part.h = 1;
  const auto copy = UltilsFuntion::ConvertSpriteToTexture(part);
  ASSERT_EQ(copy->width(), 2);
  ASSERT_EQ(copy->height(), 1);
  EXPECT_EQ(copy->GetPixel(0, 0), kRed);
  EXPECT_EQ(copy->GetPixel(1, 0), Color::Clear());

  Texture2D big = *Dots(2, 2, {{1, 1}});
  UltilsFuntion::Resize(big, 4, 4, false, FilterMode::Point);
  ASSERT_EQ(big.width(), 4);
  // Doubling with point sampling turns each source pixel into a 2 by 2 block with no mixed
  // colours, so the dot at (1, 1) fills columns and rows 2 to 3.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.GetPixel(x, y), (x >= 2 && y >= 2) ? kRed : Color::Clear()) << x << y;
}

TEST(ImageHelpers, OpaqueBoundsInWorldUnits) {
  platform::Engine engine;
  auto& go = engine.world().CreateObject("Picture");
  auto& renderer = go.AddComponent<platform::SpriteRenderer>();
  // Ten pixels at 10 per unit make a box 1 unit wide, so a pixel is 0.1 units.
  renderer.sprite = platform::Sprite::Create(Dots(10, 10, {{2, 3}, {5, 7}}), 10);
  const auto box = renderer.bounds();
  ASSERT_FLOAT_EQ(box.width, 1);
  const auto [lo, hi] = UltilsFuntion::GetBoundsSpriteRenderWithoutAlpha(renderer, 0.5f);
  // The low corner is the near edge of the lowest column and row, 2 and 3. The high corner is the
  // far edge of the highest, so columns up to 5 end at 0.6 and rows up to 7 end at 0.8.
  EXPECT_NEAR(lo.x, box.x + 0.2f, 1e-5);
  EXPECT_NEAR(lo.y, box.y + 0.3f, 1e-5);
  EXPECT_NEAR(hi.x, box.x + 0.6f, 1e-5);
  EXPECT_NEAR(hi.y, box.y + 0.8f, 1e-5);
  // The threshold must be exceeded, not just met, so at 1 even fully opaque pixels fail. The
  // corners then come back crossed, low above high, which a caller has to expect.
  const auto [farLo, farHi] = UltilsFuntion::GetBoundsSpriteRenderWithoutAlpha(renderer, 1.f);
  EXPECT_GT(farLo.x, 1e6f) << "no pixel passes: the corners lie far outside";
  EXPECT_LT(farHi.x, -1e6f);

  // With a single renderer in the group, its bounds must equal that renderer's own box.
  const auto group = UltilsFuntion::CalculateBoundGroupModel(go);
  EXPECT_EQ(group.min().x, box.x);
  EXPECT_EQ(group.max().y, box.y + box.height);
}

// Gives the component a small render texture with one red pixel painted by hand, so a captured
// picture can be recognised without drawing a scene.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetQuiet(true);
    data_ = lc_test::FreshTestDir("lc-capture");
    platform::Application::SetPersistentDataPath(data_);
    auto& go = engine_.world().CreateObject("Capture");
    capture_ = &go.AddComponent<RenderModelTo2D>();
    capture_->_renderTexture = std::make_shared<platform::RenderTexture>(3, 2);
    capture_->_renderTexture->pixels->SetPixel(1, 1, kRed);
  }
  void TearDown() override { fs::remove_all(data_); }
  platform::Engine engine_;
  fs::path data_;
  RenderModelTo2D* capture_ = nullptr;
};

TEST_F(CaptureTest, WritesOnePictureAndThenOnePerFrame) {
  capture_->filename = "hero";
  capture_->StartRender();
  const auto one = Texture2D::ReadPNG(data_ / "RenderModel/hero.png");
  EXPECT_EQ(one->GetPixel(1, 1), kRed);
  // From here a picture is written on each frame, numbered from 0. The step after
  // EndRenderAnimEvent must add none, so frame_2 is the last and the counter stays at 3.
  capture_->StartRenderAnimEvent();
  for (int i = 0; i < 3; ++i) engine_.Step(1.0 / 60);
  capture_->EndRenderAnimEvent();
  engine_.Step(1.0 / 60);
  EXPECT_EQ(capture_->cntFrame, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(fs::exists(data_ / ("RenderModel/hero/frame_" + std::to_string(i) + ".png"))) << i;
  EXPECT_FALSE(fs::exists(data_ / "RenderModel/hero/frame_3.png"));
}

// The name is joined as plain text: a "{1}" in it must not be taken for a placeholder, either in
// the single picture's name or in the folder for frames.
TEST_F(CaptureTest, BracesInTheFileNameAreKeptAsWritten) {
  capture_->filename = "take{1}";
  capture_->StartRender();
  EXPECT_TRUE(fs::exists(data_ / "RenderModel/take{1}.png"));
  capture_->StartRenderAnimEvent();
  engine_.Step(1.0 / 60);
  capture_->EndRenderAnimEvent();
  EXPECT_TRUE(fs::exists(data_ / "RenderModel/take{1}/frame_0.png"));
}

TEST_F(CaptureTest, AFileNameThatLeavesTheFolderIsRefused) {
  // A name must be one plain path part: climbing out, naming a subfolder, the parent itself and an
  // empty name are refused alike.
  for (const char* bad : {"../escape", "a/b", "..", ""}) {
    capture_->filename = bad;
    EXPECT_THROW(capture_->StartRender(), std::invalid_argument) << bad;
  }
  // The file name is still the empty one from the end of the loop. In this mode the refusal comes
  // during a frame and does not escape Step; it shows as the capture switching itself off.
  capture_->StartRenderAnimEvent();
  engine_.Step(1.0 / 60);
  EXPECT_FALSE(capture_->isRendering) << "the per-frame capture stops at the first refusal";
  EXPECT_FALSE(fs::exists(data_.parent_path() / "escape.png"));
}

}  // namespace
