// The toolbox's parsing, random picks, grid and geometry arithmetic and extensions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "platform/engine.h"
#include "util/GameobjectExtension.h"
#include "util/NameConfig.h"
#include "util/OtherExtension.h"
#include "util/RectTransformExtension.h"
#include "util/TransformExtension.h"
#include "util/UltilsFuntion.h"
#include "util/VectorExtension.h"

using namespace VantorFramework;
using Tools = UltilsFuntion;
using platform::Vec2;
using platform::Vec3;

enum class Fruit : int32_t { Apple = 0, Pear = 1, Plum = 2 };
// Parsing, printing and random picks of Fruit need this name table, so it has to be declared
// before the first use of those templates with Fruit. Its numbers must match the enumerators.
template <>
struct EnumMembers<Fruit> {
  static constexpr std::array<EnumMember, 3> members{{{"Apple", 0}, {"Pear", 1}, {"Plum", 2}}};
};

namespace {

// NaN stands for "not given" in these tests: no upper bound for an angle, or a component to keep.
// It compares unequal even to itself, so it has to be detected with isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ToolboxParse, EnumIgnoresLetterCaseAndNamesTheMembersWhenUnknown) {
  EXPECT_EQ(Tools::ParseEnum<Fruit>("pear"), Fruit::Pear);
  EXPECT_EQ(Tools::ParseEnum<Fruit>("PLUM"), Fruit::Plum);
  // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
  // is thrown.
  try {
    Tools::ParseEnum<Fruit>("Kiwi");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "'Kiwi' is not a member name (Apple, Pear, Plum)");
  }
}

