#pragma once
// TestSpy: a component with one field of each kind that records its hooks, and the fixture
// that registers it and serves the assets of tests/data/res_assets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "../support/test_world.h"

namespace res_test {

class TestSpy : public platform::Component {
 public:
  std::string label;
  int count = 0;
  float speed = 0;
  platform::Color tint = platform::Color::White();
  platform::Vec2 offset{};
  std::vector<int> steps;
  platform::ObjectId target{};
  platform::ComponentRef<TestSpy> peer;
  bool refsResolvedAtCreate = false;

  /// "label:hook" in the order hooks ran, across every spy.
  static inline std::vector<std::string> events;

  void Deserialize(platform::Fields& f) override {
    f.Read("label", label);
    f.Read("count", count);
    f.Read("speed", speed);
    f.Read("tint", tint);
    f.Read("offset", offset);
    f.Read("steps", steps);
    f.Read("target", target);
    f.Read("peer", peer);
  }
  void OnCreate() override {
    refsResolvedAtCreate = !peer.object().IsNull() || !target.IsNull();
    Record("create");
  }
  void OnActivate() override { Record("activate"); }
  void OnDeactivate() override { Record("deactivate"); }
  void OnDestroyed() override { Record("destroyed"); }

 private:
  void Record(const char* hook) { events.push_back(label + ":" + hook); }
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ComponentRegistry::Instance().Register<TestSpy>("TestSpy");
    platform::Resources::SetRoot(LC_TEST_DATA "/res_assets");
    TestSpy::events.clear();
  }
  void TearDown() override { platform::Resources::ClearCache(); }

  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (auto* go : tw.world().Roots())
      if (!go->IsDestroying()) names.push_back(go->name());
    return names;
  }

  lc_test::TestWorld tw;
};

/// Index of `event` in TestSpy::events, or -1.
inline int At(const std::string& event) {
  const auto& e = TestSpy::events;
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i] == event) return static_cast<int>(i);
  return -1;
}

}  // namespace res_test
