/*
 * Keeps the sounds of the stage's slots on a shared time grid. Slots report through the event hub;
 * the first filled one starts a repeating timer for its cycle, and each firing comes back to
 * LoopBeatHandle, which replays the slots of that cycle and starts timers for cycles that still
 * have none. slotsFilled decides who is replayed and when the timers stop, while dictTweenBeatLoop
 * and loopMarks are filled and cleared together. InitBeat adds slots without clearing earlier
 * ones, so a second StartGame needs a QuitGame before it.
 */
#include "gameplay/GameplayMgr.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "data/GameDataMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/audio.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "util/TransformExtension.h"

using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;
using VantorFramework::TransformExtension;

// Ids are looked up again at each use instead of keeping pointers, so callers must expect null and
// check for it.
platform::Transform* GameplayMgr::Node(platform::ObjectId id) const {
  auto* go = platform::World::Current().Get(id);
  return go ? &go->transform() : nullptr;
}

void GameplayMgr::OnCreate() {
  slotBeatPrefab = platform::Resources::LoadPrefab(kSlotBeatPrefabPath);
  // A missing node is logged here and leaves an empty id; the failure becomes an exception only
  // when StartGame, QuitGame or InitBeat needs that node.
  auto find = [this](const char* name) {
    auto* tr = TransformExtension::FindTransformRecursive(transform(), name);
    if (!tr) platform::Log::Error(std::string("GameplayMgr: no \"") + name + "\" below '" + gameObject().name() + "'");
    return tr ? tr->gameObject().id() : platform::ObjectId{};
  };
  trContainSlots = find("containSlots");
  trContainBeats = find("containBeats");
  goBackground = find("bg");
  if (!slotBeatPrefab) platform::Log::Error(std::string("GameplayMgr: no slot template \"") + kSlotBeatPrefabPath + "\"");
}

void GameplayMgr::OnFirstFrame() {
  tweenAddEvents_ = platform::Tweens::DelayedCall(0.1f, [this] { AddDelegateEvents(); }).SetTarget(this);
}

void GameplayMgr::OnDestroyed() {
  // The delayed subscription captures this, so it is killed first; otherwise it could still fire
  // after the component is gone.
  tweenAddEvents_.Kill();
  ResetTweenLoop();
  RemoveDelegateEvents();
}

void GameplayMgr::AddDelegateEvents() {
  auto* events = GameMgr::instance ? GameMgr::instance->gameEvents : nullptr;
  if (!events) {
    platform::Log::Error("GameplayMgr: no event hub to subscribe to (GameMgr has not started)");
    return;
  }
  events->onAddNewBeat.Add(this, &GameplayMgr::OnAddNewBeatHandle);
  events->onPauseBeat.Add(this, &GameplayMgr::OnPauseBeatHandle);
  events->onResumeBeat.Add(this, &GameplayMgr::OnResumeBeatHandle);
  events->onPauseOtherBeats.Add(this, &GameplayMgr::OnPauseOtherBeatHandle);
  events->onResumeOtherBeats.Add(this, &GameplayMgr::OnResumeOtherBeatHandle);
  events->onRemoveBeat.Add(this, &GameplayMgr::OnRemoveBeatHandle);
  events->onRestart.Add(this, &GameplayMgr::OnRestartHandle);
  events->onLeaveGame.Add(this, &GameplayMgr::OnRestartHandle);
  eventsAdded_ = true;
}

void GameplayMgr::RemoveDelegateEvents() {
  auto* events = GameMgr::instance ? GameMgr::instance->gameEvents : nullptr;
  // Destruction within the first 0.1 seconds comes before any subscription, and the flag then
  // makes this a no-op.
  if (!events || !eventsAdded_) return;
  events->onAddNewBeat.Remove(this, &GameplayMgr::OnAddNewBeatHandle);
  events->onPauseBeat.Remove(this, &GameplayMgr::OnPauseBeatHandle);
  events->onResumeBeat.Remove(this, &GameplayMgr::OnResumeBeatHandle);
  events->onPauseOtherBeats.Remove(this, &GameplayMgr::OnPauseOtherBeatHandle);
  events->onResumeOtherBeats.Remove(this, &GameplayMgr::OnResumeOtherBeatHandle);
  events->onRemoveBeat.Remove(this, &GameplayMgr::OnRemoveBeatHandle);
  events->onRestart.Remove(this, &GameplayMgr::OnRestartHandle);
  events->onLeaveGame.Remove(this, &GameplayMgr::OnRestartHandle);
  eventsAdded_ = false;
}

void GameplayMgr::StartGame() {
  auto* beats = Node(trContainBeats);
  auto* bg = platform::World::Current().Get(goBackground);
  if (!beats || !bg) throw std::runtime_error("GameplayMgr.StartGame: the stage needs \"containBeats\" and \"bg\"");
  beats->gameObject().SetActive(true);
  bg->SetActive(true);
  InitBeat();
  ResetTweenLoop();
}

