#pragma once
// The screens and the canvases that hold them.
#include <string>
#include <utility>
#include <vector>

/// A screen or popup shown through the popup manager.
enum class UIName : int { UIHome = 0, UIGameplay = 1, PopupSetting = 2, PopupTutorial = 3 };

/// A canvas of the main scene; its scene object has the same name.
enum class CanvasType : int { CanvasHome = 0, CanvasPopupHome = 1, CanvasGameplay = 2, CanvasPopupGameplay = 3, CanvasPopupGeneral = 4 };

namespace VantorFramework {

// The screens name them from both sides of the namespace.
using ::CanvasType;
using ::UIName;

/// The scene object name of a canvas, or "" for a value outside the enumeration.
const char* CanvasObjectName(CanvasType type);

/// Where the screens' templates are.
class UIConfig {
 public:
  UIConfig() = delete;
  /// Screen name to template path, in the order the popup manager lists them.
  static const std::vector<std::pair<UIName, std::string>>& UIPrefabPath();
};

}  // namespace VantorFramework
