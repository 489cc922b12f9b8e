/*
 * Runs the stage screen: it fills the palette for the selected mode, turns a press on a palette
 * button into a drag that can drop a beat on a slot, and drives the slot menu, unlock rewards and
 * recording. Activation builds the lock list before the palette, which reads it. A drag starts on
 * pointer down, is carried by a looping tween that polls the touches, and finishes in EndDrag. A
 * button's "off" child marks its beat as taken, so it has to be cleared when the beat misses or
 * leaves the stage.
 */
#include "ui/screens/UIGameplay.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/SceneMgr.h"
#include "core/UIMgr.h"
#include "data/GameDataMgr.h"
#include "data/PrefsMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "ui/HousePlaceholders.h"
#include "ui/PopupMgr.h"
#include "ui/screens/ScreenCommon.h"
#include "util/GameobjectExtension.h"
#include "util/TransformExtension.h"
#include "util/UltilsFuntion.h"

#include "ads/AdsMgr.h"
#include "services/RemoteConfigMgr.h"

using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;
using VantorFramework::PrefsMgr;
using VantorFramework::TransformExtension;

namespace {

// Prefers the manager's camera and falls back to the platform's main one; the result can still be
// null, so callers check it.
const platform::Camera* MainCamera() {
  if (auto* gm = GameMgr::instance)
    if (auto* cam = gm->mainCamera.get()) return cam;
  return platform::Camera::main();
}

void ShowInterstitial() {
  if (auto* gm = GameMgr::instance; gm && gm->adsMgr)
    gm->adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General, {});
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The null id returned for a missing button or child needs no check by callers: screens::SetActive
// ignores it and screens::IsActive answers false.
platform::ObjectId OnChild(const platform::ComponentRef<platform::Button>& button) {
  auto* b = button.get();
  auto* on = b ? b->transform().Find("on") : nullptr;
  return on ? on->gameObject().id() : platform::ObjectId{};
}

// A UI object's world position is its pivot's screen point. The layout has to know the object
// first (it was just shown), or it would put the object back at its anchored place.
void PlaceAtScreenPoint(platform::Transform& t, platform::Vec2 screen) {
  platform::Canvas::LayoutNow();
  t.SetPosition({screen.x, screen.y, 0});
  platform::Canvas::LayoutNow();
}

}  // namespace

void UIGameplay::OnCreate() {
  BaseUI::OnCreate();
  if (auto* gm = GameMgr::instance; gm && gm->uiMgr) gm->uiMgr->uiGameplay = this;
}

void UIGameplay::LoadPrefab() {
  btBeatPrefab = platform::Resources::LoadPrefab("UI/bt_beat");
  // SetUiBeat dereferences the template without a check, so a missing one has to stop here.
  if (!btBeatPrefab) throw std::runtime_error("UIGameplay: no beat button template \"UI/bt_beat\"");
}

void UIGameplay::GetAllComponents() {
  BaseUI::GetAllComponents();
  rectBeatDraging = screens::Require(transform(), "beatDraging");
  trContentBeats = screens::Require(transform(), "ContentBeat");
  // Found before the two pause buttons, which are searched inside the menu and not in the whole
  // screen.
  goMenuOption = screens::Require(transform(), "menuOption");
  auto& menu = screens::Object(goMenuOption)->transform();
  auto button = [&](const char* name) {
    auto* go = screens::Object(screens::Require(menu, name));
    auto* b = go->GetComponent<platform::Button>();
    if (!b) throw std::runtime_error(std::string("UIGameplay: \"") + name + "\" has no button");
    return platform::ComponentRef<platform::Button>(b);
  };
  bt_pauseCurrentSound = button("bt_pausecurrent");
  bt_pauseOtherSound = button("bt_pauseother");
  footer_ = screens::Require(transform(), "footer");
  btRecord_ = screens::Require(transform(), "bt_record");
  soundOff_ = screens::Require(transform(), "soundOff");
  txtHint_ = screens::Require(transform(), "txt_hint");
}

