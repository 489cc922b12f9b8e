#pragma once
// A component that records its hooks as "object.Hook" lines into a shared journal, and can run
// an action inside any hook.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace lc_test {

using Journal = std::vector<std::string>;

class Spy : public platform::Component {
 public:
  explicit Spy(Journal& journal) : journal_(journal) {}
  /// Runs `action` inside `hook` ("OnUpdate", ...), after recording it.
  Spy& On(const std::string& hook, std::function<void(Spy&)> action) {
    actions_[hook] = std::move(action);
    return *this;
  }

  void OnCreate() override { Hook("OnCreate"); }
  void OnActivate() override { Hook("OnActivate"); }
  void OnFirstFrame() override { Hook("OnFirstFrame"); }
  void OnUpdate() override { Hook("OnUpdate"); }
  void OnDeactivate() override { Hook("OnDeactivate"); }
  void OnDestroyed() override { Hook("OnDestroyed"); }

 private:
  void Hook(const char* name) {
    journal_.push_back(gameObject().name() + "." + name);
    if (auto it = actions_.find(name); it != actions_.end()) it->second(*this);
  }
  Journal& journal_;
  std::map<std::string, std::function<void(Spy&)>> actions_;
};

}  // namespace lc_test
