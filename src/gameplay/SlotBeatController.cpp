/*
 * Runs one slot through empty, filled and muted. ApplyBeat spawns a pooled character, copies its
 * clips and cycle, starts it at the current phase and then raises onAddNewBeat; from there
 * GameplayMgr calls ReplayBeat at each restart of that cycle. ReplayBeat publishes the clip index
 * it plays in GeneralVariables::currentIndexClipBeat, and PlayMatchingOrchestra reads it so that
 * joining or unmuted slots pick up the same pass. RemoveBeat tells the scheduler through an event,
 * while ResetSlot stays silent and leaves the scheduler's list to its caller. A press starts a
 * short watch for a downward swipe, and a click opens the option menu.
 */
#include "gameplay/SlotBeatController.h"

#include <random>
#include <stdexcept>

#include "core/GameConfig.h"
#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/TimeMgr.h"
#include "core/UIMgr.h"
#include "data/GameDataMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotConfig.h"
#include "platform/animator.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "resources/SimplePool.h"
#include "util/UltilsFuntion.h"

#include "ads/AdsMgr.h"
#include "services/RemoteConfigMgr.h"
#include "ui/UIGameplay.h"

using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;

namespace {

constexpr const char* kDefaultGuyPath = "DefaultGuy/1";
constexpr float kSwipeWindow = 0.5f;     // seconds of game clock after the press
constexpr float kSwipeDistance = 0.8f;   // world units downwards
// Local defaults of the remote keys that pace the interstitial after a drop.
constexpr bool kDefaultShowInterDragItem = false;
constexpr float kDefaultDelayShowInterDragItem = 60.f;

// One seeded generator, so that headless sessions idle the same way every run.
std::mt19937& Random() {
  // Shared by all slots, so one more draw anywhere shifts the values that later draws get.
  static std::mt19937 rng(20240611u);
  return rng;
}
float RandomRange(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Random()); }
int RandomInt(int lo, int hiInclusive) { return std::uniform_int_distribution<int>(lo, hiInclusive)(Random()); }

GameMgr* Game() { return GameMgr::instance; }

VantorFramework::GameEvents* Events() { return Game() ? Game()->gameEvents : nullptr; }

// Prefers the camera held by GameMgr and falls back to the platform's main one; the result can
// still be null, so callers check it.
const platform::Camera* MainCamera() {
  if (Game())
    if (auto* cam = Game()->mainCamera.get()) return cam;
  return platform::Camera::main();
}

// The press that is being dispatched is not yet among the touches; it is then the first one.
bool FirstTouchOffUI(const platform::PointerEventData& data) {
  if (platform::Input::touchCount() > 0) return VantorFramework::UltilsFuntion::isClickOverUI();
  return !platform::EventSystem::IsPointerOverGameObject(data.pointerId);
}

platform::Vec2 FirstTouchPosition(const platform::PointerEventData& data) {
  return platform::Input::touchCount() > 0 ? platform::Input::GetTouch(0).position : data.position;
}

void HideMenuOption() {
  if (Game() && Game()->uiMgr)
    if (auto* ui = Game()->uiMgr->uiGameplay.get()) ui->HideMenuOption();
}

void ShowMenuOption() {
  if (Game() && Game()->uiMgr)
    if (auto* ui = Game()->uiMgr->uiGameplay.get()) ui->ShowMenuOption();
}

}  // namespace

void SlotBeatController::Deserialize(platform::Fields& fields) { fields.Read("defaultGuy", defaultGuy); }

void SlotBeatController::OnCreate() {
  // A figure that Deserialize already supplied is kept, and no second one is made.
  if (defaultGuy) return;
  auto prefab = platform::Resources::LoadPrefab(kDefaultGuyPath);
  if (!prefab) throw std::runtime_error(std::string("SlotBeatController: no stand-by figure template \"") + kDefaultGuyPath + "\"");
  auto& guy = platform::Instantiate(*prefab, &transform());
  guy.transform().localPosition = {0, 0, 0};
  defaultGuy = guy.id();
  PlayRandomAnimIdle();
}

void SlotBeatController::OnActivate() { ResetSlot(); }