void UIGameplay::SetUIEvents() {
  BaseUI::SetUIEvents();
  platform::Transform& root = transform();
  screens::OnClick(root, "bt_setting",
                   [] { screens::Show(UIName::PopupSetting, CanvasType::CanvasPopupGameplay); });
  screens::OnClick(root, "bt_home", [] {
    screens::Game().sceneMgr->LoadSceneHome();
    ShowInterstitial();
  });
  screens::OnClick(root, "bt_tutorial",
                   [] { screens::Show(UIName::PopupTutorial, CanvasType::CanvasPopupGameplay); });
  // The event comes back to this screen through OnRestartHandle, which clears the palette's marks
  // and any drag.
  screens::OnClick(root, "bt_restart", [] {
    screens::Game().gameEvents->onRestart.Raise();
    ShowInterstitial();
  });
  auto& menu = screens::Object(goMenuOption)->transform();
  // Does more than close the menu: the selected slot, if there is one, also loses its beat.
  screens::OnClick(menu, "bt_closemenu", [this] {
    HideMenuOption();
    if (auto* slot = GeneralVariables::slotSelected.get()) slot->RemoveBeat();
  });
  screens::OnClick(menu, "bt_pausecurrent", [this] { ToggleMuteCurrent(); });
  screens::OnClick(root, "bt_record", [this] { ToggleRecording(); });
  screens::OnClick(menu, "bt_pauseother", [this] { ToggleMuteOthers(); });
}

void UIGameplay::AddDelegateEvent() {
  auto* gm = GameMgr::instance;
  if (!gm || !gm->gameEvents) throw std::runtime_error("UIGameplay: no event hub to subscribe to");
  // Each Add here is matched by a Remove with the same object and method in RemoveDelegateEvent; a
  // new subscription needs both.
  gm->gameEvents->onRemoveBeat.Add(this, &UIGameplay::OnRemoveBeatHandle);
  gm->gameEvents->onRestart.Add(this, &UIGameplay::OnRestartHandle);
}

void UIGameplay::RemoveDelegateEvent() {
  auto* gm = GameMgr::instance;
  // Unlike AddDelegateEvent this doesn't throw: with the manager or its hub gone there is nothing
  // left to unsubscribe from.
  if (!gm || !gm->gameEvents) return;
  gm->gameEvents->onRemoveBeat.Remove(this, &UIGameplay::OnRemoveBeatHandle);
  gm->gameEvents->onRestart.Remove(this, &UIGameplay::OnRestartHandle);
}

void UIGameplay::OnFirstFrame() {
  if (PrefsMgr::GetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay)) {
    // Cleared before the popup is shown, so the tutorial opens by itself just once.
    PrefsMgr::SetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay, false);
    screens::Show(UIName::PopupTutorial, CanvasType::CanvasPopupGameplay);
  }
}

void UIGameplay::OnActivate() {
  // Numbers this showing, so that the reward callback in OnPointerClickBeat can recognise one that
  // was asked for earlier.
  ++showing_;
  ShowRecordState();
  LoadBeatsLock();
  SetUiBeat();
  screens::SetActive(rectBeatDraging, false);
  HideMenuOption();
}

void UIGameplay::OnDeactivate() {
  StopRecording();  // leaving the stage ends the recording
  if (!draggingBeat_.empty()) {
    // The button of a beat still in the air is freed first, because EndDrag clears draggingBeat_
    // and the id would be lost.
    if (auto off = OffOf(draggingBeat_)) screens::SetActive(off, false);
    EndDrag();
  }
}

const std::vector<std::string>& UIGameplay::ModeBeats() const {
  auto& data = screens::Game().gameDataMgr->dictModePlayBeats;
  auto it = data.find(GeneralVariables::modeSelected);
  // Modes count from 0 in the code and from 1 in the message, so a stored value of 2 is reported
  // as mode 3.
  if (it == data.end())
    throw std::runtime_error("UIGameplay: the catalogue has no beats for mode " +
                             std::to_string(static_cast<int>(GeneralVariables::modeSelected) + 1));
  return it->second;
}