void GameplayMgr::QuitGame() {
  // Cleared before the check that can throw, so a drag never outlives the stage even when a node
  // is missing.
  GeneralVariables::isDraggingBeat = false;
  auto* beats = Node(trContainBeats);
  auto* bg = platform::World::Current().Get(goBackground);
  if (!beats || !bg) throw std::runtime_error("GameplayMgr.QuitGame: the stage needs \"containBeats\" and \"bg\"");
  beats->gameObject().SetActive(false);
  bg->SetActive(false);
  TransformExtension::ClearChilds(*beats);
  slotsFilled.clear();
  ResetTweenLoop();
}

void GameplayMgr::InitBeat() {
  auto* slots = Node(trContainSlots);
  auto* beats = Node(trContainBeats);
  if (!slots || !beats) throw std::runtime_error("GameplayMgr.InitBeat: the stage needs \"containSlots\" and \"containBeats\"");
  if (!slotBeatPrefab) throw std::runtime_error(std::string("GameplayMgr.InitBeat: no slot template \"") + kSlotBeatPrefabPath + "\"");
  // Counts across rows and is not reset per row: with rows of 3 and 4 anchors, the second row gets
  // indices 3 to 6. Slots() sorts by this number.
  int index = 0;
  for (int i = 0; i < slots->childCount(); ++i) {
    platform::Transform* row = slots->GetChild(i);
    for (int j = 0; j < row->childCount(); ++j) {
      auto& slot = platform::Instantiate(*slotBeatPrefab, row->GetChild(j)->position(), 0, beats);
      if (auto* group = slot.GetComponent<platform::SortingGroup>()) group->sortingOrder = i;
      if (auto* controller = slot.GetComponent<SlotBeatController>()) controller->slotIndex = index;
      ++index;
    }
  }
}

void GameplayMgr::LoopBeatHandle(int cycle) {
  // Inside a restart this is the restart's due time, where the new loop's grid begins too.
  const double mark = platform::Tweens::StampTime();
  for (auto* slot : FilledSlots()) {
    // Slots of other cycles are left alone, because their own timers restart them.
    if (slot->cycleLoop != cycle) continue;
    slot->ReplayBeat();
    // A popup that held the clock earlier in this frame paused the slots at the frame's time,
    // and this restart, due before that moment, runs after it (the frame's tweens still
    // advance): it is paused where its clip is by then, or it would sound through the hold
    // and come back ahead of the grid by the hold's length.
    auto* src = slot->soundBeat.get();
    if (slotsHeld_ && src && src->isPlaying()) {
      src->Pause();
      // Moves the paused clip to the time that has passed since the mark: a mark of 10.00 s and a
      // frame time of 10.01 s leave it 0.01 s in. Each time is rounded to a whole sample before
      // subtracting.
      src->SetTimeSamples(std::llround(platform::Time::timeAsDouble() * platform::kAudioSampleRate) -
                          std::llround(mark * platform::kAudioSampleRate));
    }
  }
  GeneralVariables::timeBeatPlaying = 0;
  timeBeatPlayingAt = mark;
  if (!dictTweenBeatLoop.contains(cycle)) {
    auto* game = GameMgr::instance;
    if (!game || !game->gameDataMgr) throw std::runtime_error("GameplayMgr.LoopBeatHandle: the catalogue is not built yet");
    const float period = game->gameDataMgr->GetCurrentTimeLoop() * static_cast<float>(cycle);
    // Written as a negated comparison so that NaN is refused along with zero and negative periods.
    // A cycle of 0 ends here too.
    if (!(period > 0)) throw std::runtime_error("GameplayMgr.LoopBeatHandle: the loop period must be positive, got " + std::to_string(period));
    // The timer repeats forever, so a later restart of this cycle finds its entry in the map and
    // skips this block. The captured mark therefore stays that of the first start: the published
    // phase grows past one period, and a joining slot has to fold it back. With a loop time of 4
    // s, cycle 2 fires every 8 s.
    auto loop = platform::Tweens::DelayedCall(period, [this, cycle] { LoopBeatHandle(cycle); })
                    .SetLoops(-1)
                    .OnUpdate([mark] {
                      timeBeatPlayingAt = platform::Time::timeAsDouble();
                      GeneralVariables::timeBeatPlaying = static_cast<float>(timeBeatPlayingAt - mark);
                    })
                    .SetTarget(this);
    dictTweenBeatLoop[cycle] = loop;
    loopMarks[cycle] = mark;
  }
  // A slot whose cycle has no timer yet gets one here, so its grid starts on a restart of a
  // running loop and not at the moment of the drop. The recursion ends because each call enters
  // its cycle in the map before it reaches this loop, and the check is repeated for each slot.
  for (auto* slot : FilledSlots())
    if (!dictTweenBeatLoop.contains(slot->cycleLoop)) LoopBeatHandle(slot->cycleLoop);
  platform::Log::Info("GameplayMgr: " + std::to_string(dictTweenBeatLoop.size()) + " loop(s) running");
}

