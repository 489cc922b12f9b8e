/*
 * Keeps the canvases as object ids, resolved on each use, and a table of screens whose templates
 * load on first showing or through one of the preloads. A screen or toast is spawned from the
 * pool, parented to a canvas and then has its placement reset, since a reused instance can carry
 * values from its last use. The loaded template is also the key by which the pool finds a screen's
 * instance again for hiding and checking. Toasts are tracked by text and taken down by a timer.
 * The constructor needs the main scene's canvases to be active already.
 */
#include "ui/PopupMgr.h"

#include <stdexcept>

#include "core/GameConfig.h"
#include "core/GameMgr.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/ui.h"
#include "resources/SimplePool.h"
#include "ui/HousePlaceholders.h"
#include "ui/PopupText.h"
#include "util/TransformExtension.h"

namespace VantorFramework {

namespace {
platform::GameObject* ObjectOf(platform::ObjectId id) {
  auto* w = platform::World::CurrentOrNull();
  return w ? w->Get(id) : nullptr;
}

void SetActive(platform::ObjectId id, bool on) {
  if (auto* go = ObjectOf(id)) go->SetActive(on);
}

// Throws at once, whereas the preloads store whatever they got; an entry they leave empty is tried
// again through here on the next ShowPopup.
platform::PrefabPtr LoadTemplate(const std::string& path) {
  auto prefab = platform::Resources::LoadPrefab(path);
  if (!prefab) throw std::runtime_error("PopupMgr: no screen template at \"" + path + "\"");
  return prefab;
}
}  // namespace

PopupMgr::PopupMgr(GameMgr* gm) : gameMgr(gm) {
  house::Install();
  LoadCanvas();
  LoadPrefabs();
  SetInfoToDict();
}

void PopupMgr::LoadCanvas() {
  auto& world = platform::World::Current();
  auto find = [&](const char* name) {
    platform::GameObject* go = world.Find(name);
    if (!go) throw std::runtime_error(std::string("PopupMgr: the main scene has no active object \"") + name + "\" (the canvases must be active when the popup manager is built)");
    return go;
  };
  trCanvasHome = find("CanvasHome")->id();
  trCanvasPopupHome = find("CanvasPopupHome")->id();
  trCanvasGameplay = find("CanvasGameplay")->id();
  trCanvasPopupGameplay = find("CanvasPopupGameplay")->id();
  trCanvasPopupGeneral = find("CanvasPopupGeneral")->id();
  platform::GameObject* loading = find("CanvasLoading");
  auto overlay = [&](const char* name) {
    platform::Transform* t = TransformExtension::FindTransformRecursive(loading->transform(), name);
    if (!t) throw std::runtime_error(std::string("PopupMgr: \"CanvasLoading\" has no overlay \"") + name + "\"");
    return t->gameObject().id();
  };
  ObjectLoading = overlay("firstLoading");
  ObjectOverlayAllUI = overlay("overlayAll");
  loadingOverlay = overlay("loadingOvelay");
  SetActive(ObjectLoading, true);
  SetActive(ObjectOverlayAllUI, false);
}

void PopupMgr::LoadPrefabs() { popupTextPrefab = LoadTemplate("UI/PopupText"); }

void PopupMgr::SetInfoToDict() {
  // Also drops the templates loaded so far, and pointers from FindInfo don't survive it.
  uiPrefabs.clear();
  for (auto& [name, path] : UIConfig::UIPrefabPath()) uiPrefabs.emplace_back(name, UIInfo(path));
}

PopupMgr::UIInfo* PopupMgr::FindInfo(UIName name) {
  for (auto& [n, info] : uiPrefabs)
    if (n == name) return &info;
  return nullptr;
}

platform::Transform* PopupMgr::CanvasOf(CanvasType type) const {
  platform::ObjectId id;
  switch (type) {
    case CanvasType::CanvasHome: id = trCanvasHome; break;
    case CanvasType::CanvasPopupHome: id = trCanvasPopupHome; break;
    case CanvasType::CanvasGameplay: id = trCanvasGameplay; break;
    case CanvasType::CanvasPopupGameplay: id = trCanvasPopupGameplay; break;
    case CanvasType::CanvasPopupGeneral: id = trCanvasPopupGeneral; break;
    default: return nullptr;
  }
  auto* go = ObjectOf(id);
  return go ? &go->transform() : nullptr;
}

platform::GameObject& PopupMgr::ShowPopup(UIName popupname, CanvasType canvasType) {
  UIInfo* info = FindInfo(popupname);
  if (!info) throw std::runtime_error("PopupMgr: no screen numbered " + std::to_string(static_cast<int>(popupname)));
  if (!info->uiPrefab) info->uiPrefab = LoadTemplate(info->uiResoucePath);
  // The instance is active from here on: its OnActivate (and, when new, its creation
  // template) has run before it is placed.
  platform::GameObject& go = SimplePool::Spawn(info->uiPrefab, {0, 0, 0}, 0);
  platform::Transform& tr = go.transform();
  if (platform::Transform* canvas = CanvasOf(canvasType)) {
    tr.SetParent(canvas, false);
    // Popups go to the end of their siblings so the latest is on top; plain screens keep the place
    // they got.
    if (canvasType == CanvasType::CanvasPopupHome || canvasType == CanvasType::CanvasPopupGameplay ||
        canvasType == CanvasType::CanvasPopupGeneral)
      tr.SetAsLastSibling();
  }
  tr.localScale = {1, 1, 1};
  tr.rect.anchoredPosition = {0, 0};
  tr.localPosition.z = 0;
  // Screens stretch over their canvas; the unsafe strip on the left pushes their left edge in.
  const float left = platform::Screen::safeArea().x / static_cast<float>(platform::Screen::width()) * GameConfig::OriginScreenResolution.x;
  // The strip is converted from pixels to canvas units: 60 of 1200 pixels with a reference width
  // of 1000 gives 60 / 1200 * 1000 = 50. The other three edges get no inset.
  tr.rect.SetOffsetMin({left, 0});
  tr.rect.SetOffsetMax({0, 0});
  return go;
}

void PopupMgr::HidePopUp(UIName popupname) {
  UIInfo* info = FindInfo(popupname);
  if (!info || !info->uiPrefab) return;
  if (platform::GameObject* last = SimplePool::GetLastActiveobj(info->uiPrefab)) SimplePool::Despawn(*last);
}

bool PopupMgr::CheckPopupActive(UIName popupname) {
  UIInfo* info = FindInfo(popupname);
  if (!info || !info->uiPrefab) return false;
  platform::GameObject* last = SimplePool::GetLastActiveobj(info->uiPrefab);
  // activeSelf ignores parents: a screen under a hidden canvas still counts as active here.
  return last && last->activeSelf();
}

void PopupMgr::ActiveCanvasHome() {
  SetActive(trCanvasHome, true);
  SetActive(trCanvasPopupHome, true);
}

// CanvasPopupGeneral is in neither the home nor the gameplay pair, so what it holds stays up
// through a switch between them.
void PopupMgr::DeactiveCanvasHome() {
  SetActive(trCanvasHome, false);
  SetActive(trCanvasPopupHome, false);
}

void PopupMgr::ActiveCanvasGameplay() {
  SetActive(trCanvasGameplay, true);
  SetActive(trCanvasPopupGameplay, true);
}

void PopupMgr::DeactiveCanvasGameplay() {
  SetActive(trCanvasGameplay, false);
  SetActive(trCanvasPopupGameplay, false);
}

void PopupMgr::SetCanvasHomeRenderCamera() {
  auto cameras = platform::Camera::allCameras();
  if (cameras.empty()) return;
  for (auto id : {trCanvasHome, trCanvasPopupHome})
    if (auto* go = ObjectOf(id))
      if (auto* canvas = go->GetComponent<platform::Canvas>()) canvas->worldCamera = cameras.front();
}

void PopupMgr::ShowPopupText(const std::string& content, CanvasType canvasType) {
  // A repeat while the text is still listed is dropped and doesn't extend the time.
  if (dictPopupTexts.count(content)) return;
  platform::GameObject& go = SimplePool::Spawn(popupTextPrefab, {0, 0, 0}, 0);
  dictPopupTexts[content] = go.id();
  platform::Transform& tr = go.transform();
  platform::Transform* canvas = CanvasOf(canvasType);
  if (canvas) tr.SetParent(canvas, false);
  tr.localScale = {1, 1, 1};
  tr.rect.SetOffsetMin({0, 0});
  tr.rect.SetOffsetMax({0, 0});
  if (canvas) {
    tr.rect.anchoredPosition = {0, 0};
    tr.localPosition.z = 0;
  }
  // Has to follow the offsets and the anchored position, because it works the local position out
  // from them.
  SettleInParent(tr);
  auto* toast = go.GetComponent<PopupText>();
  if (toast) toast->SetContent(content);
  tr.SetAsLastSibling();
  // Pooled toasts are reused: the timer hides only the showing it was set for, so a toast
  // hidden early and shown again for another text keeps its own three seconds.
  const platform::ObjectId id = go.id();
  // Read after Spawn, whose activation has already raised the count for this showing.
  const uint64_t showing = toast ? toast->showing() : 0;
  // Take a toast shown as number 1 for text A, hidden early and reused as number 2 for text B: A's
  // timer finds 2, not 1, and leaves it up. The text is captured by copy, since the caller's
  // string may be gone by then.
  auto hide = [this, id, showing, content] {
    if (platform::GameObject* g = ObjectOf(id); g && g->activeSelf()) {
      auto* t = g->GetComponent<PopupText>();
      if (!t || t->showing() == showing) SimplePool::Despawn(*g);
    }
    // Erased whether or not the toast was still up; a leftover entry would keep this text from
    // being shown again.
    dictPopupTexts.erase(content);
  };
  if (gameMgr) gameMgr->DelayAction(GameConfig::TIME_HIDE_POPUP_TEXT, hide);
  else platform::RunAfterRealtime(GameConfig::TIME_HIDE_POPUP_TEXT, hide);
}

void PopupMgr::LoadPrefabSync(std::function<void()> callbackLoadDone) {
  for (auto& [name, info] : uiPrefabs) info.uiPrefab = platform::Resources::LoadPrefab(info.uiResoucePath);
  if (callbackLoadDone) callbackLoadDone();
}

void PopupMgr::SetMaxObjectLoadAsync(int value) {
  _maxojectloadasync = value;
  // Only exactly 0 fires it; the callback stays stored, so setting 0 again calls it again.
  if (_maxojectloadasync == 0 && callbackLoadAsyncDone) callbackLoadAsyncDone();
}

void PopupMgr::LoadPrefabAsync(std::function<void()> callbackLoadDone) {
  callbackLoadAsyncDone = std::move(callbackLoadDone);
  // Set before the first request, so a load finishing at once can't bring the count to 0 early.
  // With four screens it runs 4, 3, 2, 1, 0.
  _maxojectloadasync = static_cast<int>(uiPrefabs.size());
  for (size_t i = 0; i < uiPrefabs.size(); ++i) {
    gameMgr->LoadObjectAsync<platform::Prefab>(uiPrefabs[i].second.uiResoucePath, [this, i](platform::AsyncOperationPtr op) {
      uiPrefabs[i].second.uiPrefab = std::static_pointer_cast<const platform::Prefab>(op->asset);
      SetMaxObjectLoadAsync(MaxObjectLoadAsync() - 1);
    });
  }
}

// Waits frame by frame on one load at a time; the callback is a by-value parameter, so the
// coroutine frame keeps it alive across the waits.
platform::Routine PopupMgr::ieLoadAsync(std::function<void()> callbackLoadDone) {
  for (size_t i = 0; i < uiPrefabs.size(); ++i) {
    auto op = platform::Resources::LoadAsync<platform::Prefab>(uiPrefabs[i].second.uiResoucePath);
    while (!op->isDone()) co_await platform::NextFrame{};
    uiPrefabs[i].second.uiPrefab = std::static_pointer_cast<const platform::Prefab>(op->asset);
  }
  if (callbackLoadDone) callbackLoadDone();
}


void PopupMgr::SettleInParent(platform::Transform& t) {
  platform::Transform* parent = t.parent();
  if (!parent || !parent->isRect || !t.isRect) return;
  // A canvas lays its children out in a rectangle centred on itself.
  auto* canvas = parent->gameObject().GetComponent<platform::Canvas>();
  const platform::Vec2 size = canvas ? canvas->size() : platform::GetRectSize(*parent);
  const platform::Vec2 pivot = canvas ? platform::Vec2{0.5f, 0.5f} : parent->rect.pivot;
  // The parent's rectangle in its own coordinates, with the origin at the pivot. A 1000 by 2000
  // canvas gives x -500, y -1000; a plain 200 by 100 parent with pivot (0, 1) gives x 0, y -100.
  const platform::LocalRect rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  const platform::RectSolution sol = platform::SolveRect(t.rect, rect);
  t.localPosition.x = sol.pivotInParent.x;
  t.localPosition.y = sol.pivotInParent.y;
}

}  // namespace VantorFramework