TEST(ToolboxParse, ArraysSplitKeepEmptyPiecesAndJoinBack) {
  // Empty text gives no pieces at all, although an empty piece between two separators is kept, as
  // "a||b" shows.
  EXPECT_TRUE(Tools::ParseArray<int>("", ';').empty());
  EXPECT_EQ(Tools::ParseArray<int>("1;-2; 3", ';'), (std::vector<int>{1, -2, 3}));
  EXPECT_EQ(Tools::ParseList<std::string>("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
  // An enum piece may be a member name or its number, so "2" becomes Plum.
  EXPECT_EQ(Tools::ParseArray<Fruit>("Pear;2", ';'), (std::vector<Fruit>{Fruit::Pear, Fruit::Plum}));
  EXPECT_THROW(Tools::ParseArray<int>("1;x", ';'), CsvError);
  EXPECT_EQ(Tools::ConvertArrayToString(std::vector<int>{}, ';'), "");
  // Floats print in a short form that reads back to the same value: 0.1f gives "0.1" and -2 has no
  // decimal point.
  EXPECT_EQ(Tools::ConvertArrayToString(std::vector<float>{1.5f, 0.1f, -2}, ';'), "1.5;0.1;-2");
  EXPECT_EQ(Tools::ConvertListToString(std::vector<Fruit>{Fruit::Apple, Fruit::Plum}, ','), "Apple,Plum");
  EXPECT_EQ(Tools::ConvertListToString(std::vector<bool>{true, false}, ' '), "True False");
}

TEST(ToolboxParse, Vector3ReadsThreeNumbersBetweenBrackets) {
  EXPECT_EQ(Tools::ParseVector3("(1.5, 2, 0)"), Vec3(1.5f, 2, 0));
  // Square brackets, stray spaces and exponents are accepted as well; 1e2 is read as 100.
  EXPECT_EQ(Tools::ParseVector3("[-1,0.25 ,1e2]"), Vec3(-1, 0.25f, 100));
  EXPECT_EQ(Tools::ParseArrayVector3("(1,2,3)|(4,5,6)", '|'), (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
  // Too few numbers, too many, a piece that is no number, empty text and a lone bracket are each
  // refused.
  for (const char* bad : {"(1,2)", "(1,2,3,4)", "(1,x,3)", "", "("})
    EXPECT_THROW(Tools::ParseVector3(bad), std::invalid_argument) << bad;
  // The outer separator also cuts inside the brackets here, so the first piece is "(1", which is
  // not a vector.
  EXPECT_THROW(Tools::ParseArrayVector3("(1,2,3)", ','), std::invalid_argument);
}

// Weights are laid end to end: "first" covers draws from 0 up to but not including 30, "second"
// from 30 up to but not including 100. A draw of 100 lies past the end and picks nothing.
TEST(ToolboxRandom, WeightedPickAtItsBoundaries) {
  int firstCalls = 0, secondCalls = 0;
  const std::vector<RandomData> data = {{std::string("first"), 30, [&] { ++firstCalls; }},
                                        {std::string("second"), 70, [&] { ++secondCalls; }}};
  struct Case {
    float draw;
    const RandomData* expected;
  };
  // The pick is a pointer into the caller's vector, so the expected values are addresses of its
  // elements and the vector must stay unchanged while they are in use.
  const std::vector<Case> cases = {
      {0.f, &data[0]}, {29.9f, &data[0]}, {30.f, &data[1]}, {99.99f, &data[1]}, {100.f, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(Tools::RandomItem(data, c.draw), c.expected) << c.draw;
  // The pick itself runs the chosen entry's callback: two of the five draws land on each entry,
  // and the draw of 100 calls neither.
  EXPECT_EQ(firstCalls, 2);
  EXPECT_EQ(secondCalls, 2);

  const std::vector<RandomData> short_ = {{1, 10}, {2, 20}};
  EXPECT_EQ(Tools::RandomItem(short_, 50), nullptr) << "probabilities summing below the draw pick nothing";
  // The first entry covers 0 to 10 and the second 10 to 30, so 15 picks the one holding 2. These
  // entries have no callback, which the pick must tolerate.
  EXPECT_EQ(std::any_cast<int>(Tools::RandomItem(short_, 15)->value), 2);
}

TEST(ToolboxRandom, ShuffleIsAPermutationAndEnumPicksOnlyMembers) {
  // A fixed seed makes the run repeatable; with a free one, the check that the order changed could
  // fail by chance.
  Tools::SeedRandom(7);
  std::vector<int> items(50);
  std::iota(items.begin(), items.end(), 0);
  auto shuffled = items;
  Tools::ShuffleList(shuffled);
  EXPECT_NE(shuffled, items);
  // Sorting undoes any reordering, so equality with the original shows that no item was lost or
  // doubled.
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, items);
  int seen[3] = {};
  // The value is used directly as an index, so a pick outside 0 to 2 would run past the array.
  for (int i = 0; i < 300; ++i) ++seen[static_cast<int>(Tools::RandomEnumValue<Fruit>())];
  for (int count : seen) EXPECT_GT(count, 0);
}

TEST(ToolboxGeometry, NormalizeAngle) {
  struct Case {
    float angle, min, max;
    float expected;
  };
  // With only a lower bound, the result lies in the one turn starting there: 725 - 720 = 5, and
  // 190 from -180 becomes -170. With both bounds, 200 exceeds 180 and drops a turn to -160. For
  // 2^32 the remainder 256 likewise drops to -104.
  const std::vector<Case> cases = {
      {725, 0, kNaN, 5},   {-30, 0, kNaN, 330},     {-30, -180, kNaN, -30},
      {360, 0, kNaN, 0},   {-725, 0, kNaN, 355},    {190, -180, kNaN, -170},
      {200, 0, 180, -160}, {45.5f, 0, kNaN, 45.5f}, {-400.25f, 0, kNaN, 319.75f},
      // Beyond int: once cast to int, which is undefined (and in practice gave INT_MIN).
      {1e30f, 0, kNaN, std::fmod(1e30f, 360.f)}, {-3e9f, 0, kNaN, std::fmod(-3e9f, 360.f) + 360.f},
      {4294967296.f, -180, 180, -104},  // 2^32 is 256 past a whole turn
  };
  for (const auto& c : cases) {
    const float got =
        std::isnan(c.max) ? Tools::NormalizeAngle(c.angle, c.min) : Tools::NormalizeAngle(c.angle, c.min, c.max);
    EXPECT_FLOAT_EQ(got, c.expected) << c.angle << " from " << c.min;
  }
}

TEST(ToolboxGeometry, GridsBoxesAndImpulses) {
  // Sizes are exclusive upper limits: with 3 by 2, the first index runs from 0 to 2 and the second
  // from 0 to 1.
  EXPECT_TRUE(Tools::IsInsideMatrix(0, 0, 3, 2));
  EXPECT_FALSE(Tools::IsInsideMatrix(3, 0, 3, 2));
  EXPECT_FALSE(Tools::IsInsideMatrix(0, -1, 3, 2));
  // Each index is clamped by itself: -4 rises to 0, and 9 falls to 1, the last index of a size of
  // 2.
  EXPECT_EQ(Tools::ClaimInsideMaxtrix(-4, 9, 3, 2), (platform::Vec2Int{0, 1}));
  // A cell is on the border when either index is 0 or the last one, here 3; (1, 2) has neither.
  EXPECT_TRUE(Tools::IsPointInBorderMatrix(2, 0, 4, 4));
  EXPECT_TRUE(Tools::IsPointInBorderMatrix(3, 1, 4, 4));
  EXPECT_FALSE(Tools::IsPointInBorderMatrix(1, 2, 4, 4));

  // The box is given by its centre and half sizes, so it reaches from -1 to 1. A margin of 0.5
  // moves the limit to 1.5, which itself no longer counts.
  const Bounds box{{0, 0, 0}, {1, 1, 1}};
  EXPECT_TRUE(Tools::IsPosInRange({1.4f, 0, 0}, box, 0.5f));
  EXPECT_FALSE(Tools::IsPosInRange({1.5f, 0, 0}, box, 0.5f)) << "the border is outside";
  EXPECT_FLOAT_EQ(Tools::VolumeVector({2, 3, 4}), 24);
  // Touching faces count as inside: 0.5 + 0.5 reaches exactly 1, while 0.6 + 0.5 sticks out.
  EXPECT_TRUE(Tools::InsideCol({{0.5f, 0, 0}, {0.5f, 1, 1}}, box));
  EXPECT_FALSE(Tools::InsideCol({{0.6f, 0, 0}, {0.5f, 1, 1}}, box));

  // Each contact adds its direction times the first number, plus that direction turned a quarter
  // clockwise times the second. The contacts give (0, 2) and (1, 0) + (0, -3), so the total is (1,
  // -1).
  const Vec2 total = Tools::ComputeTotalImpulse({{{0, 1}, 2, 0}, {{1, 0}, 1, 3}});
  EXPECT_FLOAT_EQ(total.x, 1);
  EXPECT_FLOAT_EQ(total.y, 2 - 3);

  Array2D<int> m(2, 3);
  // Each cell encodes its own indices, so swapped rows and columns would show in the comparison.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) m.at(i, j) = 10 * i + j;
  const auto rows = Tools::ConvertMatrix(m);
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{0, 1, 2}, {10, 11, 12}}));
  EXPECT_EQ(Tools::ConvertMatrix(std::vector<std::vector<int>>{{0, 1, 2}, {10, 11, 12, 13}}), m) << "long rows are cut";
  // The first row sets the width; a longer row can be cut to it, but a shorter one leaves cells
  // without a value and is refused.
  EXPECT_THROW(Tools::ConvertMatrix(std::vector<std::vector<int>>{{0, 1, 2}, {10}}), std::invalid_argument);
}

TEST(ToolboxGeometry, BannerHeight) {
  struct Case {
    float dpi, height, expected;
  };
  // The height is first converted to units of 1/160 inch and the result back to pixels: 2000
  // pixels at 320 dpi are 1000 units, which give 92 units or 184 pixels. The steps at 400 and 920
  // belong to the lower band, since 401 and 921 already give the next height.
  const std::vector<Case> cases = {
      {160, 800, 62}, {160, 921, 92}, {160, 920, 62}, {160, 720, 50}, {160, 401, 50}, {160, 400, 32}, {320, 2000, 184},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Tools::AdHeight(c.dpi, c.height), c.expected) << c.dpi << " " << c.height;
}

TEST(ToolboxExtensions, KeepMarkersLeaveComponentsAlone) {
  EXPECT_EQ(VectorExtension::ChangeMember(Vec3(1, 2, 3), kNaN, 5, kNaN), Vec3(1, 5, 3));
  EXPECT_EQ(VectorExtension::ChangeMember(Vec2(1, 2), 7), Vec2(7, 2));
  // For colours, a number outside the valid range means "keep": 256 and -1 here, 1.5 and -0.1
  // below. The limits themselves are real values and are written.
  EXPECT_EQ(OtherExtension::ChangeMember(Color32{1, 2, 3, 4}, 256, 0, -1, 255), (Color32{1, 0, 3, 255}));
  EXPECT_EQ(OtherExtension::ChangeMember(platform::Color{0.1f, 0.2f, 0.3f, 0.4f}, 1.5f, 0, -0.1f, 1),
            (platform::Color{0.1f, 0, 0.3f, 1}));
}

struct Marker : platform::Component {};

TEST(ToolboxExtensions, TransformsAndObjects) {
  platform::Engine engine;
  auto& world = engine.world();
  auto& root = world.CreateObject("Root");
  // A scaled and shifted parent makes the child's world values differ from its local ones, so
  // mixing the two up would show below.
  root.transform().localScale = {2, 4, 1};
  root.transform().localPosition = {10, 0, 0};
  auto& child = world.CreateObject("Child", &root.transform());
  auto& leaf = world.CreateObject("Leaf", &child.transform());
  EXPECT_EQ(Tools::GetChildHierachyPath(leaf.transform()), "Root/Child/Leaf");
  EXPECT_EQ(Tools::GetChildHierachyPath(root.transform()), "Root");

  auto& t = child.transform();
  TransformExtension::ChangeLocalPosition(t, 1, kNaN, 3);
  EXPECT_EQ(t.localPosition, Vec3(1, 0, 3));
  // The world value is divided by the parent's scale: 1 / 2 = 0.5 for x and 5 / 1 = 5 for z, while
  // y keeps its 1.
  TransformExtension::ChangeWorldScale(t, 1, kNaN, 5);
  EXPECT_EQ(t.localScale, Vec3(0.5f, 1, 5));
  TransformExtension::ChangePosition(t, kNaN, 8, kNaN);
  EXPECT_FLOAT_EQ(t.position().y, 8);
  // The kept x comes from the local x of 1 set above: 10 + 1 * 2 = 12.
  EXPECT_FLOAT_EQ(t.position().x, 12);

  auto& aim = world.CreateObject("Aim");
  TransformExtension::LookAtPivotX(aim.transform(), Vec2(0, 3));
  EXPECT_NEAR(aim.transform().rotationZ(), 90, 1e-4);
  // Here the y axis is turned to the target; from straight up to the left is also a quarter turn,
  // so the angle stays 90.
  TransformExtension::LookAtPivotY(aim.transform(), Vec3(-2, 0, 0));
  EXPECT_NEAR(aim.transform().rotationZ(), 90, 1e-4);
  // A target at the object's own position has no direction; the angle becomes 0 and the earlier 90
  // is not kept.
  TransformExtension::LookAtPivotX(aim.transform(), Vec2(0, 0));
  EXPECT_NEAR(aim.transform().rotationZ(), 0, 1e-4);

  auto& ui = world.CreateObject("Panel");
  ui.transform().isRect = true;
  RectTransformExtension::ChangeAnchorPos(ui.transform(), 4, kNaN, kNaN);
  RectTransformExtension::ChangeSizeDelta(ui.transform(), kNaN, 30);
  EXPECT_EQ(ui.transform().rect.anchoredPosition, Vec2(4, 0));
  // The width of 100 and the zero in the position above are the defaults, left alone by the keep
  // markers.
  EXPECT_EQ(ui.transform().rect.sizeDelta, Vec2(100, 30));

  root.AddComponent<Marker>();
  root.AddComponent<Marker>();
  leaf.AddComponent<Marker>();
  // Takes away one of the two markers on this object only; the count is read after a step, once
  // the frame has run.
  GameobjectExtension::RemoveComponent<Marker>(root);
  engine.Step(1.0 / 60);
  EXPECT_EQ(root.components().size(), 1u);
  // Reaches the object itself and its deeper descendants: the leaf is a grandchild.
  GameobjectExtension::RemoveComponentsInchildren<Marker>(root);
  engine.Step(1.0 / 60);
  EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
  EXPECT_EQ(leaf.GetComponent<Marker>(), nullptr);
}

// Each mask selects exactly the layers it is named after, by the layer numbers objects carry.
TEST(ToolboxNames, EachLayerMaskSelectsExactlyItsNamedLayers) {
  struct Case {
    const char* mask;
    int bits;
    bool defaultLayer, ui, artDraw;
  };
  const Case cases[] = {
      {"maskDefault", LayermaskConfig::maskDefault, true, false, false},
      {"maskUI", LayermaskConfig::maskUI, false, true, false},
      {"maskDefaultAndUI", LayermaskConfig::maskDefaultAndUI, true, true, false},
  };
  // Bit n of a mask stands for layer number n. The name must be a known layer, since -1 would be
  // an invalid shift count.
  auto selects = [](int mask, std::string_view layer) { return ((mask >> NameToLayer(layer)) & 1) != 0; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(selects(c.bits, LayermaskConfig::Layer_Default), c.defaultLayer);
    EXPECT_EQ(selects(c.bits, LayermaskConfig::Layer_UI), c.ui);
    EXPECT_EQ(selects(c.bits, LayermaskConfig::Layer_Art), c.artDraw);
  }
  // This constant is a layer number, not a mask like the ones above.
  EXPECT_EQ(LayermaskConfig::layerArtDraw, NameToLayer("ArtDraw"));
  EXPECT_EQ(NameToLayer("Water"), -1) << "an unknown layer has no number";
}

}  // namespace
