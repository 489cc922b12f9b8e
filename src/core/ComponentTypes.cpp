#include "core/ComponentTypes.h"

#include <mutex>

#include "core/GameMgr.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"

void RegisterGameComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ComponentRegistry::Instance();
    registry.Register<VantorFramework::GameMgr>("GameMgr");
    registry.Register<VantorFramework::PoolMember>("PoolMember");
    registry.Register<VantorFramework::AutoDeSpawn>("AutoDeSpawn");
    registry.Register<VantorFramework::AutoDisable>("AutoDisable");
    registry.Register<VantorFramework::BaseAnimEventTrigger>("BaseAnimEventTrigger");
  });
}
