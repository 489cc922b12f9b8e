// The engine's component types, by the names templates use.
#include "platform/resources.h"

namespace platform {

void RegisterEngineComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  [[maybe_unused]] auto& registry = ComponentRegistry::Instance();
  // Each engine part adds its types here, one call per part, for example
  //   RegisterUiComponents(registry);   // declared in that part's engine header
  // Registration must be an explicit call: a static initialiser in a static library is
  // dropped by the linker when nothing else references its object file.
}

}  // namespace platform
