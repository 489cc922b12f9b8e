#pragma once
// Names of the registry resources and their path tables.
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "data/PrefConfig.h"

namespace VantorFramework {

/// Templates known to PrefabsMgr.
enum class PrefabName : int32_t { BaseCube = 0, PointStartDraw = 1, PointEndDraw = 2, DotLine = 3 };
/// Materials known to MaterialMgr.
enum class MaterialName : int32_t { GrayScale = 0 };
/// Sprites known to SpriteMgr.
enum class SpriteName : int32_t { DefIconItemMobStore = 0 };

/// A member of any enumeration: the enumeration and the member's value together.
struct EnumKey {
  std::type_index type;
  int32_t value;
  template <class E>
  requires std::is_enum_v<E>
  static EnumKey Of(E member) { return {std::type_index(typeid(E)), static_cast<int32_t>(member)}; }
  bool operator<(const EnumKey& o) const { return type != o.type ? type < o.type : value < o.value; }
  bool operator==(const EnumKey& o) const = default;
  /// "TypeName 3", for error messages.
  std::string Describe() const { return std::string(type.name()) + " " + std::to_string(value); }
};

/// Template paths by enumeration member.
struct PrefabConfig {
  static const std::map<EnumKey, std::string>& PrefabPath();
};

/// Material paths by material name.
struct MaterialConfig {
  static const std::map<MaterialName, std::string>& MaterialPaths();
};

/// (sheet path, sprite name) by enumeration member; an empty sprite name means the sheet path
/// names a single sprite.
struct SpriteConfig {
  static const std::map<EnumKey, std::pair<std::string, std::string>>& SpritePaths();
};

}  // namespace VantorFramework