// Starts from the catalogue at each activation, so an unlock earned through a reward lasts until
// the screen is next shown.
void UIGameplay::LoadBeatsLock() {
  beatsLock.clear();
  auto& beats = screens::Game().gameDataMgr->dictDataBeat;
  for (const auto& id : ModeBeats()) {
    auto it = beats.find(id);
    // OnActivate runs this before SetUiBeat, so the check also covers the at() lookup in
    // SetInfoButtonBeat.
    if (it == beats.end()) throw std::runtime_error("UIGameplay: beat \"" + id + "\" is not in the catalogue");
    if (it->second.isLockByAds) beatsLock.push_back(id);
  }
  using VantorFramework::FirebaseRemoteKey;
  if (auto* remote = screens::Game().remoteConfigMgr) {
    // Both conditions have to hold: the remote switch unlocks nothing while the remote version
    // differs from this build's. The versions are compared as text, so "1.2" doesn't match
    // "1.2.0".
    if (remote->GetValueRemoteConfig<bool>(FirebaseRemoteKey::IsUnlockAllItem) &&
        remote->GetValueRemoteConfig<std::string>(FirebaseRemoteKey::VersionGameUnlockAllItem) ==
            platform::Application::version())
      beatsLock.clear();
  }
}

void UIGameplay::SetUiBeat() {
  dictButtonBeats.clear();
  const auto& ids = ModeBeats();
  const int n = static_cast<int>(ids.size());
  auto* content = screens::Object(trContentBeats);
  platform::Transform& tr = content->transform();
  while (tr.childCount() < n) platform::Instantiate(*btBeatPrefab, &tr);
  // Buttons are reused between modes. With 10 beats after a palette of 12, children 10 and 11 are
  // hidden, not destroyed, and a longer list shows them again.
  for (int i = n; i < tr.childCount(); ++i) tr.GetChild(i)->gameObject().SetActive(false);
  for (int i = 0; i < n; ++i) {
    const std::string& id = ids[i];
    platform::Transform& button = *tr.GetChild(i);
    button.gameObject().SetActive(true);
    // A reused button can still show "off" from the beat it carried before.
    if (auto* off = TransformExtension::FindTransformRecursive(button, "off")) off->gameObject().SetActive(false);
    if (auto* ads = TransformExtension::FindTransformRecursive(button, "ads")) ads->gameObject().SetActive(Contains(beatsLock, id));
    SetInfoButtonBeat(button, id);
    // Two buttons with one id would share a map entry, and ButtonOf could then reach just the
    // later one.
    if (dictButtonBeats.count(id)) throw std::runtime_error("UIGameplay: mode lists beat \"" + id + "\" twice");
    dictButtonBeats[id] = button.gameObject().id();
    // buttonsWired_ counts the children that already have handlers. After a palette of 10, one of
    // 12 wires just children 10 and 11; without this test each activation would add another pair
    // and one press would be handled several times.
    if (i >= buttonsWired_) {
      // The handlers read the id at event time, so one pair serves every later palette.
      auto idAt = [this, i]() -> std::string {
        // An index past the end of the current list gives an empty id, which both handlers ignore.
        const auto& list = ModeBeats();
        return i < static_cast<int>(list.size()) ? list[i] : std::string();
      };
      VantorFramework::GameobjectExtension::AddEventTriggerEvent(
          button.gameObject(), platform::PointerEventType::PointerDown, [this, idAt](platform::PointerEventData&) {
            if (auto id = idAt(); !id.empty()) OnPointerDownBeat(id);
          });
      VantorFramework::GameobjectExtension::AddEventTriggerEvent(
          button.gameObject(), platform::PointerEventType::PointerClick, [this, idAt](platform::PointerEventData&) {
            if (auto id = idAt(); !id.empty()) OnPointerClickBeat(id);
          });
      buttonsWired_ = i + 1;
    }
  }
}

void UIGameplay::SetInfoButtonBeat(platform::Transform& trButton, const std::string& idBeat) {
  auto* icon = trButton.Find("icon");
  auto* image = icon ? icon->gameObject().GetComponent<platform::Image>() : nullptr;
  if (!image) throw std::runtime_error("UIGameplay: the beat button has no image \"icon\"");
  const auto& path = screens::Game().gameDataMgr->dictDataBeat.at(idBeat).iconOnPath;
  // An empty path clears the sprite, or a reused button would keep the icon of its former beat.
  image->sprite = path.empty() ? nullptr : VantorFramework::UltilsFuntion::LoadSpriteFromPath(path);
}

