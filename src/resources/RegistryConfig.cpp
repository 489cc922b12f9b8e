/*
 * Holds the tables that map enumeration members to resource paths, each a function-local static
 * built on the first call and returned by reference.
 */
#include "resources/RegistryConfig.h"

namespace VantorFramework {

// The key carries the enumeration's type as well as the value, so equal numbers from different
// enumerations stay distinct.
const std::map<EnumKey, std::string>& PrefabConfig::PrefabPath() {
  static const std::map<EnumKey, std::string> table = {
      {EnumKey::Of(PrefabName::BaseCube), "Other/BaseCube"},
      {EnumKey::Of(PrefabName::PointStartDraw), "Gameplay/PointStart"},
      {EnumKey::Of(PrefabName::PointEndDraw), "Gameplay/PointEnd"},
      {EnumKey::Of(PrefabName::DotLine), "Gameplay/DotLine"},
  };
  return table;
}

const std::map<MaterialName, std::string>& MaterialConfig::MaterialPaths() {
  static const std::map<MaterialName, std::string> table = {{MaterialName::GrayScale, "Grayscale"}};
  return table;
}

const std::map<EnumKey, std::pair<std::string, std::string>>& SpriteConfig::SpritePaths() {
  static const std::map<EnumKey, std::pair<std::string, std::string>> table = {
      {EnumKey::Of(CurrencyType::Gold), {"", ""}},
  };
  return table;
}

}  // namespace VantorFramework
