/*
 * Loads a resource as text, giving an empty string when nothing was loaded.
 */
#include "platform/resources.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

std::string UltilsFuntion::LoadTextFile(std::string_view path) {
  return platform::Resources::LoadText(path).value_or(std::string());
}

}  // namespace VantorFramework
