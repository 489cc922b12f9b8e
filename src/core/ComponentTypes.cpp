/*
 * Fills the platform's component registry with the game's own component classes, each under a
 * string name. Most are registered here directly, and the shared UI components through
 * RegisterUIComponents. Calling it again has no further effect.
 */
#include "core/ComponentTypes.h"

#include <mutex>

#include "audio/TestScript.h"
#include "core/GameMgr.h"
#include "core/LoadingMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "gameplay/SlotConfig.h"
#include "gameplay/StageBackground.h"
#include "platform/resources.h"
#include "resources/MyParticle.h"
#include "resources/SimplePool.h"
#include "ui/UIComponents.h"
#include "ui/screens/KeyShortcuts.h"
#include "ui/screens/PopupSetting.h"
#include "ui/screens/PopupTutorial.h"
#include "ui/screens/UIGameplay.h"
#include "ui/screens/UIHome.h"
#include "util/RenderModelTo2D.h"

void RegisterGameComponents() {
  static std::once_flag once;
  // The flag lets one caller run the registrations while concurrent callers wait for them to
  // finish. Should one throw, the flag stays unset and the next call starts again from the first
  // line.
  std::call_once(once, [] {
    auto& registry = platform::ComponentRegistry::Instance();
    // The string is written separately from the type and leaves out the namespace, so renaming a
    // class does not change the name it is registered under.
    registry.Register<VantorFramework::GameMgr>("GameMgr");
    registry.Register<VantorFramework::LoadingMgr>("LoadingMgr");
    registry.Register<UIHome>("UIHome");
    registry.Register<UIGameplay>("UIGameplay");
    registry.Register<PopupSetting>("PopupSetting");
    registry.Register<PopupTutorial>("PopupTutorial");
    registry.Register<KeyShortcuts>("KeyShortcuts");
    VantorFramework::RegisterUIComponents();
    registry.Register<VantorFramework::PoolMember>("PoolMember");
    registry.Register<VantorFramework::AutoDeSpawn>("AutoDeSpawn");
    registry.Register<VantorFramework::AutoDisable>("AutoDisable");
    registry.Register<VantorFramework::BaseAnimEventTrigger>("BaseAnimEventTrigger");
    registry.Register<VantorFramework::MyParticle>("MyParticle");
    registry.Register<VantorFramework::MySpawnParticle>("MySpawnParticle");
    registry.Register<VantorFramework::RenderModelTo2D>("RenderModelTo2D");
    registry.Register<GameplayMgr>("GameplayMgr");
    registry.Register<StageBackground>("StageBackground");
    registry.Register<SlotBeatController>("SlotBeatController");
    registry.Register<SlotConfig>("SlotConfig");
    registry.Register<TestScript>("TestScript");
  });
}
