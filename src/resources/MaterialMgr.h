#pragma once
// Materials by name. The first answer for a name is kept, a missing material included.
#include <map>

#include "platform/render2d.h"
#include "resources/RegistryConfig.h"

namespace VantorFramework {

class GameMgr;

/// The material registry; see the file comment.
class MaterialMgr {
 public:
  /// Keeps the back reference; nothing is loaded.
  explicit MaterialMgr(GameMgr* gameMgr) : gameMgr(gameMgr) {}

  GameMgr* gameMgr = nullptr;
  std::map<MaterialName, platform::MaterialPtr> dictMaterials;

  /// The material of `matname` (nullptr when its path names none); a name without a
  /// MaterialConfig entry throws std::out_of_range.
  platform::MaterialPtr GetMaterial(MaterialName matname);
};

}  // namespace VantorFramework
