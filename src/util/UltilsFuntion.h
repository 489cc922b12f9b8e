#pragma once
// The general toolbox of static helpers. Each group of helpers lives in its own
// UltilsFuntion_<Topic>.cpp; add new ones here the same way.
#include <string>
#include <string_view>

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
};

}  // namespace VantorFramework