// An id outside the current palette gives a null id; OffOf and AdsOf pass that on, and
// screens::SetActive does nothing with it.
platform::ObjectId UIGameplay::ButtonOf(const std::string& idBeat) const {
  auto it = dictButtonBeats.find(idBeat);
  return it == dictButtonBeats.end() ? platform::ObjectId{} : it->second;
}

platform::ObjectId UIGameplay::OffOf(const std::string& idBeat) const {
  auto* go = screens::Object(ButtonOf(idBeat));
  auto* t = go ? TransformExtension::FindTransformRecursive(go->transform(), "off") : nullptr;
  return t ? t->gameObject().id() : platform::ObjectId{};
}

platform::ObjectId UIGameplay::AdsOf(const std::string& idBeat) const {
  auto* go = screens::Object(ButtonOf(idBeat));
  auto* t = go ? TransformExtension::FindTransformRecursive(go->transform(), "ads") : nullptr;
  return t ? t->gameObject().id() : platform::ObjectId{};
}

void UIGameplay::OnPointerDownBeat(const std::string& idBeat) {
  // Refused while another drag runs, while the beat is taken (its "off" child is active) and while
  // it is locked. A locked beat is handled by OnPointerClickBeat instead.
  if (GeneralVariables::isDraggingBeat || screens::IsActive(OffOf(idBeat)) || Contains(beatsLock, idBeat)) return;
  HideMenuOption();
  GeneralVariables::isDraggingBeat = true;
  draggingBeat_ = idBeat;
  // Marked as taken from the moment it is lifted, before it is known whether it will land;
  // FollowerStep takes the mark back after a miss.
  screens::SetActive(OffOf(idBeat), true);
  tweenDragging.Kill(false);
  if (auto* follower = screens::Object(rectBeatDraging)) {
    follower->SetActive(true);
    auto* icon = screens::Object(ButtonOf(idBeat))->transform().Find("icon");
    auto* from = icon ? icon->gameObject().GetComponent<platform::Image>() : nullptr;
    if (auto* to = follower->GetComponent<platform::Image>(); to && from) to->sprite = from->sprite;
    const platform::Vec3 p = platform::Input::mousePosition();
    PlaceAtScreenPoint(follower->transform(), {p.x, p.y});
  }
  // The delayed call itself does nothing. It is kept looping for its OnUpdate, which runs
  // FollowerStep until EndDrag kills the tween.
  tweenDragging = platform::Tweens::DelayedCall(10.f, [] {}).SetLoops(-1).OnUpdate([this, idBeat] { FollowerStep(idBeat); });
}

// The id comes by value, so it doesn't depend on draggingBeat_ or on the tween's callback, both of
// which EndDrag lets go.
void UIGameplay::FollowerStep(std::string idBeat) {
  // A stopped game clock (a popup is up) holds the drag where it is, drop included.
  if (platform::Time::timeScale() == 0) return;
  auto* follower = screens::Object(rectBeatDraging);
  const platform::Touch* lifted = nullptr;
  platform::Touch last;
  for (int i = 0; i < platform::Input::touchCount(); ++i) {
    platform::Touch t = platform::Input::GetTouch(i);
    // The first touch still down moves the follower and ends the step, so with several fingers on
    // the screen the drop waits until none is left.
    if (t.phase != platform::TouchPhase::Ended && t.phase != platform::TouchPhase::Canceled) {
      if (follower) PlaceAtScreenPoint(follower->transform(), t.position);
      return;
    }
    // Of several touches ending in one frame the first listed sets the drop point. With no touch
    // reported at all, lifted stays null and the follower's last position counts.
    if (!lifted) {
      last = t;
      lifted = &last;
    }
  }
  // The finger is up: this is the drop. A lift in this very frame is dropped where it happened.
  if (follower && lifted) PlaceAtScreenPoint(follower->transform(), lifted->position);
  bool placed = false;
  const platform::Camera* cam = MainCamera();
  if (follower && cam) {
    const platform::Vec3 world = cam->ScreenToWorldPoint(follower->transform().position());
    // The ray has length 0, so it tests the single point under the follower and its direction
    // doesn't matter.
    const platform::RaycastHit2D hit = platform::Physics2D::Raycast({world.x, world.y}, {1, 0}, 0);
    auto* slot = hit ? hit.gameObject()->GetComponent<SlotBeatController>() : nullptr;
    // A filled slot refuses the drop: its beat has to be removed before another can take the
    // place.
    if (slot && slot->isEmpty) {
      // A failure in ApplyBeat is logged and treated as a miss. Letting it escape would skip
      // EndDrag and leave isDraggingBeat set, and OnPointerDownBeat would then refuse further
      // drags.
      try {
        slot->ApplyBeat(idBeat);
        placed = true;
      } catch (const std::exception& e) {
        platform::Log::Error(std::string("UIGameplay: beat \"") + idBeat + "\" could not be placed: " + e.what());
      }
    }
  }
  // A placed beat keeps its mark until it is removed, the stage restarts or the palette is built
  // again.
  if (!placed) screens::SetActive(OffOf(idBeat), false);
  if (placed && !PrefsMgr::IsSoundOn())
    if (auto* gm = GameMgr::instance; gm && gm->popupMgr)
      gm->popupMgr->ShowPopupText("Sound is off: switch it on in Settings to hear your crew", CanvasType::CanvasPopupGeneral);
  EndDrag();
}

