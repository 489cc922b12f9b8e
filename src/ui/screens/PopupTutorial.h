#pragma once
// The how-to-play popup; the game clock stands still while it is shown.
#include "ui/BaseUI.h"

/// The tutorial popup with its close button "bt_close".
class PopupTutorial : public VantorFramework::BaseUI {
 public:
  void SetUIEvents() override;
  /// Stops the game clock.
  void OnActivate() override;
  /// Runs the game clock again.
  void OnDeactivate() override;

 private:
  bool holding_ = false;
};
