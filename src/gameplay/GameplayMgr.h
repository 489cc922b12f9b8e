#pragma once
// The loop scheduler: builds the stage's slots, tracks the filled ones and runs one repeating
// loop per cycle length; each completion restarts every slot of that cycle together. Every
// frame it publishes how far the running loop has advanced, for slots that join mid-loop.
#include <map>
#include <vector>

#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/tween.h"

class SlotBeatController;

/// The gameplay stage's scheduler; a component on a scene object of the main scene.
class GameplayMgr : public platform::Component {
 public:
  /// Resource path of the slot template.
  static constexpr const char* kSlotBeatPrefabPath = "Gameplay/SlotBeatPrefab";

  /// Rows of slot anchors: its children are rows, each row's children anchors.
  platform::ObjectId trContainSlots{};
  /// Parent of the slot objects made at run time.
  platform::ObjectId trContainBeats{};
  platform::PrefabPtr slotBeatPrefab;
  /// The slots that hold a beat, in the order they were filled.
  std::vector<platform::ComponentRef<SlotBeatController>> slotsFilled;
  /// The stage background.
  platform::ObjectId goBackground{};
  /// At most one running loop per cycle value.
  std::map<int, platform::Tween> dictTweenBeatLoop;
  /// The start mark of each running loop, by cycle.
  std::map<int, double> loopMarks;
  /// Game time the phase in GeneralVariables::timeBeatPlaying refers to (it is written at a
  /// restart and in the loops' updates, so input handled earlier in a frame sees last frame's).
  inline static double timeBeatPlayingAt = 0;

  /// Seconds since the start mark of the running loop of `cycle` (at the current stamp time),
  /// or a negative number when no loop of that cycle runs. A slot of that cycle joins on this
  /// loop's grid: the published phase may be another cycle's loop's, read between updates.
  double ElapsedOfLoop(int cycle) const;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  /// Subscribes the slot handlers and the restart handler (on restart and on leaving gameplay).
  void AddDelegateEvents();
  /// Removes the same registrations.
  void RemoveDelegateEvents();
  /// Shows the stage, builds its slots and clears the loops.
  void StartGame();
  /// Hides the stage, destroys its slots and characters and kills every loop.
  void QuitGame();
  /// One slot per anchor, row by row; rows later in the layout draw over earlier ones.
  void InitBeat();
  /// A restart of the loop of `cycle`: replays its slots, and creates the loops that are missing.
  void LoopBeatHandle(int cycle);
  void OnAddNewBeatHandle(SlotBeatController* slot);
  /// Number of filled slots.
  int CountSlotFilled() const;
  void OnPauseBeatHandle(SlotBeatController* slot);
  void OnResumeBeatHandle(SlotBeatController* slot);
  /// Mutes every filled slot but `slot`.
  void OnPauseOtherBeatHandle(SlotBeatController* slot);
  /// Unmutes every filled slot but `slot`, also those muted one by one.
  void OnResumeOtherBeatHandle(SlotBeatController* slot);
  void OnRemoveBeatHandle(SlotBeatController* slot);
  /// Longest clip, in seconds, set on a filled slot's sound source; 0 when none is filled.
  float RecaculatorLongestBeat() const;
  /// Kills every loop without running its completion and empties the map.
  void ResetTweenLoop();
  /// Resets every filled slot, empties the list, clears the drag flag and kills the loops.
  void OnRestartHandle();
  /// Pauses the sound of every filled slot (the settings popup opens).
  void PauseAllSlot();
  /// Plays again the sound of every filled slot that is not muted (the settings popup closes);
  /// a muted slot stays silent until it is unmuted.
  void ResumeAllSlot();

  /// The live filled slots, in list order.
  std::vector<SlotBeatController*> FilledSlots() const;
  /// Every slot of the stage, in build order.
  std::vector<SlotBeatController*> Slots() const;

 private:
  platform::Transform* Node(platform::ObjectId id) const;
  platform::Tween tweenAddEvents_{};
  bool eventsAdded_ = false;
  bool slotsHeld_ = false;  // between PauseAllSlot and ResumeAllSlot
};