// Shared by the drop, a restart and leaving the screen. It doesn't touch the "off" mark, because
// the caller is the one who knows whether the beat landed; callers that need the id must use it
// before this clears it.
void UIGameplay::EndDrag() {
  GeneralVariables::isDraggingBeat = false;
  draggingBeat_.clear();
  screens::SetActive(rectBeatDraging, false);
  tweenDragging.Kill(false);
  tweenDragging = {};
}

void UIGameplay::OnPointerClickBeat(const std::string& idBeat) {
  // The counterpart of the test in OnPointerDownBeat: that one turns locked beats away, this one
  // turns away those that are not locked.
  if (!Contains(beatsLock, idBeat) || GeneralVariables::isDraggingBeat) return;
  screens::SetActive(OffOf(idBeat), false);
  screens::SetActive(AdsOf(idBeat), true);
  auto* gm = GameMgr::instance;
  if (!gm || !gm->adsMgr) return;
  house::SetRewardSubject(idBeat);
  // The ad can finish after this screen is gone, so the callback holds a reference it can test for
  // null instead of a bare this.
  platform::ComponentRef<UIGameplay> self(this);
  const uint64_t showing = showing_;
  gm->adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General, [self, showing, idBeat] {
    // A reward for an earlier showing unlocks nothing: the lock list was rebuilt since.
    UIGameplay* ui = self.get();
    if (!ui || ui->showing_ != showing) return;
    screens::SetActive(ui->AdsOf(idBeat), false);
    // Once off the list the beat can be dragged, since OnPointerDownBeat checks the same list.
    std::erase(ui->beatsLock, idBeat);
    ui->CelebrateUnlock(idBeat);
    platform::Log::Info("UIGameplay: beat \"" + idBeat + "\" unlocked for this visit");
  });
}

void UIGameplay::ShowMenuOption() {
  auto* menu = screens::Object(goMenuOption);
  if (!menu) return;
  // Switched off first, so that a menu already open for another slot is activated afresh.
  menu->SetActive(false);
  menu->SetActive(true);
  // The switch for the others starts as off at each opening, while the one for the current slot is
  // read from the slot itself.
  screens::SetActive(OnChild(bt_pauseOtherSound), false);
  SlotBeatController* slot = GeneralVariables::slotSelected.get();
  screens::SetActive(OnChild(bt_pauseCurrentSound), slot && slot->IsPausing());
  // With no slot selected or no camera the menu still opens, but it isn't moved to a character.
  if (slot)
    if (const platform::Camera* cam = MainCamera()) {
      const platform::Vec3 p = cam->WorldToScreenPoint(slot->transform().position());
      const platform::Vec2 at = MenuPoint({p.x, p.y});
      PlaceAtScreenPoint(menu->transform(), at);
      // The arrow on the menu's top edge points up at the character, wherever the menu was
      // moved to stay inside the screen.
      if (auto* arrow = menu->transform().Find("arrow")) {
        const platform::Rect box = platform::GetScreenRect(menu->transform()).Bounds();
        // Screen pixels per layout unit. A box 600 pixels wide for a rect of 300 gives 2; the
        // limit is then 300 - 100 = 200 pixels, and the arrow moves at most 100 units to either
        // side. The max keeps a rect of zero width from causing a division by zero.
        const float perUnit = box.width / std::max(1.f, platform::GetRectSize(menu->transform()).x);
        const float limit = box.width / 2 - 50 * perUnit;
        arrow->rect.anchoredPosition.x = std::clamp(p.x - at.x, -limit, limit) / perUnit;
      }
    }
  screens::SetActive(txtHint_, false);
}