void SlotBeatController::OnDestroyed() {
  // Both timers call back into this slot, so they must not outlive it.
  tweenCheckRemove.Kill();
  tweenPlayAnimDefGuy.Kill();
}

void SlotBeatController::SetDefaultGuyActive(bool on) {
  if (auto* guy = platform::World::Current().Get(defaultGuy)) guy->SetActive(on);
}

void SlotBeatController::SetFillPhase(float value) {
  // 0 is the normal look and 0.5 the muted one set by PauseBeat. Without a character this does
  // nothing.
  if (auto* anim = beatGuyAnimator.get()) anim->material().SetFloat("_FillPhase", value);
}

void SlotBeatController::TagSound(int clipIndex) {
  // Callers set the tag before Play, so the voice that starts carries the right slot, beat and
  // clip.
  if (auto* src = soundBeat.get()) src->SetVoiceLogTag({slotIndex, id, clipIndex});
}

void SlotBeatController::ApplyBeat(const std::string& idBeat) {
  GameMgr* game = Game();
  if (!game || !game->gameDataMgr) throw std::runtime_error("SlotBeatController.ApplyBeat: the catalogue is not built yet");
  auto found = game->gameDataMgr->dictDataBeat.find(idBeat);
  if (found == game->gameDataMgr->dictDataBeat.end())
    throw std::out_of_range("SlotBeatController.ApplyBeat: no beat \"" + idBeat + "\" in the catalogue");
  const platform::PrefabPtr prefab = found->second.guyPrefab;
  if (!prefab)
    throw std::runtime_error("SlotBeatController.ApplyBeat: beat \"" + idBeat + "\" has no character template at \"" +
                             found->second.prefabPath + "\"");

  // The lookups that can fail on a bad id come before this first write; moving it up would leave a
  // half-filled slot behind an unknown beat.
  id = idBeat;
  currentIndexSound = 0;
  isEmpty = false;
  SetDefaultGuyActive(false);

  auto& guy = VantorFramework::SimplePool::Spawn(prefab, transform().position(), 0);
  beatGuyAnimator = guy.GetComponent<platform::SkeletonAnimation>();
  const auto* config = guy.GetComponent<SlotConfig>();
  soundBeat = guy.GetComponent<platform::AudioSource>();
  if (!beatGuyAnimator || !config || !soundBeat || config->Clips().empty())
    throw std::runtime_error("SlotBeatController.ApplyBeat: the character \"" + prefab->path() +
                             "\" needs a SkeletonAnimation, a SlotConfig with clips and an AudioSource");
  // Must be set before the join below, which computes its phase from the cycle and the clips, and
  // before the event, whose handler reads cycleLoop to start a loop.
  cycleLoop = config->cycleLoop;
  frequenceSounds = config->Clips();

  guy.transform().SetParent(&transform(), false);
  guy.transform().localPosition = {0, 0, 0};
  // A character coming back from the pool may still have the muted look from its last use.
  SetFillPhase(0);
  PlayMatchingOrchestra();
  // Raised once the slot is complete, since the handler may replay it at once. It also adds this
  // slot to the filled list, so the count read by PaceInterstitialOnAdd includes it.
  if (auto* events = Events()) events->onAddNewBeat.Raise(this);
  // The stand-by figure is hidden now, so its idle chain is stopped; RemoveBeat starts it again.
  tweenPlayAnimDefGuy.Kill();
  PaceInterstitialOnAdd();
}

void SlotBeatController::PaceInterstitialOnAdd() {
  GameMgr* game = Game();
  GameplayMgr* gameplay = game ? game->gameplayMgr.get() : nullptr;
  if (!gameplay) return;
  const float now = platform::Time::time();
  // The first beat on the stage only starts the waiting time, so an interstitial needs at least a
  // second beat.
  if (gameplay->CountSlotFilled() < 2) {
    VantorFramework::TimeMgr::lastTimeShowInterDragItem = now;
    return;
  }
  bool isShow = kDefaultShowInterDragItem;
  float delay = kDefaultDelayShowInterDragItem;
  if (game->remoteConfigMgr) {
    isShow = game->remoteConfigMgr->GetValueRemoteConfig<bool>(VantorFramework::FirebaseRemoteKey::IsShowInterDragItem);
    delay = game->remoteConfigMgr->GetValueRemoteConfig<float>(VantorFramework::FirebaseRemoteKey::DelayShowInterDragItem);
  }
  // The comparison is strict. With a delay of 60 and a last time of 100, a drop at 160 shows
  // nothing and one at 161 does, and 161 becomes the new start of the wait.
  if (isShow && delay < now - VantorFramework::TimeMgr::lastTimeShowInterDragItem) {
    VantorFramework::TimeMgr::lastTimeShowInterDragItem = now;
    if (game->adsMgr) game->adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General, {});
  }
}

