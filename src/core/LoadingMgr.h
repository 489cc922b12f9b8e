#pragma once
// The loading scene's component: a short fixed wait with a progress display, then the main
// scene replaces the loading scene.
#include <functional>
#include <string>

#include "platform/frame.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace VantorFramework {

/// Waits timeFakeLoading seconds of game clock, then loads targetSceneName ("Home" when empty).
class LoadingMgr : public platform::Component {
 public:
  /// Scene to load; "Home" when empty.
  inline static std::string targetSceneName;
  /// Run when the loading scene starts.
  inline static std::function<void()> actionInScene;
  /// Run when this component is deactivated.
  inline static std::function<void()> actionOutScene;

  /// Seconds of game clock before the real load starts.
  float timeFakeLoading = 0.6f;
  /// Share of the bar the fixed wait fills; the real load fills the rest.
  float percentFakeLoading = 0.96f;
  /// The bar's fill: its right anchor follows the progress (optional).
  platform::ObjectId progressFill{};
  /// A text showing the progress in percent (optional).
  platform::ComponentRef<platform::Text> progressText{};

  /// Progress shown now, 0..1.
  float Progress() const;

  void Deserialize(platform::Fields& fields) override;
  void OnFirstFrame() override;
  void OnUpdate() override;
  void OnDeactivate() override;

 private:
  platform::Routine LoadAsyncScene();
  double startTime_ = -1;
  platform::AsyncOperationPtr load_;
};

}  // namespace VantorFramework
