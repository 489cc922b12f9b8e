// Templates: a tree with components, fields, references and a rect transform is copied whole;
// bad files are LoadErrors that name the file, the object and the field.
#include <gtest/gtest.h>

#include "spy.h"

namespace res_test {
namespace {

using platform::GameObject;
using platform::LoadError;
using platform::Prefab;
using platform::Resources;
using platform::Vec2;
using platform::Vec3;

// Loads prefabs from the asset root that the fixture sets, or builds them from JSON strings, then
// checks either the instantiated objects or the text of the LoadError. Hook order is read from the
// static TestSpy::events list, which the fixture clears before each test, so an empty list shows
// that loading and validating ran no component hook. The first test follows one tree from template
// to instance and on to a second copy, while the later ones feed in rejected input and the deepest
// nesting that is still accepted.
TEST_F(ResourcesTest, ATemplateIsCopiedWithItsTreeFieldsReferencesAndRect) {
  auto prefab = Resources::LoadPrefab("Tests/Spy");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->name(), "SpyRoot");
  EXPECT_EQ(Resources::LoadPrefab("Tests/Spy"), prefab) << "cached";
  // This has to be checked before Instantiate, which adds create and activate events to the same
  // list.
  EXPECT_TRUE(TestSpy::events.empty()) << "validating the template runs no hook";

  GameObject& root = platform::Instantiate(*prefab);
  EXPECT_EQ(root.name(), "SpyRoot");
  EXPECT_EQ(root.transform().parent(), nullptr);
  EXPECT_EQ(root.transform().localPosition, Vec3(1, 2, 3));
  EXPECT_EQ(root.transform().localEulerAngles, Vec3(0, 0, 90));
  EXPECT_EQ(root.transform().localScale, Vec3(2, 2, 1)) << "a two-value scale keeps z = 1";
  EXPECT_EQ(root.layer, 5);
  EXPECT_EQ(root.tag, "Player");