// The menu sits on the strip between the front row's feet and the palette (over the hint's
// line), centred under its character and kept inside the screen: over the stage it covered the
// neighbours, and a tap meant for one of them landed on the menu.
platform::Vec2 UIGameplay::MenuPoint(platform::Vec2 feet) const {
  auto* menu = screens::Object(goMenuOption);
  auto* footer = screens::Object(footer_);
  if (!menu || !footer) return feet;
  // ShowMenuOption has only just activated the menu, so a layout pass has to come before its box
  // is measured.
  platform::Canvas::LayoutNow();
  const platform::Rect box = platform::GetScreenRect(menu->transform()).Bounds();
  const platform::Rect bar = platform::GetScreenRect(footer->transform()).Bounds();
  // For a box 400 wide and 200 high the margin is 24 and half is 224. On a screen 1080 wide x
  // stays between 224 and 856, so feet at 100 give 224. A screen of 448 or less leaves no such
  // range, and the menu is centred.
  const float margin = box.height * 0.12f;
  const float half = box.width / 2 + margin;
  const float x = platform::Screen::width() > 2 * half
                      ? std::clamp(feet.x, half, static_cast<float>(platform::Screen::width()) - half)
                      : platform::Screen::width() / 2.f;
  // Bottom edge on the palette's hint line (the pivot is the menu's bottom centre).
  return {x, bar.y + bar.height - box.height * 0.45f};
}

// The hint returns to the strip that ShowMenuOption took from it. Calling this with the menu
// already hidden is fine, so callers don't check first.
void UIGameplay::HideMenuOption() {
  screens::SetActive(goMenuOption, false);
  screens::SetActive(txtHint_, true);
}

void UIGameplay::OnUpdate() {
  // With Sound off the crew dances in silence: the stage says so.
  const bool soundOn = PrefsMgr::IsSoundOn();
  // The sign should be active exactly when sound is off, so equal values mean it is out of step.
  // With sound on and the sign still active, both are true and it gets hidden.
  if (screens::IsActive(soundOff_) == soundOn) screens::SetActive(soundOff_, !soundOn);
  ShowHint();
  // A recorder failure and the time limit end the recording the same way as the button does;
  // StopRecording works out which message to show.
  if (recorder_.recording()) {
    if (recorder_.failed() || recorder_.seconds() >= recordLimitSeconds) StopRecording();
    else ShowRecordState();
  }
  // Any press outside the open menu closes it: on the sand, an empty slot, the palette or
  // another character (whose own tap then opens its menu).
  auto* menu = screens::Object(goMenuOption);
  if (!menu || !menu->activeSelf()) return;
  const platform::Rect box = platform::GetScreenRect(menu->transform()).Bounds();
  for (int i = 0; i < platform::Input::touchCount(); ++i) {
    const platform::Touch touch = platform::Input::GetTouch(i);
    // Only a touch that begins in this frame counts, so a finger already resting on the screen
    // doesn't close the menu. A press inside the box is left to the menu's own buttons.
    if (touch.phase == platform::TouchPhase::Began && !box.Contains(touch.position)) {
      HideMenuOption();
      return;
    }
  }
}

