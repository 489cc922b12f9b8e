/*
 * Gives the screens access to objects by id, click wiring with sound, and a counted stop of the
 * game clock. Game and Require throw when something is missing, while Object, SetActive, IsActive
 * and Child put up with it. HoldClock and ReleaseClock share one counter, so callers must pair
 * them.
 */
#include "ui/screens/ScreenCommon.h"

#include <stdexcept>
#include <string>

#include "audio/AudioMgr.h"
#include "core/GameMgr.h"
#include "gameplay/GameplayMgr.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "util/TransformExtension.h"

namespace screens {

VantorFramework::GameMgr& Game() {
  if (!VantorFramework::GameMgr::instance) throw std::runtime_error("screens: GameMgr has not started");
  return *VantorFramework::GameMgr::instance;
}

void PlayClick() {
  auto* gm = VantorFramework::GameMgr::instance;
  if (gm && gm->audioMgr) gm->audioMgr->PlaySound(SoundID::ClickButton, false);
}

void OnClick(const platform::Transform& root, std::string_view name, std::function<void()> onClick) {
  // The sound goes first, so a handler that despawns its own popup or throws can't suppress it.
  VantorFramework::TransformExtension::AddOnClickEventToButton(root, name, [onClick = std::move(onClick)] {
    PlayClick();
    onClick();
  });
}

platform::GameObject* Object(platform::ObjectId id) {
  auto* w = platform::World::CurrentOrNull();
  return w && id ? w->Get(id) : nullptr;
}

void SetActive(platform::ObjectId id, bool on) {
  if (auto* go = Object(id)) go->SetActive(on);
}

bool IsActive(platform::ObjectId id) {
  auto* go = Object(id);
  return go && go->activeSelf();
}

platform::ObjectId Child(platform::ObjectId parent, std::string_view name) {
  auto* go = Object(parent);
  if (!go) return {};
  auto* t = go->transform().Find(name);
  return t ? t->gameObject().id() : platform::ObjectId{};
}

platform::ObjectId Require(const platform::Transform& root, std::string_view name) {
  auto* t = VantorFramework::TransformExtension::FindTransformRecursive(root, name);
  if (!t)
    throw std::runtime_error("screen '" + root.name() + "' has no part \"" + std::string(name) + "\"");
  return t->gameObject().id();
}

}  // namespace screens

namespace screens {
namespace {
// With two popups up this is 2: the first release leaves 1 and the clock stays at 0, the second
// reaches 0 and starts it.
int clockHolds = 0;
GameplayMgr* Stage() {
  auto* gm = VantorFramework::GameMgr::instance;
  return gm ? gm->gameplayMgr.get() : nullptr;
}
}  // namespace

// The slots' sounds stop with the clock, or they would play on to the end of their pass
// while the dances stand still, and be silent after it until the next restart.
void HoldClock() {
  if (clockHolds++ == 0)
    if (auto* stage = Stage()) stage->PauseAllSlot();
  platform::Time::SetTimeScale(0);
}

bool ReleaseClock() {
  // A release without a hold leaves the count at 0; a negative count would make the next HoldClock
  // miss its test for 0 and skip pausing the slots.
  if (clockHolds > 0) --clockHolds;
  if (clockHolds > 0) return false;
  platform::Time::SetTimeScale(1);
  if (auto* stage = Stage()) stage->ResumeAllSlot();
  return true;
}

int ClockHolds() { return clockHolds; }

}  // namespace screens

#include "platform/ui.h"
#include "ui/PopupMgr.h"
namespace screens {

platform::GameObject& Show(UIName name, CanvasType canvas) {
  platform::GameObject& go = Game().popupMgr->ShowPopup(name, canvas);
  VantorFramework::PopupMgr::SettleInParent(go.transform());
  return go;
}

}  // namespace screens
