#pragma once
// The gameplay screen: the beat palette of the selected mode, dragging a beat onto an empty
// slot, locked beats opened by a rewarded video for one showing, the option menu of a tapped
// character, and the screen buttons.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "audio/MixRecorder.h"
#include "ui/BaseUI.h"

class SlotBeatController;

/// The gameplay screen, shown on "CanvasGameplay".
class UIGameplay : public VantorFramework::BaseUI {
 public:
  /// The drag follower "beatDraging".
  platform::ObjectId rectBeatDraging{};
  /// The palette container "ContentBeat"; its children are the beat buttons.
  platform::ObjectId trContentBeats{};
  /// The beat button template "UI/bt_beat".
  platform::PrefabPtr btBeatPrefab;
  /// The buttons of the current palette by beat id.
  std::map<std::string, platform::ObjectId> dictButtonBeats;
  /// The per-frame ticker of the drag in progress.
  platform::Tween tweenDragging{};
  /// The option menu "menuOption".
  platform::ObjectId goMenuOption{};
  /// "bt_pausecurrent": mute or unmute the selected character.
  platform::ComponentRef<platform::Button> bt_pauseCurrentSound;
  /// "bt_pauseother": mute or unmute every other character.
  platform::ComponentRef<platform::Button> bt_pauseOtherSound;
  /// Beats of the current palette that are locked now.
  std::vector<std::string> beatsLock;

  /// The base template, then registers itself with UIMgr.
  void OnCreate() override;
  void LoadPrefab() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
  void AddDelegateEvent() override;
  void RemoveDelegateEvent() override;
  /// Shows the tutorial on the first gameplay of the installation.
  void OnFirstFrame() override;
  /// Rebuilds the lock list and the palette; hides the follower and the menu.
  void OnActivate() override;
  /// Ends a drag in progress, so a hidden screen keeps no ticker.
  void OnDeactivate() override;
  /// Closes the option menu on a press outside it.
  void OnUpdate() override;

  /// The catalogue's locked beats of the selected mode, unless everything is unlocked remotely.
  void LoadBeatsLock();
  /// One button per beat of the selected mode; surplus buttons hidden.
  void SetUiBeat();
  /// Gives the button the beat's icon.
  void SetInfoButtonBeat(platform::Transform& trButton, const std::string& idBeat);
  /// Starts a drag of the beat, unless one runs, the beat is on stage or it is locked.
  void OnPointerDownBeat(const std::string& idBeat);
  /// A tap on a locked beat asks for a rewarded video that unlocks it for this showing.
  void OnPointerClickBeat(const std::string& idBeat);
  /// The button of a freshly unlocked beat springs, and a toast tells of it.
  void CelebrateUnlock(const std::string& idBeat);
  /// Opens the option menu over GeneralVariables::slotSelected.
  void ShowMenuOption();
  void HideMenuOption();
  /// Makes the beat of the removed slot available again.
  void OnRemoveBeatHandle(SlotBeatController* slot);
  /// Every beat available again; follower and menu hidden.
  void OnRestartHandle();

  /// The beat being dragged ("" when none).
  const std::string& draggingBeat() const { return draggingBeat_; }
  /// The button of a beat of the current palette, or a null id.
  platform::ObjectId ButtonOf(const std::string& idBeat) const;
  /// Starts recording the mix into `folder` (the player's music folder by default), or stops
  /// and names the file in a toast. The record button calls it.
  void ToggleRecording(const std::filesystem::path& folder = MixRecorder::DefaultFolder());
  const MixRecorder& recorder() const { return recorder_; }
  /// A recording stops by itself once it is this long.
  double recordLimitSeconds = MixRecorder::kMaxSeconds;
  /// Counts showings; a reward that arrives after the screen was shown again is stale.
  uint64_t showing() const { return showing_; }

 private:
  void FollowerStep(std::string idBeat);
  void EndDrag();
  void ToggleMuteCurrent();
  void ToggleMuteOthers();
  const std::vector<std::string>& ModeBeats() const;
  /// Where the menu's pivot goes for a character whose feet are at this screen point.
  platform::Vec2 MenuPoint(platform::Vec2 feet) const;
  platform::ObjectId OffOf(const std::string& idBeat) const;
  platform::ObjectId AdsOf(const std::string& idBeat) const;

  void StopRecording();
  void ShowRecordState();
  void ShowHint();

  MixRecorder recorder_;
  platform::ObjectId btRecord_{};
  platform::ObjectId soundOff_{};
  int shownSeconds_ = -1;
  std::string draggingBeat_;
  platform::ObjectId footer_{};
  platform::ObjectId txtHint_{};
  int buttonsWired_ = 0;  // children of the palette whose pointer handlers are attached
  uint64_t showing_ = 0;
};
