/*
 * Turns an enumeration member into a template: construction fills a map from the path table, and a
 * lookup loads through its entry.
 */
#include "resources/PrefabsMgr.h"

namespace VantorFramework {

const platform::PrefabPtr& PrefabsMgr::PrefabInfo::ObjectPrefab() {
  if (!_prefab) _prefab = platform::Resources::LoadPrefab(resoucePath);
  return _prefab;
}

PrefabsMgr::PrefabsMgr(GameMgr* gameMgr_) : gameMgr(gameMgr_) { Init(); }

void PrefabsMgr::Init() {
  // Running this again replaces every listed entry, so templates already loaded are loaded anew on
  // request.
  for (const auto& [key, path] : PrefabConfig::PrefabPath()) dictPrefabs.insert_or_assign(key, PrefabInfo(path));
}

platform::PrefabPtr PrefabsMgr::GetPrefab(const EnumKey& key) {
  auto it = dictPrefabs.find(key);
  if (it == dictPrefabs.end()) throw std::out_of_range("PrefabsMgr: no template registered for " + key.Describe());
  return it->second.ObjectPrefab();
}

}  // namespace VantorFramework