void SlotBeatController::PlayMatchingOrchestra() {
  auto* anim = beatGuyAnimator.get();
  auto* src = soundBeat.get();
  GameMgr* game = Game();
  // Without a character, clips or catalogue there is nothing to join, and the call returns without
  // changing the slot.
  if (!anim || !src || frequenceSounds.empty() || !game || !game->gameDataMgr) return;
  const int n = static_cast<int>(frequenceSounds.size());
  const float L = game->gameDataMgr->GetCurrentTimeLoop();
  const int c = cycleLoop;
  // A slot whose cycle has a loop joins that loop's grid. The published phase is whichever
  // loop updated last, and a drop handled between two loops' updates (a drag ticker older than
  // the younger loop, or a restart in this very frame) would read another cycle's loop there.
  float t = GeneralVariables::timeBeatPlaying;
  GameplayMgr* gameplay = game->gameplayMgr.get();
  // A negative value means this cycle has no loop yet, and the published phase is used. When no
  // loop runs at all, t keeps the last published value as it is; for a first beat the event raised
  // by ApplyBeat then makes the scheduler start the slot from zero.
  if (const double own = gameplay ? gameplay->ElapsedOfLoop(c) : -1.0; own >= 0) {
    t = static_cast<float>(own);
  } else if (gameplay && !gameplay->dictTweenBeatLoop.empty()) {
    // A join handled before this frame's loop update (a tap, an unmute) brings the published
    // phase forward to the moment its sound is stamped with, so it lands on the grid.
    t += static_cast<float>(platform::Tweens::StampTime() - GameplayMgr::timeBeatPlayingAt);
  }

  // Brings the shared index into this slot's own range, since slots can have different clip
  // counts: with 3 clips, 5 becomes 2 and -1 also becomes 2.
  currentIndexSound = ((GeneralVariables::currentIndexClipBeat % n) + n) % n;
  anim->state()->ClearTracks();
  anim->SetTimeScale(1);
  auto& entry = anim->state()->SetAnimation(0, "Play", true);
  // Single precision, in this order, so that every join computes the same phase.
  const int k = static_cast<int>(t / (L * static_cast<float>(c)));
  const float offset = t - (static_cast<float>(k) * L) * static_cast<float>(c);
  // One animation serves all clips: the first clip uses its start, and every later clip uses the
  // part that begins after the first clip's length. With an offset of 3 and a first clip of 8
  // seconds, a later clip starts the track at 11.
  entry.trackTime = (n >= 2 && currentIndexSound >= 1) ? offset + frequenceSounds[0]->length() : offset;

  const int played = currentIndexSound;
  src->SetClip(frequenceSounds[played]);
  // Already points to the next pass, because the coming ReplayBeat plays this index without
  // advancing it first. After the last clip it wraps to 0.
  currentIndexSound = currentIndexSound + 1 == n ? 0 : currentIndexSound + 1;
  TagSound(played);
  // Set after the clip, because the offset belongs to the new clip.
  src->SetTime(offset);
  src->Play();
}

void SlotBeatController::ReplayBeat() {
  // A muted slot does not advance its clip index either. It doesn't need to: unmuting takes the
  // index from the shared value, not from its own count.
  if (isPausing_) return;
  auto* anim = beatGuyAnimator.get();
  auto* src = soundBeat.get();
  if (!anim || !src || frequenceSounds.empty()) return;
  const int n = static_cast<int>(frequenceSounds.size());
  anim->state()->ClearTracks();
  anim->SetTimeScale(1);
  auto& entry = anim->state()->SetAnimation(0, "Play", true);
  // The same split of the animation as in PlayMatchingOrchestra, with an offset of zero.
  entry.trackTime = (n >= 2 && currentIndexSound > 0) ? frequenceSounds[0]->length() : 0.f;

  const int played = currentIndexSound;
  TagSound(played);
  src->SetTime(0);
  src->SetClip(frequenceSounds[played]);
  // Publishes the pass for slots that join before the next restart. The slot replayed last decides
  // the value. With 2 clips it alternates between 0 and 1.
  GeneralVariables::currentIndexClipBeat = played;
  currentIndexSound = currentIndexSound + 1 == n ? 0 : currentIndexSound + 1;
  src->Play();
}

