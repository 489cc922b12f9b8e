/*
 * Wires the popup's buttons and keeps its two switches in step with the saved preferences. The
 * switch buttons are looked up by name when components are gathered; a click stores the inverted
 * preference, then reads it back to draw the switch. Showing the popup takes one clock hold and
 * hiding it gives that hold back, with holding_ remembering whether there is one to give.
 */
#include "ui/screens/PopupSetting.h"

#include <stdexcept>

#include "core/GameMgr.h"
#include "core/SceneMgr.h"
#include "data/PrefsMgr.h"
#include "resources/SimplePool.h"
#include "ui/screens/ScreenCommon.h"
#include "util/TransformExtension.h"

#include "ads/AdsMgr.h"

using VantorFramework::PrefsMgr;

namespace {
// Throws on a missing object as well as on one without a Button, so a faulty template shows up
// while components are gathered and not at a later click.
platform::Button* FindButton(const platform::Transform& root, const char* name) {
  auto* t = VantorFramework::TransformExtension::FindTransformRecursive(root, name);
  auto* b = t ? t->gameObject().GetComponent<platform::Button>() : nullptr;
  if (!b) throw std::runtime_error(std::string("PopupSetting: the template has no button \"") + name + "\"");
  return b;
}

// A missing "on" or "off" child is skipped, and the other one still follows the state.
void ShowSwitch(platform::Button* button, bool on) {
  if (!button) return;
  platform::Transform& t = button->transform();
  if (auto* onChild = t.Find("on")) onChild->gameObject().SetActive(on);
  if (auto* offChild = t.Find("off")) offChild->gameObject().SetActive(!on);
}

}  // namespace

void PopupSetting::GetAllComponents() {
  BaseUI::GetAllComponents();
  bt_music = FindButton(transform(), "bt_music");
  bt_sound = FindButton(transform(), "bt_sound");
}

void PopupSetting::SetUIEvents() {
  BaseUI::SetUIEvents();
  screens::OnClick(transform(), "bt_music", [this] {
    PrefsMgr::IsMusicOn(!PrefsMgr::IsMusicOn());
    UpdateStatusMusic(PrefsMgr::IsMusicOn());
  });
  screens::OnClick(transform(), "bt_sound", [this] {
    PrefsMgr::IsSoundOn(!PrefsMgr::IsSoundOn());
    UpdateStatusSound(PrefsMgr::IsSoundOn());
  });
  screens::OnClick(transform(), "bt_close", [this] { VantorFramework::SimplePool::Despawn(gameObject()); });
  screens::OnClick(transform(), "bt_home", [this] {
    auto& gm = screens::Game();
    gm.sceneMgr->LoadSceneHome();
    VantorFramework::SimplePool::Despawn(gameObject());
    if (gm.adsMgr) gm.adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General, {});
  });
}

void PopupSetting::OnActivate() {
  BaseUI::OnActivate();
  // Activation repeated without a deactivation between takes no second hold, which the single
  // release could not undo.
  if (!holding_) screens::HoldClock();
  holding_ = true;
  UpdateStatusMusic(PrefsMgr::IsMusicOn());
  UpdateStatusSound(PrefsMgr::IsSoundOn());
}

void PopupSetting::OnDeactivate() {
  BaseUI::OnDeactivate();
  if (holding_) screens::ReleaseClock();
  holding_ = false;
}

void PopupSetting::UpdateStatusMusic(bool isTurnOn) { ShowSwitch(bt_music.get(), isTurnOn); }

void PopupSetting::UpdateStatusSound(bool isTurnOn) { ShowSwitch(bt_sound.get(), isTurnOn); }
