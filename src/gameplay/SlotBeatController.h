#pragma once
// One place on the gameplay stage. Empty, it shows an idling stand-by figure that lights up
// while a beat is dragged over it; filled, it shows the beat's character and plays its clips in
// step with the loop scheduler: it joins a running loop at its phase, restarts with its cycle's
// loop, can be muted, removed by a downward swipe or from the option menu, and reset.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/skeleton.h"
#include "platform/tween.h"

/// A character slot of the stage (the component of "Gameplay/SlotBeatPrefab").
class SlotBeatController : public platform::Component, public platform::PointerHandler {
 public:
  /// The stand-by figure shown while the slot is empty.
  platform::ObjectId defaultGuy{};
  /// The character in the slot.
  platform::ComponentRef<platform::SkeletonAnimation> beatGuyAnimator{};
  /// The character's sound source.
  platform::ComponentRef<platform::AudioSource> soundBeat{};
  bool isEmpty = true;
  /// Animation speed set first on unmuting.
  float defSpeedAnim = 1;
  /// Id of the last beat applied (kept after removal).
  std::string id;
  /// The swipe-to-remove watcher.
  platform::Tween tweenCheckRemove{};
  /// The next idle change of the stand-by figure.
  platform::Tween tweenPlayAnimDefGuy{};
  /// The character's clips, one per loop pass, in order.
  std::vector<std::shared_ptr<const platform::AudioClip>> frequenceSounds;
  /// Loop periods per pass.
  int32_t cycleLoop = 0;
  /// Index of the clip to play next.
  int32_t currentIndexSound = 0;
  /// Place of this slot in the stage's build order (row by row, anchor by anchor); the voice
  /// log names slots by it.
  int slotIndex = -1;

  /// True while the slot is muted.
  bool IsPausing() const { return isPausing_; }
  void IsPausing(bool value) { isPausing_ = value; }
  /// `isEmpty`.
  bool IsSlotEmpty() const { return isEmpty; }

  /// Fills the slot with the catalogue beat `idBeat` and joins the running loop. An id the
  /// catalogue does not hold, or a beat without a character template, throws and leaves the
  /// slot as it was.
  void ApplyBeat(const std::string& idBeat);
  /// Restarts at the beginning of a pass (the loop scheduler's restart); a muted slot ignores it.
  void ReplayBeat();
  /// Joins the running loop at its current phase.
  void PlayMatchingOrchestra();
  /// Mutes: animation frozen, sound paused, muted look.
  void PauseBeat();
  /// Unmutes and rejoins at the current phase.
  void ResumeBeat();
  /// Pauses the sound only.
  void PauseOnlySound();
  /// Plays the sound only.
  void ResumeOnlySound();
  /// Empties the slot with the stand-by figure's "Remove" animation and raises onRemoveBeat.
  void RemoveBeat();
  /// Empties the slot at once, without animation or event.
  void ResetSlot();
  /// Lights the stand-by figure (white) or greys it.
  void HighLight(bool isOn);
  /// One idle change of the stand-by figure; chains the next one.
  void PlayRandomAnimIdle();

  void Deserialize(platform::Fields& fields) override;
  void OnCreate() override;
  void OnActivate() override;
  void OnDestroyed() override;
  bool Handles(platform::PointerEventType type) const override;
  void OnPointerEvent(platform::PointerEventType type, platform::PointerEventData& data) override;

 private:
  void OnPress(const platform::PointerEventData& data);
  void OnClick(const platform::PointerEventData& data);
  void ReleaseCharacter();
  void TagSound(int clipIndex);
  void SetFillPhase(float value);
  void SetDefaultGuyActive(bool on);
  void PaceInterstitialOnAdd();

  bool isPausing_ = false;
  platform::Vec3 posPointDown{};
  bool swipeLifted_ = false;  // the press being watched for a swipe has ended
};