void SlotBeatController::PauseBeat() {
  if (auto* anim = beatGuyAnimator.get()) anim->SetTimeScale(0);
  if (auto* src = soundBeat.get()) src->Pause();
  SetFillPhase(0.5f);
  // From here ReplayBeat skips the slot, so the loop's restarts cannot make it sound while it is
  // muted.
  isPausing_ = true;
}

void SlotBeatController::ResumeBeat() {
  // A successful join sets the speed to 1 right after this, so defSpeedAnim lasts only when
  // PlayMatchingOrchestra returns early.
  if (auto* anim = beatGuyAnimator.get()) anim->SetTimeScale(defSpeedAnim);
  SetFillPhase(0);
  PlayMatchingOrchestra();
  isPausing_ = false;
}

void SlotBeatController::PauseOnlySound() {
  // The mute flag stays as it is, so the next ReplayBeat makes an unmuted slot sound again.
  if (auto* src = soundBeat.get()) src->Pause();
}

void SlotBeatController::ResumeOnlySound() {
  if (auto* src = soundBeat.get()) src->Play();
}

void SlotBeatController::ReleaseCharacter() {
  auto* anim = beatGuyAnimator.get();
  if (!anim) {
    beatGuyAnimator = {};
    return;
  }
  auto& guy = anim->gameObject();
  // Detached before it goes back to the pool, so that destroying this slot's objects does not take
  // the pooled character with it. Its world position is kept.
  guy.transform().SetParent(nullptr, true);
  VantorFramework::SimplePool::Despawn(guy);
  beatGuyAnimator = {};
}

void SlotBeatController::RemoveBeat() {
  ReleaseCharacter();
  // The figure is shown before its animation is started on it.
  SetDefaultGuyActive(true);
  if (auto* guy = platform::World::Current().Get(defaultGuy))
    if (auto* animator = guy->GetComponent<platform::Animator>()) animator->Play("Remove", 0, 0);
  tweenPlayAnimDefGuy.Kill();
  // Leaves half a second for the "Remove" animation before the idle chain takes over. The kill
  // above keeps an older idle timer from cutting it short.
  tweenPlayAnimDefGuy = platform::Tweens::DelayedCall(0.5f, [this] { PlayRandomAnimIdle(); }).SetTarget(this);
  // The scheduler's handler drops the slot from its list and, if it was the last, stops the loops.
  // At this point isEmpty is still false.
  if (auto* events = Events()) events->onRemoveBeat.Raise(this);
  isEmpty = true;
  isPausing_ = false;
  HighLight(false);
  HideMenuOption();
  // RemoveBeat may be running inside this very watcher, or may come from elsewhere while it is
  // active. Left running, it could remove the slot again while the finger stays down.
  tweenCheckRemove.Kill();
}

void SlotBeatController::ResetSlot() {
  platform::Log::Info("reset slot");
  HighLight(false);
  isEmpty = true;
  isPausing_ = false;
  // Does nothing more than clear the reference when the slot has no character, so resetting an
  // empty slot is harmless.
  ReleaseCharacter();
  currentIndexSound = 0;
  SetDefaultGuyActive(true);
}

void SlotBeatController::HighLight(bool isOn) {
  auto* guy = platform::World::Current().Get(defaultGuy);
  // Without a figure there is nothing to colour.
  if (!guy) return;
  const platform::Color color = isOn ? platform::Color::White() : VantorFramework::GameConfig::COLOR_DEFAULTGUY_OFF;
  // The animator re-applies its tint to every renderer below it, so the tint is the colour.
  if (auto* animator = guy->GetComponent<platform::Animator>()) {
    animator->SetTint(color);
    return;
  }
  // Reached only when the figure has no animator; the colour is then written to the sprites
  // directly.
  std::vector<platform::SpriteRenderer*> renderers;
  guy->GetComponentsInChildren(renderers, true);
  for (auto* r : renderers) r->color = color;
}