void UIGameplay::ToggleMuteCurrent() {
  auto* events = screens::Game().gameEvents;
  SlotBeatController* slot = GeneralVariables::slotSelected.get();
  const platform::ObjectId on = OnChild(bt_pauseCurrentSound);
  // The switch's state lives in its "on" child: active means the beat is paused, so this press
  // resumes it. The child is flipped after the event has been raised.
  if (screens::IsActive(on)) events->onResumeBeat.Raise(slot);
  else events->onPauseBeat.Raise(slot);
  screens::SetActive(on, !screens::IsActive(on));
}

void UIGameplay::ToggleMuteOthers() {
  auto* events = screens::Game().gameEvents;
  SlotBeatController* slot = GeneralVariables::slotSelected.get();
  const platform::ObjectId on = OnChild(bt_pauseOtherSound);
  // ShowMenuOption clears this "on" child at each opening, so the first press afterwards pauses
  // the others and the next one resumes them.
  if (screens::IsActive(on)) events->onResumeOtherBeats.Raise(slot);
  else events->onPauseOtherBeats.Raise(slot);
  screens::SetActive(on, !screens::IsActive(on));
  // Soloing a muted character unmutes it; its own switch shows that.
  screens::SetActive(OnChild(bt_pauseCurrentSound), slot && slot->IsPausing());
}

void UIGameplay::OnRemoveBeatHandle(SlotBeatController* slot) {
  if (!slot) return;
  // Frees the beat's palette button for another drag. The slot must still carry the id of the beat
  // being removed when the event is raised, or the wrong button or none is freed.
  if (auto off = OffOf(slot->id)) screens::SetActive(off, false);
}

void UIGameplay::OnRestartHandle() {
  // Going through the whole palette also frees the beat in the air, so EndDrag below needs no
  // separate unmarking as in OnDeactivate.
  for (auto& [id, button] : dictButtonBeats) screens::SetActive(OffOf(id), false);
  // A drag cut short by the restart must not land on the emptied stage afterwards.
  if (!draggingBeat_.empty()) EndDrag();
  screens::SetActive(rectBeatDraging, false);
  HideMenuOption();
}