void GameplayMgr::OnAddNewBeatHandle(SlotBeatController* slot) {
  slotsFilled.emplace_back(slot);
  // Only the first beat starts a loop directly. A later beat with a new cycle waits for the next
  // restart of a running loop, which creates its timer.
  if (dictTweenBeatLoop.empty()) LoopBeatHandle(slot->cycleLoop);
}

int GameplayMgr::CountSlotFilled() const { return static_cast<int>(slotsFilled.size()); }

void GameplayMgr::OnPauseBeatHandle(SlotBeatController* slot) {
  if (slot) slot->PauseBeat();
}

void GameplayMgr::OnResumeBeatHandle(SlotBeatController* slot) {
  if (slot) slot->ResumeBeat();
}

// Soloing a character makes it the one heard, also when it was muted itself.
void GameplayMgr::OnPauseOtherBeatHandle(SlotBeatController* slot) {
  // With a null slot nothing is spared and every filled slot is muted.
  for (auto* other : FilledSlots())
    if (other != slot) other->PauseBeat();
  if (slot && !slot->isEmpty && slot->IsPausing()) slot->ResumeBeat();
}

void GameplayMgr::OnResumeOtherBeatHandle(SlotBeatController* slot) {
  // Slots that were not muted go through ResumeBeat as well, which starts their clip again at the
  // current phase.
  for (auto* other : FilledSlots())
    if (other != slot) other->ResumeBeat();
}

void GameplayMgr::OnRemoveBeatHandle(SlotBeatController* slot) {
  const platform::ComponentRef<SlotBeatController> ref(slot);
  if (auto it = std::find(slotsFilled.begin(), slotsFilled.end(), ref); it != slotsFilled.end()) slotsFilled.erase(it);
  // When the last beat leaves, the grid goes with it, so the next beat dropped starts a new one at
  // its own time.
  if (slotsFilled.empty()) ResetTweenLoop();
}

float GameplayMgr::RecaculatorLongestBeat() const {
  float longest = 0;
  // Looks at the clip each source holds now, not at the slot's whole clip list, so the result can
  // change from one pass to the next.
  for (auto* slot : FilledSlots())
    if (auto* src = slot->soundBeat.get(); src && src->clip()) longest = std::max(longest, src->clip()->length());
  return longest;
}

void GameplayMgr::ResetTweenLoop() {
  for (auto& [cycle, loop] : dictTweenBeatLoop) loop.Kill(false);
  dictTweenBeatLoop.clear();
  // The marks must go with the timers, or ElapsedOfLoop would report a phase for a loop that no
  // longer runs.
  loopMarks.clear();
}

// The mark is not moved at restarts, so the result can exceed a period: 19 s into an 8 s loop this
// returns 19, and PlayMatchingOrchestra reduces it to 3.
double GameplayMgr::ElapsedOfLoop(int cycle) const {
  auto it = loopMarks.find(cycle);
  return it == loopMarks.end() ? -1.0 : platform::Tweens::StampTime() - it->second;
}

void GameplayMgr::OnRestartHandle() {
  for (auto* slot : FilledSlots()) slot->ResetSlot();
  // ResetSlot raises no event, so the list has to be emptied here.
  slotsFilled.clear();
  GeneralVariables::isDraggingBeat = false;
  ResetTweenLoop();
}

void GameplayMgr::PauseAllSlot() {
  // The loops keep running during the hold; this flag lets LoopBeatHandle pause the sounds it
  // restarts meanwhile. The slots' own mute state is not touched, which is how ResumeAllSlot can
  // tell them apart.
  slotsHeld_ = true;
  for (auto* slot : FilledSlots())
    if (auto* src = slot->soundBeat.get()) src->Pause();
}

// Only what PauseAllSlot paused plays on, from where it stopped: a muted slot stays silent, and a
// sound that had already ended (a joined slot waiting for its cycle's first restart) waits for
// that restart instead of starting again from its beginning, off the grid.
void GameplayMgr::ResumeAllSlot() {
  slotsHeld_ = false;
  for (auto* slot : FilledSlots())
    if (!slot->IsPausing())
      if (auto* src = slot->soundBeat.get()) src->UnPause();
}

// Returns a separate list, so callers can loop over it while slotsFilled changes. Dead references
// are skipped but stay in slotsFilled, so CountSlotFilled can be higher than the size of this
// result.
std::vector<SlotBeatController*> GameplayMgr::FilledSlots() const {
  std::vector<SlotBeatController*> out;
  out.reserve(slotsFilled.size());
  for (const auto& ref : slotsFilled)
    if (auto* slot = ref.get()) out.push_back(slot);
  return out;
}

std::vector<SlotBeatController*> GameplayMgr::Slots() const {
  std::vector<SlotBeatController*> out;
  if (auto* beats = Node(trContainBeats))
    for (int i = 0; i < beats->childCount(); ++i) {
      auto& go = beats->GetChild(i)->gameObject();
      // Children already marked for destruction can still hang below the parent and must not count
      // as slots.
      if (go.IsDestroying()) continue;
      if (auto* slot = go.GetComponent<SlotBeatController>()) out.push_back(slot);
    }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->slotIndex < b->slotIndex; });
  return out;
}
