/*
 * Finds sprites and materials by key: a cached answer comes first, otherwise the path table names
 * what to load and the result goes into the manager's map. A key without a table row throws before
 * anything is cached.
 */
#include <stdexcept>

#include "resources/MaterialMgr.h"
#include "resources/SpriteMgr.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

platform::SpritePtr SpriteMgr::GetSprite(const EnumKey& key) {
  if (auto it = dictSprites.find(key); it != dictSprites.end()) return it->second;
  const auto& table = SpriteConfig::SpritePaths();
  auto entry = table.find(key);
  if (entry == table.end()) throw std::out_of_range("SpriteMgr: no sprite path for " + key.Describe());
  const auto& [sheet, name] = entry->second;
  platform::SpritePtr sprite;
  // An empty name means that the sheet path is itself the sprite. With the sheet empty too, the
  // sprite stays null and nothing is loaded, yet the null is still cached below.
  if (name.empty()) {
    if (!sheet.empty()) sprite = platform::Resources::Load<platform::Sprite>(sheet);
  } else {
    sprite = UltilsFuntion::LoadSubSprite(sheet, name);
  }
  dictSprites.emplace(key, sprite);
  return sprite;
}

platform::MaterialPtr MaterialMgr::GetMaterial(MaterialName matname) {
  if (auto it = dictMaterials.find(matname); it != dictMaterials.end()) return it->second;
  const auto& table = MaterialConfig::MaterialPaths();
  auto entry = table.find(matname);
  if (entry == table.end())
    throw std::out_of_range("MaterialMgr: no material path for MaterialName " +
                            std::to_string(static_cast<int>(matname)));
  auto material = platform::Resources::Load<platform::Material>(entry->second);
  dictMaterials.emplace(matname, material);
  return material;
}

}  // namespace VantorFramework
