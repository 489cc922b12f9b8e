/*
 * Despawns itself on "bt_close" and holds the clock at most once per showing, since holding_ pairs
 * each HoldClock with one ReleaseClock.
 */
#include "ui/screens/PopupTutorial.h"

#include "resources/SimplePool.h"
#include "ui/screens/ScreenCommon.h"

void PopupTutorial::SetUIEvents() {
  BaseUI::SetUIEvents();
  screens::OnClick(transform(), "bt_close", [this] { VantorFramework::SimplePool::Despawn(gameObject()); });
}

void PopupTutorial::OnActivate() {
  BaseUI::OnActivate();
  if (!holding_) screens::HoldClock();
  holding_ = true;
}

void PopupTutorial::OnDeactivate() {
  BaseUI::OnDeactivate();
  if (holding_) screens::ReleaseClock();
  holding_ = false;
}
