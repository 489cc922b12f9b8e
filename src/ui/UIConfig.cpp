/*
 * Translates canvas values to scene object names, and screens to template paths through one table
 * built on first use and shared by its callers.
 */
#include "ui/UIName.h"

namespace VantorFramework {

const char* CanvasObjectName(CanvasType type) {
  // There is no default case, so a compiler can warn when a new canvas is not handled.
  switch (type) {
    case CanvasType::CanvasHome: return "CanvasHome";
    case CanvasType::CanvasPopupHome: return "CanvasPopupHome";
    case CanvasType::CanvasGameplay: return "CanvasGameplay";
    case CanvasType::CanvasPopupGameplay: return "CanvasPopupGameplay";
    case CanvasType::CanvasPopupGeneral: return "CanvasPopupGeneral";
  }
  return "";
}

const std::vector<std::pair<UIName, std::string>>& UIConfig::UIPrefabPath() {
  static const std::vector<std::pair<UIName, std::string>> table{
      {UIName::UIGameplay, "UI/UIGameplay"},
      {UIName::UIHome, "UI/UIHome"},
      {UIName::PopupSetting, "UI/PopupSetting"},
      {UIName::PopupTutorial, "UI/PopupTutorial"},
  };
  return table;
}

}  // namespace VantorFramework
