#pragma once
// Templates by enumeration member, loaded on first request. A template that failed to load is
// tried again on the next request.
#include <map>
#include <stdexcept>
#include <string>

#include "platform/resources.h"
#include "resources/RegistryConfig.h"

namespace VantorFramework {

class GameMgr;

/// The template registry; see the file comment.
class PrefabsMgr {
 public:
  /// A template path and the template once loaded.
  class PrefabInfo {
   public:
    explicit PrefabInfo(std::string path) : resoucePath(std::move(path)) {}
    std::string resoucePath;
    platform::PrefabPtr _prefab;
    /// The template, loaded now when it is not loaded yet (nullptr when there is none).
    const platform::PrefabPtr& ObjectPrefab();
  };

  /// Keeps the back reference and registers every path of PrefabConfig.
  explicit PrefabsMgr(GameMgr* gameMgr);

  GameMgr* gameMgr = nullptr;
  std::map<EnumKey, PrefabInfo> dictPrefabs;

  /// One entry per PrefabConfig path, none loaded.
  void Init();
  /// The template of `_type`; a member with no entry throws std::out_of_range.
  template <class E>
  platform::PrefabPtr GetPrefab(E _type) {
    return GetPrefab(EnumKey::Of(_type));
  }
  platform::PrefabPtr GetPrefab(const EnumKey& key);
};

}  // namespace VantorFramework