  auto* panel = root.transform().Find("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isRect);
  EXPECT_EQ(panel->rect.anchorMin, Vec2(0, 0));
  EXPECT_EQ(panel->rect.anchorMax, Vec2(1, 1));
  EXPECT_EQ(panel->rect.pivot, Vec2(0.5f, 0));
  EXPECT_EQ(panel->rect.anchoredPosition, Vec2(10, 20));
  EXPECT_EQ(panel->rect.sizeDelta, Vec2(-20, -40));
  EXPECT_FALSE(root.transform().isRect);
  // Asserted rather than expected, because the two GetChild calls below rely on both children
  // being there.
  ASSERT_EQ(panel->childCount(), 2);
  GameObject& button = panel->GetChild(0)->gameObject();
  GameObject& hidden = panel->GetChild(1)->gameObject();
  EXPECT_EQ(button.name(), "Button");
  EXPECT_FALSE(hidden.activeSelf());

  auto* rootSpy = root.GetComponent<TestSpy>();
  // Both spies sit on one object, so they are told apart by index; the size is asserted first
  // because the indexing would otherwise run past the end.
  ASSERT_EQ(button.components().size(), 2u);
  auto* buttonSpy = dynamic_cast<TestSpy*>(button.components()[0].get());
  auto* offSpy = dynamic_cast<TestSpy*>(button.components()[1].get());
  ASSERT_TRUE(rootSpy && buttonSpy && offSpy);
  EXPECT_EQ(buttonSpy->label, "button");
  EXPECT_EQ(buttonSpy->count, 3);
  EXPECT_EQ(buttonSpy->speed, 1.5f);
  // The expected alpha is byte 128 over 255, about 0.502, rather than an even half.
  EXPECT_EQ(buttonSpy->tint, (platform::Color{1, 0, 0, 128 / 255.f}));
  EXPECT_EQ(buttonSpy->offset, Vec2(0.5f, -0.5f));
  EXPECT_EQ(buttonSpy->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(offSpy->enabled());
  EXPECT_TRUE(offSpy->target.IsNull()) << "null is no reference";

  // References are paths inside the file, resolved before any hook ran.
  EXPECT_EQ(rootSpy->target, button.id());
  // The button carries two TestSpy components, and the reference must pick the first of them, not
  // the disabled one.
  EXPECT_EQ(rootSpy->peer.get(), buttonSpy);
  EXPECT_EQ(buttonSpy->peer.get(), rootSpy) << "\"\" is the file's root";
  // OnCreate sets this flag when either the target or the peer is non-null, so it shows that
  // references were filled in before the hook, not that both were.
  EXPECT_TRUE(rootSpy->refsResolvedAtCreate);
  EXPECT_TRUE(buttonSpy->refsResolvedAtCreate);

  // OnCreate and OnActivate ran inside Instantiate; nothing for the inactive object, no
  // OnActivate for the disabled component.
  for (const char* label : {"root", "button"}) {
    const std::string l = label;
    // At gives -1 for a missing event. Without this assertion a create that never ran would still
    // pass the next comparison, since -1 is less than any index.
    ASSERT_GE(At(l + ":create"), 0) << l;
    EXPECT_LT(At(l + ":create"), At(l + ":activate")) << l;
  }
  EXPECT_EQ(At("button-off:activate"), -1);
  EXPECT_EQ(At("hidden:create"), -1);

  // A second copy is separate: its references point into itself.
  GameObject& copy = platform::Instantiate(*prefab, Vec3(5, 6, 0), 45);
  EXPECT_NE(copy.id(), root.id());
  // The position and angle passed to Instantiate take the place of the template's own (1, 2, 3)
  // and 90 degrees.
  EXPECT_EQ(copy.transform().position(), Vec3(5, 6, 0));
  EXPECT_NEAR(copy.transform().rotationZ(), 45, 1e-4);
  auto* copyButton = copy.transform().Find("Panel")->Find("Button");
  EXPECT_EQ(copy.GetComponent<TestSpy>()->target, copyButton->gameObject().id());
  EXPECT_TRUE(tw.Errors().empty());
}

TEST_F(ResourcesTest, BadTemplatesAreLoadErrorsNamingFileObjectAndField) {
  // Puts the fragment inside a child, so the error has to give the nested path Root/Child. The
  // fragment follows the name key and a comma, so it must be complete key and value pairs with no
  // trailing comma.
  auto child = [](const std::string& childBody) {
    return R"({"name": "Root", "children": [{"name": "Child", )" + childBody + "}]}";
  };
  const struct {
    std::string json;
    std::vector<std::string> mentions;
  } cases[] = {
      {child(R"("components": [{"type": "Nope"}])"), {"Tests/Inline", "\"Root/Child\"", "unknown component type \"Nope\""}},
      {child(R"("components": [{"type": "TestSpy", "colour": 1}])"), {"Tests/Inline", "\"Root/Child\"", "\"TestSpy\"", "unknown field \"colour\""}},
      {child(R"("components": [{"type": "TestSpy", "count": "three"}])"), {"\"Root/Child\"", "field \"count\"", "expected an integer, got a string"}},
      {child(R"("components": [{"type": "TestSpy", "count": 1.5}])"), {"field \"count\"", "fraction"}},
      {child(R"("components": [{"type": "TestSpy", "offset": [1, 2, 3]}])"), {"field \"offset\"", "[x, y]"}},
      {child(R"("components": [{"type": "TestSpy", "target": "Nope/Button"}])"), {"\"Root/Child\"", "field \"target\"", "no object at path \"Nope/Button\""}},
      {child(R"("components": [{"name": "TestSpy"}])"), {"\"Root/Child\"", "component #0", "missing \"type\""}},
      {child(R"("positon": [0, 0])"), {"\"Root/Child\"", "unknown key \"positon\""}},
      {child(R"("position": [0, 0, 0, 0])"), {"\"Root/Child\"", "key \"position\""}},
      {child(R"("rect": {"size": [1, 1]})"), {"\"Root/Child\"", "rect: unknown key \"size\""}},
      {R"({"name": "Root", "children": [{"active": true}]})", {"Root/<child #0>", "missing \"name\""}},
      {R"([1, 2])", {"Tests/Inline", "expected an object, got an array"}},
      {R"({"name": "Root", "children": [})", {"Tests/Inline", "malformed JSON", "line 1"}},
      {"{\n  \"name\": \"Root\",\n  \"tag\": 'x'\n}", {"Tests/Inline", "malformed JSON", "line 3"}},
      {"", {"Tests/Inline", "malformed JSON"}},
  };
  for (const auto& c : cases) {
    try {
      Prefab::FromJson(c.json, "Tests/Inline");
      // Records the failure without leaving the loop, so one accepted template does not hide the
      // results of the cases after it.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const LoadError& e) {
      // Each piece is searched for on its own, so the order of the pieces in the message is left
      // open.
      for (const auto& m : c.mentions) EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what() << "\n  lacks: " << m;
    }
  }
  EXPECT_TRUE(TestSpy::events.empty());
}

TEST_F(ResourcesTest, ABadTemplateFileIsNamedInTheError) {
  try {
    Resources::LoadPrefab("Tests/BadField");
    FAIL() << "accepted";
  } catch (const LoadError& e) {
    const std::string what = e.what();
    // The file, object, component and field are matched as one phrase, which fixes their order.
    // The name was passed without an extension, yet the message must show the .json file.
    EXPECT_NE(what.find("Tests/BadField.json: object \"Root/Child\", component \"TestSpy\": unknown field \"colour\""), std::string::npos) << what;
  }
}

/// A chain of `levels` nested children below the root.
std::string Chain(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    // Each level opens an array and an object, and close gets the matching pair. Two levels give
    // Root holding n0 holding n1, followed by two identical closers, so the order in which closers
    // are added does not matter.
    open += R"(, "children": [{"name": "n)" + std::to_string(i) + "\"";
    close += "}]";
  }
  return R"({"name": "Root")" + open + close + "}";
}

TEST_F(ResourcesTest, SizeAndNestingLimitsAreLoadErrorsNotCrashes) {
  // 31 levels of children use 63 levels of JSON nesting: the deepest allowed.
  auto deep = Prefab::FromJson(Chain(31), "Tests/Deep");
  GameObject& root = platform::Instantiate(*deep);
  int depth = 0;
  // Counts steps down from the root while there is exactly one child; the last object, n30, has
  // none, so the walk stops at 31.
  for (auto* t = &root.transform(); t->childCount() == 1; t = t->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 31);

  // The root object is one level and each child adds two, an array and an object: 32 children make
  // 1 + 64 = 65, just over the limit of 64. The second text has balanced brackets, so depth is
  // what must reject it, before a million levels can exhaust the stack.
  const std::string hostile[] = {Chain(32), std::string(1'000'000, '[') + std::string(1'000'000, ']')};
  for (const auto& text : hostile)
    EXPECT_THROW(
        try { Prefab::FromJson(text, "Tests/Deep"); } catch (const LoadError& e) {
          EXPECT_NE(std::string(e.what()).find("Tests/Deep: nested deeper than 64 levels"), std::string::npos) << e.what();
          // Rethrown so that EXPECT_THROW still sees the exception after the message has been
          // checked; swallowing it here would count as no throw.
          throw;
        },
        LoadError);

  // 16u << 20 is 16,777,216 characters for the tag alone, so the surrounding JSON pushes the text
  // just past 16 MiB.
  std::string big = R"({"name": "Root", "tag": ")" + std::string(16u << 20, 'x') + "\"}";
  EXPECT_THROW(
      try { Prefab::FromJson(big, "Tests/Big"); } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("more than the 16 MiB"), std::string::npos) << e.what();
        throw;
      },
      LoadError);
}

}  // namespace
}  // namespace res_test
