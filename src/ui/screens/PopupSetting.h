#pragma once
// The settings popup: music and sound switches, close, and back to home. The game clock and
// the stage stand still while it is shown.
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui/BaseUI.h"

/// The settings popup; "bt_music" and "bt_sound" each show their "on" or "off" child.
class PopupSetting : public VantorFramework::BaseUI {
 public:
  /// The descendant "bt_sound".
  platform::ComponentRef<platform::Button> bt_sound;
  /// The descendant "bt_music".
  platform::ComponentRef<platform::Button> bt_music;

  void GetAllComponents() override;
  void SetUIEvents() override;
  /// Stops the clock, refreshes both switches, pauses the filled slots.
  void OnActivate() override;
  /// Runs the clock again and resumes the slots.
  void OnDeactivate() override;
  /// Shows "on" and hides "off" of bt_music when `isTurnOn`, the reverse otherwise.
  void UpdateStatusMusic(bool isTurnOn);
  /// The same for bt_sound.
  void UpdateStatusSound(bool isTurnOn);

 private:
  bool holding_ = false;
};
