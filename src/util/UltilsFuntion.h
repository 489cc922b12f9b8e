#pragma once
// The general toolbox of static helpers. Each group of helpers lives in its own
// UltilsFuntion_<Topic>.cpp; add new ones here the same way.
#include <memory>
#include <string>
#include <string_view>

namespace platform {
struct Sprite;
}

#include "util/UltilsToolbox.h"

namespace VantorFramework {

/// Static helpers shared by every subsystem; no state. The toolbox helpers come from
/// UltilsToolbox.
class UltilsFuntion : public UltilsToolbox {
 public:
  UltilsFuntion() = delete;

  /// The whole text of the text resource at `path`; the empty string when there is no text
  /// resource at that path.
  static std::string LoadTextFile(std::string_view path);

  /// A sprite by catalogue path: empty gives nothing; without a comma the single sprite at
  /// that path; otherwise LoadSubSprite of the text before the first comma and the rest.
  static std::shared_ptr<const platform::Sprite> LoadSpriteFromPath(std::string_view path);
  /// The first sprite, in atlas order, named exactly `spriteName` in the sheet at `imagePath`.
  static std::shared_ptr<const platform::Sprite> LoadSubSprite(std::string_view imagePath, std::string_view spriteName);
  /// True when the first current touch is NOT over a UI element. Needs a current touch.
  static bool isClickOverUI();
  /// The same for the touch at `_index`.
  static bool isClickOverUITouch(int _index);
};

}  // namespace VantorFramework
