#pragma once
// The home screen: one button per play mode and the settings button.
#include "ui/BaseUI.h"

/// The home screen; the children of "containMode" are the mode buttons in mode order.
class UIHome : public VantorFramework::BaseUI {
 public:
  void SetUIEvents() override;
  /// Selects the mode of value `_index` and switches to gameplay.
  void OnClickMode(int _index);
};