void SlotBeatController::PlayRandomAnimIdle() {
  if (auto* guy = platform::World::Current().Get(defaultGuy))
    if (auto* animator = guy->GetComponent<platform::Animator>()) {
      animator->speed = RandomRange(1.f, 1.2f);
      animator->Play("Idle_" + std::to_string(RandomInt(1, 3)), 0, 0);
    }
  // The old timer is killed before a new one is made, so a slot has one idle chain however often
  // this is called. Each link draws a new speed, one of three animations and a pause of 2.3 to 3
  // seconds.
  tweenPlayAnimDefGuy.Kill();
  tweenPlayAnimDefGuy = platform::Tweens::DelayedCall(RandomRange(2.3f, 3.0f), [this] { PlayRandomAnimIdle(); }).SetTarget(this);
}

bool SlotBeatController::Handles(platform::PointerEventType type) const {
  using T = platform::PointerEventType;
  // Keep this list in step with the switch in OnPointerEvent; a type missing from either one has
  // no effect.
  return type == T::PointerDown || type == T::PointerClick || type == T::PointerEnter || type == T::PointerExit;
}

void SlotBeatController::OnPointerEvent(platform::PointerEventType type, platform::PointerEventData& data) {
  switch (type) {
    case platform::PointerEventType::PointerDown: OnPress(data); break;
    case platform::PointerEventType::PointerClick: OnClick(data); break;
    case platform::PointerEventType::PointerEnter:
      // Entering lights the slot only during a drag, but leaving always turns it off, so a drag
      // that ends over the slot cannot leave it lit after the pointer moves away.
      if (GeneralVariables::isDraggingBeat) HighLight(true);
      break;
    case platform::PointerEventType::PointerExit: HighLight(false); break;
    default: break;
  }
}

void SlotBeatController::OnPress(const platform::PointerEventData& data) {
  if (!FirstTouchOffUI(data) || isEmpty) return;
  const platform::Camera* cam = MainCamera();
  if (!cam) return;
  const platform::Vec2 touch = FirstTouchPosition(data);
  // Kept in world units, the unit of kSwipeDistance, so the swipe length does not depend on screen
  // resolution.
  posPointDown = cam->ScreenToWorldPoint({touch.x, touch.y, 0});
  // One watcher per slot: a new press replaces the previous one and clears its lifted flag.
  tweenCheckRemove.Kill();
  swipeLifted_ = false;
  // Only this press can swipe: once the finger is lifted, a new press within the half second
  // (on the option menu, below the character) must not count as a downward swipe.
  tweenCheckRemove = platform::Tweens::DelayedCall(kSwipeWindow, {})
                         .OnUpdate([this] {
                           // Once set, the flag silences the watcher for the rest of its window,
                           // even if another touch begins.
                           if (swipeLifted_) return;
                           const bool down = platform::Input::touchCount() > 0;
                           const platform::Touch touch = down ? platform::Input::GetTouch(0) : platform::Touch{};
                           if (!down || touch.phase == platform::TouchPhase::Ended ||
                               touch.phase == platform::TouchPhase::Canceled) {
                             swipeLifted_ = true;
                             return;
                           }
                           const platform::Camera* camera = MainCamera();
                           if (!camera) return;
                           const platform::Vec2 p = touch.position;
                           // Measured from the press point, not from the last frame, and only
                           // downwards. A press at y = 1.0 with the finger now at 0.1 gives 0.9
                           // and removes the beat; at 0.3 it gives 0.7 and does not.
                           if (posPointDown.y - camera->ScreenToWorldPoint({p.x, p.y, 0}).y > kSwipeDistance) RemoveBeat();
                         })
                         .SetTarget(this);
}

void SlotBeatController::OnClick(const platform::PointerEventData& data) {
  if (isEmpty || !FirstTouchOffUI(data)) return;
  // Stored before the menu opens, so the selection is already in place when the menu appears.
  GeneralVariables::slotSelected = this;
  ShowMenuOption();
}