namespace {
// Without a popup manager the message still reaches the log.
void Toast(const std::string& text) {
  if (auto* gm = GameMgr::instance; gm && gm->popupMgr) gm->popupMgr->ShowPopupText(text, CanvasType::CanvasPopupGeneral);
  platform::Log::Info("record: " + text);
}

// Fractions are cut off, not rounded: 65.9 becomes 65 and reads "1:05". Minutes run on past 59, so
// 3600 reads "60:00".
std::string Clock(double seconds) {
  const int s = static_cast<int>(seconds);
  return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

// "~/Music/LoopCrew" reads better in a toast than the full path.
std::string Folder(const std::filesystem::path& folder) {
  const char* env = std::getenv("HOME");
  const std::filesystem::path home = env && *env ? env : "";
  // With HOME as "/home/a", the folder "/home/a/Music" gives "Music" and is shown as "~/Music",
  // while "/srv" gives "../../srv", whose leading ".." means it lies outside and is shown in full.
  // An unset or empty HOME leaves rel empty, and the full path is shown too.
  const std::filesystem::path rel = home.empty() ? std::filesystem::path() : folder.lexically_relative(home);
  if (rel.empty() || *rel.begin() == "..") return folder.string();
  return (std::filesystem::path("~") / rel).string();
}
}  // namespace

void UIGameplay::ToggleRecording(const std::filesystem::path& folder) {
  if (recorder_.recording()) {
    StopRecording();
    return;
  }
  // The mixer is tapped only after a successful start, so a failure here leaves nothing to undo.
  if (!recorder_.Start(folder)) {
    Toast("Can't record: " + recorder_.error());
    return;
  }
  // The mixer's own output, handed over at the end of every frame; the encoding runs on the
  // recorder's thread.
  const int64_t from = platform::TapMixedOutput([this](const float* p, size_t n) { recorder_.Feed(p, n); });
  platform::Log::Info("record: recording to " + recorder_.file().string() + " from output frame " + std::to_string(from));
  ShowRecordState();
}

void UIGameplay::StopRecording() {
  // OnDeactivate calls this without asking whether a recording runs, so an idle recorder has to be
  // a plain return with no toast.
  if (!recorder_.recording()) return;
  // The length is read and the tap removed before Stop, because the last frames handed over still
  // go to Feed and belong in this recording.
  const bool full = recorder_.seconds() >= recordLimitSeconds;
  platform::TapMixedOutput(nullptr);  // hands over the last frames first
  const MixRecorder::Result r = recorder_.Stop();
  const std::string name = r.file.filename().string();
  if (!r.error.empty())
    Toast("Recording stopped: " + r.error + ". The first " + Clock(r.seconds) + " is saved in " + name);
  else
    Toast(std::string(full ? "That's the longest mix. " : "") + "Saved " + name + " in " + Folder(r.file.parent_path()));
  platform::Log::Info("record: " + r.file.string() + ", " + std::to_string(r.seconds) + " s" +
                      (r.error.empty() ? "" : ", stopped: " + r.error));
  ShowRecordState();
}

void UIGameplay::ShowRecordState() {
  auto* button = screens::Object(btRecord_);
  if (!button) return;
  const bool on = recorder_.recording();
  // Whole seconds decide whether to redraw. OnUpdate calls this each frame of a recording, but 3.2
  // and 3.9 both give 3, so the button changes once a second. Idle is -1, which keeps it apart
  // from second 0 of a recording.
  const int secs = on ? static_cast<int>(recorder_.seconds()) : -1;
  if (secs == shownSeconds_) return;
  shownSeconds_ = secs;
  auto* label = button->transform().Find("label");
  auto* dot = button->transform().Find("dot");
  if (auto* text = label ? label->gameObject().GetComponent<platform::Text>() : nullptr) {
    text->text = on ? Clock(recorder_.seconds()) : "Rec";
    text->color = on ? platform::Color::White() : platform::Color{0.227f, 0.18f, 0.431f, 1};
  }
  if (auto* image = button->GetComponent<platform::Image>())
    image->color = on ? platform::Color{0.80f, 0.13f, 0.24f, 1} : platform::Color::White();
  if (auto* image = dot ? dot->gameObject().GetComponent<platform::Image>() : nullptr)
    image->color = on ? platform::Color::White() : platform::Color{0.88f, 0.2f, 0.29f, 1};
}

// The palette's hint says what to do next: drag while a slot is free, then play with the crew.
void UIGameplay::ShowHint() {
  auto* hint = screens::Object(txtHint_);
  auto* text = hint ? hint->GetComponent<platform::Text>() : nullptr;
  auto* gm = GameMgr::instance;
  if (!text || !gm || !gm->gameplayMgr) return;
  const auto* beats = screens::Object(gm->gameplayMgr->trContainBeats);
  // Each child of the container counts as a slot: with 7 children, 7 filled slots are a full crew
  // and 6 are not. A missing or empty container gives 0, which is not taken as full, so the drag
  // hint stays.
  const int slots = beats ? beats->transform().childCount() : 0;
  const bool full = slots > 0 && gm->gameplayMgr->CountSlotFilled() >= slots;
  const char* want = full ? "Your crew is full! Tap one to mute it" : "Drag a beat onto a crew member";
  // This runs each frame, so the text is assigned just when the wording changes.
  if (text->text != want) text->text = want;
}

// An unlock is a small event: the beat's button springs up and back, and a toast says so.
void UIGameplay::CelebrateUnlock(const std::string& idBeat) {
  if (auto* button = screens::Object(ButtonOf(idBeat))) {
    platform::Transform& t = button->transform();
    // The button may have been left at another scale, so the spring starts from full size.
    t.localScale = {1, 1, 1};
    // The callback keeps the button's id and not its transform: if the button is gone when the
    // first tween completes, the way back is skipped.
    platform::Tweens::Scale(t, {1.3f, 1.3f, 1}, 0.18f).SetEase(platform::Ease::OutBack).OnComplete([id = button->id()] {
      if (auto* go = screens::Object(id)) platform::Tweens::Scale(go->transform(), {1, 1, 1}, 0.22f);
    });
  }
  if (auto* gm = GameMgr::instance; gm && gm->popupMgr)
    gm->popupMgr->ShowPopupText("New crew member unlocked! Drag it onto the stage", CanvasType::CanvasPopupGeneral);
}
