// The path rules and the text loader: refused paths are logged and never opened.
#include <gtest/gtest.h>

#include "spy.h"

namespace res_test {
namespace {

using platform::Resources;

TEST(ResourcePaths, OnlyRelativePathsThatStayInsideTheRootAreSafe) {
  const struct {
    std::string_view path;
    bool safe;
  } cases[] = {
      {"UI/UIHome", true},
      {"dataBeats", true},
      {"Scenes/Home", true},
      {"DefaultGuy/1", true},
      {"beat..07", true},      // dots inside a name are only a name
      {".hidden/x", true},
      {"", false},
      {"/etc/passwd", false},  // absolute
      {"//server/share", false},
      {"C:/Windows/x", false},  // drive letter
      {"..", false},
      {"../secret", false},
      {"UI/../../x", false},
      {"UI/..", false},
      {"a/./b", false},
      {".", false},
      {"a//b", false},  // empty component
      {"UI/", false},
      {"UI\\UIHome", false},  // backslash: a separator on some platforms
      {std::string_view("UI\0x", 4), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Resources::IsSafePath(c.path), c.safe) << '"' << c.path << '"';
}

TEST_F(ResourcesTest, RefusedPathsAreLoggedAndNeverOpenedEvenWhenTheFileExists) {
  const std::string outside = LC_TEST_DATA "/res_outside";  // res_outside.txt exists
  for (const std::string& path : {std::string("../res_outside"), outside, std::string("Texts/../../res_outside")}) {
    EXPECT_FALSE(Resources::LoadText(path)) << path;
    EXPECT_EQ(tw.CountLines("refused path \"" + path + "\""), 1) << path;
  }
  EXPECT_EQ(tw.Errors().size(), 3u);
}

TEST_F(ResourcesTest, TextLoadsByPathWithoutExtensionAndIsCached) {
  EXPECT_EQ(Resources::LoadText("Texts/Hello").value_or(""), "hello, crew\n");
  auto first = Resources::Load<platform::TextAsset>("Texts/Hello");
  EXPECT_EQ(Resources::Load<platform::TextAsset>("Texts/Hello"), first);
  Resources::ClearCache();
  EXPECT_NE(Resources::Load<platform::TextAsset>("Texts/Hello"), first);

  // A missing resource is nothing, with a plain line: callers probe for optional assets.
  EXPECT_FALSE(Resources::LoadText("Texts/Nope"));
  EXPECT_EQ(tw.CountLines("no resource \"Texts/Nope\""), 1);
  EXPECT_TRUE(tw.Errors().empty());
}

TEST_F(ResourcesTest, WithNoAssetFolderNothingIsReadFromTheWorkingFolder) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(LC_TEST_DATA "/res_assets");  // Texts/Hello.txt is here
  Resources::SetRoot("");
  const bool loaded = Resources::LoadText("Texts/Hello").has_value();
  std::filesystem::current_path(before);
  EXPECT_FALSE(loaded);
}

}  // namespace
}  // namespace res_test
