// Sprites by catalogue path and the pointer-over-UI test.
#include "platform/input.h"
#include "platform/render2d.h"
#include "platform/ui.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

std::shared_ptr<const platform::Sprite> UltilsFuntion::LoadSpriteFromPath(std::string_view path) {
  if (path.empty()) return nullptr;
  const auto comma = path.find(',');
  if (comma == std::string_view::npos) return platform::Resources::Load<platform::Sprite>(path);
  // Only the first comma splits: "a,b,c" looks for the sprite "b,c" in the sheet "a".
  return LoadSubSprite(path.substr(0, comma), path.substr(comma + 1));
}

std::shared_ptr<const platform::Sprite> UltilsFuntion::LoadSubSprite(std::string_view imagePath, std::string_view spriteName) {
  auto sheet = platform::Resources::Load<platform::SpriteSheet>(imagePath);
  // A missing sheet gives the same null result as an empty path, so callers need just one check.
  if (!sheet) return nullptr;
  return sheet->Find(spriteName);
}

bool UltilsFuntion::isClickOverUI() { return isClickOverUITouch(0); }

bool UltilsFuntion::isClickOverUITouch(int _index) {
  // The UI test is keyed by finger id rather than by position in the touch list, so the touch has
  // to be fetched first.
  const platform::Touch touch = platform::Input::GetTouch(_index);  // throws without that touch
  return !platform::EventSystem::IsPointerOverGameObject(touch.fingerId);
}

}  // namespace VantorFramework
