/*
 * Wires the home screen when its UI events are set, after the base class has done its own wiring.
 * Each child of "containMode" has its labels filled in and receives a click listener that carries
 * the child's index. On a click that index becomes the selected mode in GeneralVariables, and
 * SceneMgr then loads gameplay. A missing container or mode button ends the wiring with an
 * exception.
 */
#include "ui/screens/UIHome.h"

#include <stdexcept>
#include <string>

#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/SceneMgr.h"
#include "platform/ui.h"
#include "ui/HousePlaceholders.h"
#include "ui/PopupMgr.h"
#include "ui/screens/ScreenCommon.h"
#include "util/TransformExtension.h"

void UIHome::SetUIEvents() {
  BaseUI::SetUIEvents();
  auto* contain = VantorFramework::TransformExtension::FindTransformRecursive(transform(), "containMode");
  if (!contain) throw std::runtime_error("UIHome: the template has no \"containMode\"");
  for (int i = 0; i < contain->childCount(); ++i) {
    auto* button = contain->GetChild(i)->gameObject().GetComponent<platform::Button>();
    if (!button) throw std::runtime_error("UIHome: mode " + std::to_string(i + 1) + " of \"containMode\" has no button");
    // The mood and the tempo in plain words, under each mode's name.
    if (i < 5) {
      // The child index is cast straight to the enum, so reordering the template's children
      // changes which mode each button describes and starts.
      const house::ModeBlurb& blurb = house::BlurbOf(static_cast<ModePlay>(i));
      auto& mode = contain->GetChild(i)->gameObject().transform();
      if (auto* t = mode.Find("txt_title"); t && t->gameObject().GetComponent<platform::Text>())
        t->gameObject().GetComponent<platform::Text>()->text = blurb.title;
      if (auto* t = mode.Find("txt_info"); t && t->gameObject().GetComponent<platform::Text>())
        t->gameObject().GetComponent<platform::Text>()->text = blurb.mood;
    }
    // The index is captured by value because the loop variable no longer exists when a click
    // arrives.
    button->onClick.AddListener([this, i] {
      screens::PlayClick();
      OnClickMode(i);
    });
  }
  screens::OnClick(transform(), "bt_setting",
                   [] { screens::Show(UIName::PopupSetting, CanvasType::CanvasPopupHome); });
}

void UIHome::OnClickMode(int _index) {
  if (_index < 0 || _index > static_cast<int>(ModePlay::Mode5))
    throw std::out_of_range("UIHome: no play mode numbered " + std::to_string(_index));
  // The mode is stored before the load starts, since the gameplay screen builds its palette from
  // it.
  VantorFramework::GeneralVariables::modeSelected = static_cast<ModePlay>(_index);
  screens::Game().sceneMgr->LoadGameplay();
}
