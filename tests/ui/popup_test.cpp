/*
 * Drives the popup manager, the base screen and several UI helpers on a small Home scene whose
 * files are written to a temporary directory. PopupWorld registers the component types, loads the
 * scene and only then builds the manager, which looks for its canvases in that scene. The screens
 * shown are SpyScreens, which append their hooks to a log reached through a global pointer, so
 * tests compare the order of calls as a list of strings. The pool and the resource cache outlive a
 * test and are reset at both ends, so only one PopupWorld may exist at a time. Time advances only
 * through the test world's Run and Step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/test_world.h"
#include "platform/input.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "resources/SimplePool.h"
#include "ui/BaseUI.h"
#include "ui/PopupMgr.h"
#include "ui/PopupText.h"
#include "ui/UIComponents.h"
#include "util/GameobjectExtension.h"
#include "util/TransformExtension.h"
#include "util/UltilsFuntion.h"

using namespace platform;
using namespace VantorFramework;

namespace {

// Screens are built from templates by type name, so a test cannot hand them a log; they find it
// here. It points to the current PopupWorld's log and is null outside one.
std::vector<std::string>* journal = nullptr;

// A screen that records its hooks and virtual steps.
class SpyScreen : public BaseUI {
 public:
  void OnCreate() override { BaseUI::OnCreate(); }
  void LoadPrefab() override { Note("LoadPrefab"); }
  void GetAllComponents() override {
    // The base version runs as well, unlike in the other noted steps, whose overrides only write
    // to the log.
    BaseUI::GetAllComponents();
    Note("GetAllComponents");
  }
  void SetUIEvents() override { Note("SetUIEvents"); }
  void AddDelegateEvent() override { Note("AddDelegateEvent"); }
  void OnActivate() override { Note("OnActivate"); }
  void OnDeactivate() override { Note("OnDeactivate"); }

 private:
  void Note(const char* what) {
    if (journal) journal->push_back(what);
  }
};

// Anchors in opposite corners with no extra size fill the parent. This is one key with its value
// and no commas, so the templates below have to add those around it.
const char* kStretch = R"("rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})";

// An output stream does not create directories, so the parents are made first.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The main scene's canvases and overlays, the toast and two screen templates, a sprite sheet.
std::filesystem::path MakeAssets() {
  // The process id keeps test programs running side by side apart; within one process, each
  // PopupWorld writes the same files again.
  auto root = std::filesystem::temp_directory_path() / ("lc_popup_assets_" + std::to_string(::getpid()));
  std::string canvases;
  for (const char* c : {"CanvasHome", "CanvasPopupHome", "CanvasGameplay", "CanvasPopupGameplay", "CanvasPopupGeneral"})
    canvases += std::string(R"({"name": ")") + c + R"(", "rect": {}, "components": [{"type": "Canvas"}]},)";
  // Here firstLoading starts inactive and overlayAll active, the reverse of the states the first
  // test expects once the manager exists, so the manager has to set both.
  Write(root / "Scenes/Home.json", R"({"name": "Home", "children": [)" + canvases + R"(
      {"name": "CanvasLoading", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
        {"name": "group", "children": [{"name": "firstLoading", "active": false}, {"name": "overlayAll"}]},
        {"name": "loadingOvelay", "active": false}]}]})");
  Write(root / "UI/PopupText.json", std::string(R"({"name": "PopupText", )") + kStretch + R"(, "components": [{"type": "PopupText"}],
      "children": [{"name": "box", "rect": {"sizeDelta": [900, 160]}, "children": [
        {"name": "txt_content", )" + kStretch + R"(, "components": [{"type": "Text", "fontSize": 50}]}]}]})");
  // Distinct positions let the tests tell the children apart. The roof at 500 and the floor at
  // -300 span 800, and there is no header, so that its reference stays empty.
  Write(root / "UI/UIHome.json", std::string(R"({"name": "UIHome", )") + kStretch + R"(, "components": [{"type": "SpyScreen"}],
      "children": [
        {"name": "panel", "rect": {}, "children": [{"name": "content", "rect": {}}, {"name": "footer", "rect": {"anchoredPosition": [0, -900]}}]},
        {"name": "roof", "rect": {"anchoredPosition": [0, 500]}},
        {"name": "floor", "rect": {"anchoredPosition": [0, -300]}}]})");
  Write(root / "UI/PopupSetting.json", std::string(R"({"name": "PopupSetting", )") + kStretch + R"(, "components": [{"type": "SpyScreen"}]})");
  std::filesystem::create_directories(root / "Sprites");
  Texture2D sheet(4, 2, Color::White());
  // The one red pixel lies at x = 2, in the part of the sheet that belongs to sprite "b".
  sheet.SetPixel(2, 0, {1, 0, 0, 1});
  sheet.WritePNG(root / "Sprites/sheet.png");
  // The third name contains a comma, which makes the place where a path is split matter.
  Write(root / "Sprites/sheet.json", R"({"image": "sheet.png", "sprites": [
      {"name": "a", "x": 0, "y": 0, "w": 2, "h": 2}, {"name": "b", "x": 2, "y": 0, "w": 2, "h": 2},
      {"name": "b,c", "x": 0, "y": 0, "w": 1, "h": 1}]})");
  // The same picture without a description file beside it, to be loaded as one whole sprite.
  sheet.WritePNG(root / "Sprites/single.png");
  return root;
}

struct PopupWorld {
  lc_test::TestWorld tw;
  std::vector<std::string> log;
  // Declared last and so destroyed first, while the log and the test world still exist.
  std::unique_ptr<PopupMgr> mgr;
  PopupWorld() {
    journal = &log;
    // The scene and the templates name their components by type, so the types are registered
    // before anything is loaded.
    RegisterRenderComponents();
    RegisterUIComponents();
    ComponentRegistry::Instance().Register<SpyScreen>("SpyScreen");
    SimplePool::Reset();
    Resources::SetRoot(MakeAssets());
    Resources::ClearCache();
    AttachPresentation(tw.engine());
    // The canvas is 1080 layout units wide, so on this screen one unit is half a pixel.
    Screen::SetSize(540, 1260);
    Screen::SetSafeArea({0, 0, 540, 1260});
    SceneManager::LoadScene("Home");
    // The constructor searches the loaded scene and throws if a canvas is missing, so the scene
    // has to come first.
    mgr = std::make_unique<PopupMgr>(nullptr);
  }
  ~PopupWorld() {
    DetachPresentation(tw.engine());
    // The log is destroyed before the test world, so a screen shut down with the world must find
    // null here and not a dead log.
    journal = nullptr;
    SimplePool::Reset();
    Resources::ClearCache();
  }
  // Find passes over inactive objects and the result is used unchecked, so the canvas must exist
  // and be active.
  Transform& Canvas(const char* name) { return tw.world().Find(name)->transform(); }
};

}  // namespace

TEST(PopupMgr, FindsCanvasesAndSetsTheOverlays) {
  PopupWorld w;
  EXPECT_TRUE(GetObject(w.mgr->ObjectLoading)->activeSelf());
  EXPECT_FALSE(GetObject(w.mgr->ObjectOverlayAllUI)->activeSelf());
  EXPECT_FALSE(GetObject(w.mgr->loadingOverlay)->activeSelf());
  // The entries are pairs in a sequence and not a map, so their order can be checked by index.
  ASSERT_EQ(w.mgr->uiPrefabs.size(), 4u);
  EXPECT_EQ(w.mgr->uiPrefabs[0].first, UIName::UIGameplay);  // the table's order
  EXPECT_EQ(w.mgr->uiPrefabs[0].second.uiResoucePath, "UI/UIGameplay");
  w.mgr->DeactiveCanvasHome();
  // A null from Find means inactive here; the gameplay canvases are not touched.
  EXPECT_FALSE(w.tw.world().Find("CanvasPopupHome"));
  EXPECT_TRUE(w.tw.world().Find("CanvasGameplay"));
  w.mgr->ActiveCanvasHome();
  EXPECT_TRUE(w.tw.world().Find("CanvasPopupHome"));
  // A scene without them is refused, naming what is missing.
  w.tw.world().Find("CanvasPopupGeneral")->SetActive(false);
  try {
    // The manager above already found its canvases; a new one must search again, and an inactive
    // canvas counts as missing.
    PopupMgr broken(nullptr);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("CanvasPopupGeneral"), std::string::npos);
  }
}

TEST(BaseUI, CreationTemplateRunsOnceAndMeasuresTheLayout) {
  PopupWorld w;
  auto& go = w.mgr->ShowPopup(UIName::UIHome, CanvasType::CanvasHome);
  // The creation steps run in this order, and activation comes only after all of them, so
  // OnActivate can rely on the references being set.
  EXPECT_EQ(w.log, (std::vector<std::string>{"LoadPrefab", "GetAllComponents", "SetUIEvents", "AddDelegateEvent", "OnActivate"}));
  auto* screen = go.GetComponent<SpyScreen>();
  EXPECT_TRUE(go.dontDestroyOnLoad());
  EXPECT_EQ(GetObject(screen->rectContent)->name(), "content");
  // The roof's y minus the floor's: 500 - (-300) = 800.
  EXPECT_EQ(screen->heightPopup, 800);
  EXPECT_EQ(screen->roofAnchorPosY, 500);
  EXPECT_EQ(GetObject(screen->rectFooter)->name(), "footer");
  EXPECT_EQ(screen->def_AnchorPos_Footer, (Vec2{0, -900}));
  EXPECT_TRUE(screen->rectHeader.IsNull());
  EXPECT_EQ(screen->canvasHeight, 2500);

  w.log.clear();
  w.mgr->HidePopUp(UIName::UIHome);
  auto& again = w.mgr->ShowPopup(UIName::UIHome, CanvasType::CanvasHome);
  // The hidden instance is handed out again, so only the hide and show hooks are logged and no
  // creation step is repeated.
  EXPECT_EQ(&again, &go);
  EXPECT_EQ(w.log, (std::vector<std::string>{"OnDeactivate", "OnActivate"}));

  // A screen without any of the named children still comes up, with empty measures.
  auto& bare = w.mgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupHome);
  EXPECT_EQ(bare.GetComponent<SpyScreen>()->heightPopup, 0);
  EXPECT_TRUE(bare.GetComponent<SpyScreen>()->rectContent.IsNull());
}

TEST(PopupMgr, ShowPlacesOnTheCanvasWithTheSafeAreaInset) {
  PopupWorld w;
  auto& home = w.mgr->ShowPopup(UIName::UIHome, CanvasType::CanvasHome);
  EXPECT_EQ(home.transform().parent(), &w.Canvas("CanvasHome"));
  EXPECT_EQ(home.transform().rect.OffsetMin(), (Vec2{0, 0}));  // a safe area from x = 0
  EXPECT_EQ(home.transform().rect.OffsetMax(), (Vec2{0, 0}));

  // The area starts 27 pixels from the left and ends 60 below the top of the 1260-pixel screen.
  // Only the left gap becomes an inset; the offsets at the top and right stay 0.
  Screen::SetSafeArea({27, 0, 513, 1200});
  auto& a = w.mgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupHome);
  auto& b = w.mgr->ShowPopup(UIName::UIHome, CanvasType::CanvasPopupHome);
  auto& popups = w.Canvas("CanvasPopupHome");
  EXPECT_EQ(popups.GetChild(popups.childCount() - 1), &b.transform());  // the newer one on top
  // Placing a screen under a canvas must leave its own scale at 1.
  EXPECT_EQ(a.transform().localScale, (Vec3{1, 1, 1}));
  // The offset is in layout units: 27 pixels of 540 are 54 units of 1080.
  EXPECT_NEAR(a.transform().rect.OffsetMin().x, 27.f / 540.f * 1080.f, 1e-3f);
  EXPECT_EQ(a.transform().rect.OffsetMin().y, 0);
  EXPECT_EQ(a.transform().rect.OffsetMax(), (Vec2{0, 0}));
  // Screen rectangles follow a changed offset only after a layout pass, which turns the 54 units
  // back into 27 pixels.
  Canvas::LayoutNow();
  EXPECT_NEAR(GetScreenRect(a.transform()).Bounds().x, 27, 1e-3f);
}

TEST(PopupMgr, HideAndCheckFollowTheLastInstanceHandedOut) {
  PopupWorld w;
  w.mgr->HidePopUp(UIName::PopupSetting);  // never shown: nothing happens
  EXPECT_FALSE(w.mgr->CheckPopupActive(UIName::PopupSetting));

  auto& first = w.mgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupHome);
  // The first instance is still in use, so the pool supplies another, and from now on the
  // manager's record refers to that one.
  auto& second = w.mgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupHome);
  EXPECT_NE(&first, &second);
  EXPECT_TRUE(w.mgr->CheckPopupActive(UIName::PopupSetting));
  w.mgr->HidePopUp(UIName::PopupSetting);
  EXPECT_FALSE(second.activeSelf());
  EXPECT_TRUE(first.activeSelf());
  EXPECT_FALSE(w.mgr->CheckPopupActive(UIName::PopupSetting));
  // The record still refers to the second instance, which is already hidden, so the first one
  // stays open.
  w.mgr->HidePopUp(UIName::PopupSetting);
  EXPECT_TRUE(first.activeSelf());

  // Closed by its own close button: not hidden again, and reported inactive.
  auto& third = w.mgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupHome);
  w.log.clear();
  // Goes past the manager, which must notice by itself that its instance is gone: a second despawn
  // would log OnDeactivate twice.
  SimplePool::Despawn(third);
  w.mgr->HidePopUp(UIName::PopupSetting);
  EXPECT_EQ(w.log, (std::vector<std::string>{"OnDeactivate"}));
  EXPECT_FALSE(w.mgr->CheckPopupActive(UIName::PopupSetting));
}

TEST(PopupMgr, ToastsShowOncePerTextForThreeSeconds) {
  PopupWorld w;
  auto& general = w.Canvas("CanvasPopupGeneral");
  w.mgr->ShowPopupText("Video Not Available!", CanvasType::CanvasPopupGeneral);
  // The same text is ignored while its toast is showing, so the canvas gets one child and not two.
  w.mgr->ShowPopupText("Video Not Available!", CanvasType::CanvasPopupGeneral);
  ASSERT_EQ(general.childCount(), 1);
  auto& toast = general.GetChild(0)->gameObject();
  EXPECT_EQ(toast.GetComponent<PopupText>()->txt_content->text, "Video Not Available!");
  w.tw.Run(1.0);
  w.mgr->ShowPopupText("Saved", CanvasType::CanvasPopupGeneral);
  ASSERT_EQ(general.childCount(), 2);
  EXPECT_EQ(general.GetChild(1)->gameObject().GetComponent<PopupText>()->txt_content->text, "Saved");  // newest on top

  // The first toast is now 3.05 s old and gone; "Saved" has used 2.05 of its 3 s.
  w.tw.Run(2.05);  // 3 s after the first
  EXPECT_FALSE(toast.activeSelf());
  EXPECT_EQ(w.mgr->dictPopupTexts.count("Video Not Available!"), 0u);
  EXPECT_EQ(w.mgr->dictPopupTexts.count("Saved"), 1u);
  w.mgr->ShowPopupText("Video Not Available!", CanvasType::CanvasPopupGeneral);  // free again
  EXPECT_TRUE(toast.activeSelf());  // the pool hands the same instance back

  // Hidden early: not despawned again, and its text is still freed after its 3 s. Shown
  // meanwhile for another text, the instance keeps its new 3 s.
  SimplePool::Despawn(toast);
  w.tw.Run(0.5);
  // "Saved" is still showing, so the pool's free instance is the toast despawned above. Counted
  // from the first toast, the clock stands at about 3.55 s.
  w.mgr->ShowPopupText("Later", CanvasType::CanvasPopupGeneral);
  EXPECT_TRUE(toast.activeSelf());
  // The clock reaches about 6.15 s. The showing from 3.05 s ends at 6.05 and frees its text, but
  // it must not hide the instance, whose new text lasts until 6.55.
  w.tw.Run(2.6);  // the earlier showing's 3 s are over
  EXPECT_EQ(w.mgr->dictPopupTexts.count("Video Not Available!"), 0u);
  EXPECT_TRUE(toast.activeSelf());
  EXPECT_EQ(toast.GetComponent<PopupText>()->txt_content->text, "Later");
  // At about 6.65 s the last showing is over too, so no text is left in the table.
  w.tw.Run(0.5);
  EXPECT_FALSE(toast.activeSelf());
  EXPECT_TRUE(w.mgr->dictPopupTexts.empty());
}

TEST(PopupMgr, LoadRoutineFillsEveryEntryThenCallsBack) {
  PopupWorld w;
  auto& host = w.tw.Create("host").AddComponent<SpyScreen>();
  int done = 0;
  // A routine needs a component to run on; the host has no other part in this test. Ten steps are
  // enough for the four entries.
  StartRoutine(host, w.mgr->ieLoadAsync([&] { ++done; }));
  w.tw.Step(1.0 / 60, 10);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(w.mgr->FindInfo(UIName::UIHome)->uiPrefab);
  // A missing template leaves its entry empty but does not stop the routine from reaching its
  // callback.
  EXPECT_FALSE(w.mgr->FindInfo(UIName::UIGameplay)->uiPrefab);  // no such template here
  w.mgr->callbackLoadAsyncDone = [&] { done += 10; };
  // The stored callback fires at 0 and not at 1: the 1 from above plus a single 10 gives 11,
  // whereas firing twice would give 21.
  w.mgr->SetMaxObjectLoadAsync(1);
  w.mgr->SetMaxObjectLoadAsync(0);
  EXPECT_EQ(done, 11);
}

TEST(Helpers, SpritePathsSplitAtTheFirstComma) {
  PopupWorld w;
  EXPECT_EQ(UltilsFuntion::LoadSpriteFromPath(""), nullptr);
  EXPECT_EQ(UltilsFuntion::LoadSpriteFromPath("Sprites/none"), nullptr);
  auto single = UltilsFuntion::LoadSpriteFromPath("Sprites/single");
  ASSERT_TRUE(single);
  // The whole width of the picture, since nothing describes smaller parts.
  EXPECT_EQ(single->w, 4);
  auto b = UltilsFuntion::LoadSubSprite("Sprites/sheet", "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, 2);
  // Sprite names are matched with their letter case.
  EXPECT_EQ(UltilsFuntion::LoadSubSprite("Sprites/sheet", "B"), nullptr);
  // Cut at the first comma, the path is "Sprites/sheet" and the name "b,c"; cut at the last, it
  // would ask for a file called "Sprites/sheet,b".
  auto twoCommas = UltilsFuntion::LoadSpriteFromPath("Sprites/sheet,b,c");
  ASSERT_TRUE(twoCommas);
  EXPECT_EQ(twoCommas->name, "b,c");
}

TEST(Helpers, PointerHelpers) {
  PopupWorld w;
  auto& target = w.tw.Create("target", &w.Canvas("CanvasHome"));
  target.transform().isRect = true;
  target.transform().rect.sizeDelta = {400, 400};
  target.AddComponent<Image>();
  int calls = 0;
  auto count = [&](PointerEventData&) { ++calls; };
  GameobjectExtension::AddEventTriggerEvent(target, PointerEventType::PointerDown, count);
  GameobjectExtension::AddEventTriggerEvent(target, PointerEventType::PointerDown, count);
  int clicks = 0;
  auto& button = w.tw.Create("bt_play", &target.transform());
  button.AddComponent<Button>();
  // The button is a grandchild of the canvas, so the search by name goes deeper than direct
  // children. A name that is not found throws, so a wrong one shows at once.
  TransformExtension::AddOnClickEventToButton(w.Canvas("CanvasHome"), "bt_play", [&] { ++clicks; });
  EXPECT_THROW(TransformExtension::AddOnClickEventToButton(w.Canvas("CanvasHome"), "bt_none", [] {}), std::runtime_error);

  // The helper reads the first touch, so callers must make sure there is one.
  EXPECT_THROW(UltilsFuntion::isClickOverUI(), std::out_of_range);  // needs a touch
  Input::InjectPress(0, {270, 630});
  // Injected input reaches the handlers when the engine steps.
  w.tw.Step();
  EXPECT_EQ(calls, 2);  // registered twice, called twice
  // The result is false while the touch is over UI and true when it is off it, as the move to the
  // corner shows.
  EXPECT_FALSE(UltilsFuntion::isClickOverUI());  // over the UI
  Input::InjectMove(0, {20, 20});
  w.tw.Step();
  EXPECT_TRUE(UltilsFuntion::isClickOverUI());
  // Ends the first touch, so that the press further down starts a new one.
  Input::InjectRelease(0, {20, 20});
  w.tw.Step();
  // Until now the button had no picture, and presses at this spot went to the target behind it.
  // With an image and a rectangle, it can be hit itself.
  button.AddComponent<Image>();
  button.transform().isRect = true;
  w.tw.Step();
  Input::InjectPress(0, {270, 630});
  // Press and release arrive within the same step and still count as a click.
  Input::InjectRelease(0, {270, 630});
  w.tw.Step();
  EXPECT_EQ(clicks, 1);
}
