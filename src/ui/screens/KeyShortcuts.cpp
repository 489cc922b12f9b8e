/*
 * Turns keys into clicks on the buttons of whatever is on top, so a shortcut runs the same
 * handlers as a pointer. Back and Press look for a covering placeholder first, then a popup, then
 * the gameplay screen, and stop at the first one found even if its button can't be clicked. Only
 * Press goes on to the home screen. OnUpdate feeds Escape to Back; Press gets its key from its
 * caller.
 */
#include "ui/screens/KeyShortcuts.h"

#include <cctype>
#include <string>

#include "core/GameMgr.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "resources/SimplePool.h"
#include "ui/PopupMgr.h"
#include "ui/screens/ScreenCommon.h"
#include "ui/screens/UIGameplay.h"
#include "util/TransformExtension.h"

namespace {

// CheckPopupActive has already proved that the entry exists, which is why FindInfo is dereferenced
// unchecked. The last test also rejects a screen whose canvas is hidden.
platform::GameObject* Shown(UIName name) {
  auto* gm = VantorFramework::GameMgr::instance;
  if (!gm || !gm->popupMgr || !gm->popupMgr->CheckPopupActive(name)) return nullptr;
  auto* go = VantorFramework::SimplePool::GetLastActiveobj(gm->popupMgr->FindInfo(name)->uiPrefab);
  return go && go->activeInHierarchy() ? go : nullptr;
}

// Clicks the named button of a shown screen, as a pointer click would.
bool Click(platform::GameObject* screen, const char* button) {
  if (!screen) return false;
  auto* t = VantorFramework::TransformExtension::FindTransformRecursive(screen->transform(), button);
  auto* b = t ? t->gameObject().GetComponent<platform::Button>() : nullptr;
  if (!b || !b->interactable || !t->gameObject().activeInHierarchy()) return false;
  b->onClick.Invoke();
  return true;
}

// The popup on top, topmost first: the tutorial may show over settings and the reverse, so
// the later sibling wins.
platform::GameObject* TopPopup() {
  platform::GameObject* best = nullptr;
  for (UIName name : {UIName::PopupSetting, UIName::PopupTutorial}) {
    auto* go = Shown(name);
    if (!go) continue;
    // Sibling indexes compare only under one parent; for popups on different canvases settings,
    // tried first, wins.
    if (!best || (best->transform().parent() == go->transform().parent() &&
                  go->transform().GetSiblingIndex() > best->transform().GetSiblingIndex()))
      best = go;
  }
  return best;
}

// A full-screen ad or the consent form covers the game: keys must not act beneath it.
platform::GameObject* Covering() {
  auto* world = platform::World::CurrentOrNull();
  if (!world) return nullptr;
  if (auto* ad = world->Find("AdPlaceholder")) return ad;
  return world->Find("ConsentForm");
}

}  // namespace

void KeyShortcuts::OnUpdate() {
  if (platform::Input::GetKeyDown(platform::KeyCode::Escape)) Back();
}

bool KeyShortcuts::Back() {
  // Only what the covering placeholder itself offers: the ad's close button.
  if (auto* cover = Covering()) return Click(cover, "bt_CloseAd");
  if (auto* popup = TopPopup()) return Click(popup, "bt_close");
  if (auto* gameplay = Shown(UIName::UIGameplay)) {
    auto* ui = gameplay->GetComponent<UIGameplay>();
    // An open menu takes the first Escape; the next one reaches bt_home.
    if (ui && screens::IsActive(ui->goMenuOption)) {
      ui->HideMenuOption();
      return true;
    }
    return Click(gameplay, "bt_home");
  }
  return false;
}

bool KeyShortcuts::Press(char key) {
  // The cast matters because toupper is undefined for negative char values; 's' and 'S' act alike.
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (Covering()) return false;
  if (auto* popup = TopPopup()) {
    if (key == 'M') return Click(popup, "bt_music");
    if (key == 'N') return Click(popup, "bt_sound");
    if (key == 'H') return Click(popup, "bt_home");
    // Keys don't fall through an open popup: 'R' does nothing here even with gameplay beneath.
    return false;
  }
  if (auto* gameplay = Shown(UIName::UIGameplay)) {
    switch (key) {
      case 'S': return Click(gameplay, "bt_setting");
      case 'H': return Click(gameplay, "bt_home");
      case 'R': return Click(gameplay, "bt_restart");
      case 'T': return Click(gameplay, "bt_tutorial");
      default: return false;
    }
  }
  if (auto* home = Shown(UIName::UIHome)) {
    if (key == 'S') return Click(home, "bt_setting");
    // '3' clicks "mode3".
    if (key >= '1' && key <= '5') return Click(home, ("mode" + std::string(1, key)).c_str());
  }
  return false;
}
