#pragma once
// Sprites by enumeration member. The first answer for a member is kept, a missing sprite
// included: later requests never load again.
#include <map>

#include "platform/render2d.h"
#include "resources/RegistryConfig.h"

namespace VantorFramework {

class GameMgr;

/// The sprite registry; see the file comment.
class SpriteMgr {
 public:
  /// Keeps the back reference; nothing is loaded.
  explicit SpriteMgr(GameMgr* gameMgr) : gameMgr(gameMgr) {}

  GameMgr* gameMgr = nullptr;
  std::map<EnumKey, platform::SpritePtr> dictSprites;

  /// The sprite of `_type` (nullptr when it names none); a member without a SpriteConfig
  /// entry throws std::out_of_range.
  template <class E>
  platform::SpritePtr GetSprite(E _type) {
    return GetSprite(EnumKey::Of(_type));
  }
  platform::SpritePtr GetSprite(const EnumKey& key);
};

}  // namespace VantorFramework
