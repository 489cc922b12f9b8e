#pragma once
// The owner of the UI canvases and of every screen, popup and toast instance.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "ui/UIName.h"

namespace VantorFramework {

class GameMgr;

/// Shows and hides screens through the object pool, on the canvases of the main scene, and
/// shows toasts. Built once by GameMgr; the canvases it finds must live as long.
class PopupMgr {
 public:
  /// A screen's template and its path.
  struct UIInfo {
    /// An entry for the template at `path`, not loaded.
    explicit UIInfo(std::string path) : uiResoucePath(std::move(path)) {}
    /// Empty until first loaded.
    platform::PrefabPtr uiPrefab;
    std::string uiResoucePath;  ///< the template's resource path
  };

  /// Finds the canvases and overlays (throws naming the first one missing), loads the toast
  /// template and lists the screens.
  explicit PopupMgr(GameMgr* gameMgr);

  GameMgr* gameMgr;                     ///< the owner, host of the toast timers
  platform::PrefabPtr popupTextPrefab;  ///< "UI/PopupText"
  /// The five canvases (their objects; the transforms are the parents of the screens).
  platform::ObjectId trCanvasHome, trCanvasPopupHome, trCanvasGameplay, trCanvasPopupGameplay, trCanvasPopupGeneral;
  /// "firstLoading": the first loading screen, shown on construction.
  platform::ObjectId ObjectLoading;
  /// "loadingOvelay": the scene-change overlay.
  platform::ObjectId loadingOverlay;
  /// "overlayAll": an overlay over all UI, hidden on construction.
  platform::ObjectId ObjectOverlayAllUI;
  /// Toasts now showing, by text.
  std::map<std::string, platform::ObjectId> dictPopupTexts;
  /// One entry per screen, in the order of UIConfig::UIPrefabPath.
  std::vector<std::pair<UIName, UIInfo>> uiPrefabs;
  /// Called when the parallel preload has finished.
  std::function<void()> callbackLoadAsyncDone;

  /// Finds the canvases and overlays; shows the first loading screen, hides overlayAll.
  void LoadCanvas();
  /// Loads the toast template.
  void LoadPrefabs();
  /// Lists the screens afresh, none loaded.
  void SetInfoToDict();
  /// Shows a screen on a canvas and returns its instance (a second call shows a second one).
  platform::GameObject& ShowPopup(UIName popupname, CanvasType canvasType);
  /// Returns the instance last shown for that screen to the pool, if it is still out.
  void HidePopUp(UIName popupname);
  /// Whether the instance last shown for that screen is active.
  bool CheckPopupActive(UIName popupname);
  void ActiveCanvasHome();        ///< shows CanvasHome and CanvasPopupHome
  void DeactiveCanvasHome();      ///< hides them
  void ActiveCanvasGameplay();    ///< shows CanvasGameplay and CanvasPopupGameplay
  void DeactiveCanvasGameplay();  ///< hides them
  /// Makes the first camera of the scene the render camera of the home canvases.
  void SetCanvasHomeRenderCamera();
  /// Subscribes to nothing.
  void AddGameEvent() {}
  /// Shows a toast for GameConfig::TIME_HIDE_POPUP_TEXT seconds; the same text is shown once
  /// at a time.
  void ShowPopupText(const std::string& content, CanvasType canvasType);
  /// Puts a pooled UI object shown again where its rectangle says: moved by the pool while
  /// hidden, it would otherwise be taken by the layout as moved on purpose.
  static void SettleInParent(platform::Transform& t);

  /// Loads every screen template now, in table order, then calls back.
  void LoadPrefabSync(std::function<void()> callbackLoadDone);
  /// Loads every screen template in parallel; calls back once, after the last load.
  void LoadPrefabAsync(std::function<void()> callbackLoadDone);
  /// A routine that loads the screen templates one after another, then calls back.
  platform::Routine ieLoadAsync(std::function<void()> callbackLoadDone);

  /// Loads still outstanding; setting 0 runs callbackLoadAsyncDone.
  int MaxObjectLoadAsync() const { return _maxojectloadasync; }
  void SetMaxObjectLoadAsync(int value);  ///< see MaxObjectLoadAsync

  /// The entry of a screen, or nullptr.
  UIInfo* FindInfo(UIName name);
  /// The canvas transform of a canvas type, or nullptr for a value outside the enumeration.
  platform::Transform* CanvasOf(CanvasType type) const;

 private:
  int _maxojectloadasync = 0;
};

}  // namespace VantorFramework
