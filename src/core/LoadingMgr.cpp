/*
 * Shows a progress bar over two phases: a fixed wait on the game clock, then the real scene load.
 * The routine started on the first frame sets load_ when the wait ends, and Progress uses that
 * pointer to tell the phases apart.
 */
#include "core/LoadingMgr.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace VantorFramework {

void LoadingMgr::Deserialize(platform::Fields& fields) {
  fields.Read("timeFakeLoading", timeFakeLoading);
  fields.Read("percentFakeLoading", percentFakeLoading);
  fields.Read("progressFill", progressFill);
  fields.Read("progressText", progressText);
}

void LoadingMgr::OnFirstFrame() {
  if (targetSceneName.empty()) targetSceneName = "Home";
  if (actionInScene) actionInScene();
  startTime_ = platform::Time::timeAsDouble();
  platform::StartRoutine(*this, LoadAsyncScene());
}

void LoadingMgr::OnDeactivate() {
  if (actionOutScene) actionOutScene();
}

float LoadingMgr::Progress() const {
  // The start time is negative until the first frame has run.
  if (startTime_ < 0) return 0;
  const float share = std::clamp(percentFakeLoading, 0.f, 1.f);
  // With a share of 0.96, a load that is half done shows 0.96 + 0.04 * 0.5 = 0.98.
  if (load_) return share + (1 - share) * load_->progress();
  const double elapsed = platform::Time::timeAsDouble() - startTime_;
  // A wait of zero counts as complete, which avoids dividing by it. Otherwise 0.3 s of 0.6 s shows
  // 0.96 * 0.5 = 0.48.
  const float waited = timeFakeLoading > 0 ? static_cast<float>(elapsed / timeFakeLoading) : 1.f;
  return share * std::clamp(waited, 0.f, 1.f);
}

void LoadingMgr::OnUpdate() {
  const float p = Progress();
  if (auto* fill = gameObject().world().Get(progressFill)) fill->transform().rect.anchorMax.x = p;
  if (auto* text = progressText.get()) text->text = std::to_string(static_cast<int>(std::lround(p * 100))) + "%";
}

platform::Routine LoadingMgr::LoadAsyncScene() {
  co_await platform::WaitForSeconds{timeFakeLoading};
  platform::Log::Info("LoadingMgr: loading scene \"" + targetSceneName + "\"");
  load_ = platform::SceneManager::LoadSceneAsync(targetSceneName);
  // The switch tears this component down; a failed load leaves it waiting with the error logged.
  while (true) co_await platform::NextFrame{};
}

}  // namespace VantorFramework
